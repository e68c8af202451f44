#include "OptionTable.h"

#include <array>
#include <string>

#include "ByteSize.h"
#include "FrameList.h"
#include "OptionValues.h"

namespace pelund::render {
namespace {

template <auto MEMBER>
void SetText(Options& options, std::string_view /*option*/, std::string_view value) {
  options.*MEMBER = std::string(value);
}

template <auto MEMBER>
void SetPath(Options& options, std::string_view /*option*/, std::string_view value) {
  options.*MEMBER = std::filesystem::path(value);
}

template <auto MEMBER, auto PARSE>
void SetParsed(Options& options, std::string_view option, std::string_view value) {
  options.*MEMBER = PARSE(option, value);
}

template <auto MEMBER, auto VALUE>
void SetTo(Options& options, std::string_view /*option*/, std::string_view /*value*/) {
  options.*MEMBER = VALUE;
}

template <auto MEMBER>
void SetFolderOrCurrent(Options& options, std::string_view /*option*/, std::string_view value) {
  options.*MEMBER = std::filesystem::path(value.empty() ? "." : value);
}

template <auto MEMBER>
void SetFlag(Options& options, std::string_view /*option*/, std::string_view /*value*/) {
  options.*MEMBER = true;
}

void SetOpacity(Options& options, std::string_view option, std::string_view value) {
  options.opacityPercent = ParseOpacity(option, value);
  if (auto note = OpacityNote(option, value)) options.notes.push_back(std::move(*note));
}

using enum Section;
using enum Completion;
using enum PluginDefault;
using enum Scope;

constexpr std::array ROWS = {
    OptionRow{"--input", "", "FILE", IMAGES, IMAGE, NONE, NOT_SAMPLES,
              "what reaches the effect from the effects above it", SetText<&Options::input>},
    OptionRow{"--original", "", "FILE", IMAGES, IMAGE, NONE, NOT_SAMPLES, "the layer's own pixels",
              SetText<&Options::original>},
    OptionRow{"--input-layer", "", "NAME", IMAGES, NOTHING, NONE, NOT_SAMPLES,
              "the OpenEXR layer to read from --input: its channels NAME.R, NAME.G, NAME.B and NAME.A, or "
              "NAME.Y (default the channels without a layer's name: R, G, B, A or Y)",
              SetText<&Options::inputLayer>},
    OptionRow{"--original-layer", "", "NAME", IMAGES, NOTHING, NONE, NOT_SAMPLES, "the same for --original",
              SetText<&Options::originalLayer>},
    OptionRow{"--input-origin", "", "X,Y", IMAGES, NOTHING, NONE, NOT_SAMPLES,
              "where the input's top-left pixel lies, also as +X+Y or -X-Y (default the file's own: "
              "OpenEXR data window, TIFF position, else 0,0)",
              SetParsed<&Options::inputOrigin, ParseOrigin>},
    OptionRow{"--original-origin", "", "X,Y", IMAGES, NOTHING, NONE, NOT_SAMPLES, "the same for the original",
              SetParsed<&Options::originalOrigin, ParseOrigin>},
    OptionRow{"--output", "-o", "FILE", IMAGES, IMAGE, NONE, NOT_SAMPLES,
              "the rendered frame; it covers the extent the plug-in negotiates", SetText<&Options::output>},
    OptionRow{"--contact-sheet", "", "FILE", IMAGES, IMAGE, NONE, NOT_SAMPLES,
              "every named mode of the menu in one labelled grid", SetText<&Options::contactSheet>},
    OptionRow{"--backdrop", "", "checker|none", IMAGES, WORDS, NONE, ANY,
              "what shows through transparent parts of a contact sheet's tiles (default checker; none "
              "keeps the rendered pixels and alpha)",
              SetParsed<&Options::backdrop, ParseBackdrop>},
    OptionRow{"--exr-type", "", "half|float", IMAGES, WORDS, NONE, NOT_SAMPLES,
              "the channel type of OpenEXR outputs (default half, float when an input file holds 32-bit floats)",
              SetParsed<&Options::exrType, ParseExrType>},
    OptionRow{"--png-compression", "", "LEVEL[:FILTER]", IMAGES, NOTHING, NONE, ANY,
              "how PNG outputs are deflated: a zlib level from 0 (none) to 9 (smallest), and the row filter, "
              "none, sub, up, average, paeth or adaptive (the one that suits each row best); 1:sub is fastest "
              "(default 5:adaptive)",
              SetParsed<&Options::pngCompression, ParsePngCompression>},
    OptionRow{"--max-memory", "", "SIZE", IMAGES, NOTHING, NONE, ANY,
              "refuse a frame that would need more working memory, as 512M or 8G (default half the "
              "machine's physical memory)",
              SetParsed<&Options::maxMemoryBytes, ParseByteSize>},

    OptionRow{"--mode", "", "NAME|ITEM", SETTINGS, MODE_NAME, MODE, NOT_SAMPLES,
              "a menu text or another name for it, in any case and with or without spaces, '-' or '_' "
              "(\"in front\", \"Hard-Mix\", \"softlight\"), or an item number; also ImageMagick -compose, "
              "W3C compositing, CSS mix-blend-mode and Nuke Merge names where an item does exactly the same "
              "(\"over\", \"under\", \"color-dodge\", \"exclusion\"); --list-modes shows them all",
              SetText<&Options::mode>},
    OptionRow{"--opacity", "", "PERCENT", SETTINGS, NOTHING, OPACITY, ANY,
              "0 to 100, with or without '%' (50 and 50% are half); a value between 0 and 1 is percent too, "
              "as the effect's slider holds it, and the tool says so",
              SetOpacity},
    OptionRow{"--placement", "", "on-top|behind", SETTINGS, WORDS, PLACEMENT, NOT_SAMPLES,
              "on-top: the original is the source, blended over the input; behind: the input is the source, "
              "blended over the original",
              SetText<&Options::placement>},
    OptionRow{"--rgb-only", "", "on|off", SETTINGS, WORDS, RGB_ONLY, ANY,
              "blend colour only (the plug-in ignores it for matte and alpha modes)",
              SetParsed<&Options::rgbOnly, ParseOnOff>},
    OptionRow{"--depth", "", "8|16|32", SETTINGS, WORDS, NONE, ANY,
              "render depth (default the deeper of the two inputs; 32 is float)",
              SetParsed<&Options::depth, ParseDepth>},
    OptionRow{"--linear", "", "", SETTINGS, NOTHING, NONE, ANY,
              "blend colours in linear light, as the host's project setting does: 8- and 16-bit layers are "
              "taken as sRGB-encoded, decoded by the sRGB transfer function (IEC 61966-2-1) before each blend "
              "and encoded again after; alpha is not encoded. Refused with --depth 32 and with float files "
              "(OpenEXR, float TIFF), whose pixels are linear already",
              SetFlag<&Options::linear>},
    OptionRow{"--downsample", "", "N", SETTINGS, NOTHING, NONE, ANY, "render at 1/N of full resolution (default 1)",
              SetParsed<&Options::downsample, ParseDownsample>},
    OptionRow{"--plugin", "", "FILE", SETTINGS, FILE, PLUGIN_FILE, ANY, "plug-in to load", SetPath<&Options::plugin>},

    OptionRow{"--frames", "", "LIST", SEQUENCES, NOTHING, NONE, NOT_SAMPLES,
              "1-48, 1-48x2 (every second frame), 1-48y2 (the others) or 1,3,7-9; without it, the frames "
              "found on disk for --input's pattern (or --original's); the tool says which range it found",
              SetParsed<&Options::frames, ParseFrameList>},

    OptionRow{"--samples", "", "", SAMPLES, NOTHING, NONE, ANY,
              "render samples of the tool's own (shapes with soft and hard alpha edges over gradients) and "
              "write them and a contact sheet for each placement into --out-dir",
              SetFlag<&Options::samples>},
    OptionRow{"--out-dir", "", "DIR", SAMPLES, FOLDER, NONE, ONLY_SAMPLES,
              "where --samples writes (default pelund-samples in the current folder)", SetPath<&Options::outDir>},

    OptionRow{"--serve", "", "[DIR]", SERVE, FOLDER, NONE, NOT_SAMPLES,
              "serve a live preview page of the effect for the images in DIR (default the current folder); "
              "prints the address to open, with its access token, and runs until interrupted",
              SetFolderOrCurrent<&Options::serveDir>},
    OptionRow{"--port", "", "N", SERVE, NOTHING, NONE, ONLY_SERVE, "the page's port (default 0, a free one)",
              SetParsed<&Options::port, ParsePort>},
    OptionRow{"--listen", "", "ADDR", SERVE, NOTHING, NONE, ONLY_SERVE,
              "the address to serve on (default 127.0.0.1, this machine alone); any other lets other machines "
              "that have the token drive the renders",
              SetParsed<&Options::listen, ParseListenAddress>},

    OptionRow{"--help", "-h", "", INFORMATION, NOTHING, NONE, ANY,
              "this text, with the defaults of the plug-in that --plugin names", SetFlag<&Options::help>},
    OptionRow{"--list-modes", "", "", INFORMATION, NOTHING, NONE, ANY,
              "the mode menu: item numbers, names, host transfer modes and the other names each takes",
              SetFlag<&Options::listModes>},

    // What a run shows and how it goes.
    OptionRow{"--version", "", "", INFORMATION, NOTHING, NONE, ANY,
              "the tool's version and the plug-in's, as the plug-in reports it in global setup and About",
              SetFlag<&Options::version>},
    OptionRow{"--list-formats", "", "", INFORMATION, NOTHING, NONE, ANY,
              "the image formats the tool reads and writes, with their file endings", SetFlag<&Options::listFormats>},
    OptionRow{"--info", "", "", INFORMATION, NOTHING, NONE, NOT_SAMPLES,
              "what the run would do, without rendering: each layer's file, size, origin and channels, the "
              "extent the plug-in's pre-render negotiates, the output files and a frame's working memory",
              SetFlag<&Options::info>},
    OptionRow{"--json", "", "", INFORMATION, NOTHING, NONE, ANY, "--info or --list-modes as JSON, for scripts",
              SetFlag<&Options::json>},
    OptionRow{"--quiet", "-q", "", INFORMATION, NOTHING, NONE, ANY, "errors only: no progress, no notes and no summary",
              SetTo<&Options::verbosity, Verbosity::QUIET>},
    OptionRow{"--verbose", "-v", "", INFORMATION, NOTHING, NONE, ANY,
              "each frame's phases and their times: reading, placing, rendering, writing",
              SetTo<&Options::verbosity, Verbosity::VERBOSE>},
    // Contact sheets.
    OptionRow{"--tile-size", "", "W[xH]", IMAGES, NOTHING, NONE, ANY,
              "each contact-sheet tile scaled down to fit W pixels wide (and H tall), proportions kept "
              "(default the render's own size)",
              SetParsed<&Options::tileSize, ParseTileSize>},
    OptionRow{"--modes", "", "LIST", IMAGES, NOTHING, NONE, ANY,
              "only these modes in the contact sheet, in this order: names or item numbers as --mode takes "
              "them, comma-separated (\"screen,add,14\")",
              SetText<&Options::sheetModes>},
    OptionRow{"--skip-existing", "", "", SEQUENCES, NOTHING, NONE, NOT_SAMPLES,
              "leave the frames whose outputs are all on disk and read whole, to resume a sequence; the tool "
              "renames each output into place only once written, so a stopped run leaves whole files",
              SetFlag<&Options::skipExisting>},
    OptionRow{"--threads", "", "N", SEQUENCES, NOTHING, NONE, ANY,
              "at most N threads for pixel work and OpenEXR's coding, and N frames encoding at once, for a "
              "machine shared with other jobs (default every usable core)",
              SetParsed<&Options::threads, ParseThreads>},
};

constexpr std::array EXIT_STATUSES = {
    TermText{"0", "success"},
    TermText{"1",
             "the plug-in or the host failed, an output could not be written (a full disk, say), or a frame's "
             "pixels were found damaged after earlier frames were written; in a sequence the message ends "
             "with the frames written"},
    TermText{"2",
             "bad usage or input (unknown option, missing or unreadable file, a pipe or device as an input, "
             "unknown mode, opacity outside 0 to 100, malformed frame list or origin, an image too large, "
             "--linear with float layers, an output that is an input, whose folder takes no files, whose "
             "name is too long or whose format writes no file); nothing has been written. Every frame's "
             "header is read before the first frame renders, so a damaged header gives 2 before any work; "
             "pixels found damaged when their frame is decoded give 2 while no frame has been written, "
             "else 1"},
    TermText{"129", "stopped by SIGHUP, as for 130"},
    TermText{"130",
             "stopped by SIGINT (128 + the signal's number): the frames being written are dropped and the last "
             "line says which frames were written"},
    TermText{"143", "stopped by SIGTERM, as for 130"},
};

// It states the largest image, so it is put together when the program starts.
const std::string FILES_TEXT =
    "PNG (8 or 16 bits), TIFF, OpenEXR, JPEG and whatever else OpenImageIO reads. Grey, grey-alpha "
    "and RGB images become RGBA. Colour is straight (not premultiplied) alpha throughout, as in the "
    "host's worlds; OpenEXR files hold premultiplied colour by convention, so it is divided out on "
    "reading and multiplied in on writing: colour under zero alpha in an OpenEXR file cannot survive "
    "that conversion and reads as black. Alpha below 0, which only float files hold, reads as 0: an "
    "OpenEXR pixel with such an alpha reads as transparent black, another file's keeps its colour. "
    "OpenEXR channels are taken by name: R, G, B and A, or Y (grey) and A; other channels (Z, depth, "
    "ids) are left out, and a layer's (diffuse.R) are read only with --input-layer or --original-layer. "
    "Deep and luminance-chroma (Y, RY, BY) images are refused.\n\n"
    "Outputs are written at the render depth or the nearest depth the format holds (PNG 8/16, TIFF "
    "8/16/float, JPEG 8 without alpha, over black); OpenEXR outputs hold half floats unless an input "
    "file holds 32-bit floats or --exr-type says otherwise, whatever the render depth; values beyond the "
    "largest half (65504) are written as it. OpenEXR and TIFF outputs carry the output's origin, and an "
    "OpenEXR output keeps the display window of an OpenEXR --input. The host's 16-bit pixels run from 0 to 32768, not "
    "65535, so 16-bit files pass through "
    "that range and their values may change by one step. Images are at most " +
    std::to_string(MAX_IMAGE_SIDE) +
    " pixels wide and tall, as the host's layers.\n\n"
    "Each output is written to an unnamed temporary file in its folder and linked into place once every "
    "write and the close have succeeded, so a failed or stopped run leaves the earlier file as it was, "
    "and even a run killed with SIGKILL leaves only whole files. Where the file system has no unnamed "
    "files (O_TMPFILE), a hidden .NAME.tmp-XXXXXX.EXT beside the output takes its place, which only "
    "SIGKILL can leave behind. An output that is one of the inputs is refused.";

const std::array SECTIONS = {
    SectionText{USAGE,
                "Usage",
                "  pelund-render --input FILE --original FILE -o FILE [settings]\n"
                "  pelund-render --input FILE --original FILE --contact-sheet FILE [settings]\n"
                "  pelund-render --input a.####.png --original b.####.png [--frames 1-48] \\\n"
                "                -o out.####.exr\n"
                "  pelund-render --samples [--out-dir DIR] [--opacity P] [--rgb-only on|off]\n"
                "                [--depth D] [--downsample N]\n"
                "  pelund-render --serve [DIR] [--port N] [--listen ADDR]\n"
                "  pelund-render --input FILE --original FILE -o FILE --info [--json]\n"
                "  pelund-render --list-modes [--json] | --list-formats | --version | --help\n\n"
                "Renders frame by frame with the plug-in's own commands (global setup, parameter setup, "
                "parameter UI update, smart pre-render, smart render, global setdown).",
                {},
                ""},
    SectionText{IMAGES, "Images", "", {}, ""},
    SectionText{SETTINGS, "Settings", "Defaults are the effect's own, as the plug-in declares them.", {}, ""},
    SectionText{SEQUENCES,
                "Sequences",
                "A frame number in a file name: %d, %04d (padded to 4 digits), a run of # (as many digits: "
                "#### is 4, ## is 2; a lone # is 4), the render queue's [####], or @ (1 digit each; #@@ is 6). "
                "A frame number wider than that is written whole. A name that exists on disk as written is that "
                "file, even when it holds %, # or @. A name without a frame number is the same image on every "
                "frame. The frame number is the host's current time, in the frame driver's fixed time scale.",
                {},
                "On a terminal a bar shows frames done, time taken, frames per second and time left; otherwise "
                "one line per frame."},
    SectionText{SAMPLES, "Built-in samples", "", {}, ""},
    SectionText{SERVE,
                "Live preview",
                "The page's controls are the plug-in's own, as its parameter setup declares them; each change is "
                "rendered by the plug-in as a command line would render it, and the page shows that command "
                "line. Save writes the result as -o does.",
                {},
                ""},
    SectionText{INFORMATION, "Information", "", {}, ""},
    SectionText{FILES, "Files", FILES_TEXT, {}, ""},
    SectionText{EXIT_STATUS, "Exit status", "", EXIT_STATUSES, ""},
};

}  // namespace

std::span<const OptionRow> OptionTable() { return ROWS; }

std::span<const SectionText> SectionTexts() { return SECTIONS; }

}  // namespace pelund::render
