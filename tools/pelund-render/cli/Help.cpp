#include <functional>
#include <sstream>

#include "Options.h"

namespace pelund::render {
namespace {

std::string Default(const std::optional<DeclaredDefaults>& defaults, const std::string& whyNot,
                    const std::function<std::string(const DeclaredDefaults&)>& text) {
  return defaults ? "default " + text(*defaults) : "default the effect's own; " + whyNot;
}

}  // namespace

std::string UsageText() {
  return R"(pelund-render: renders PelundComposite through the simulated host; nothing to do.
Usage:
  pelund-render --input FILE --original FILE -o FILE [settings]
  pelund-render --samples [--out-dir DIR]
  pelund-render --help        every option, its default, sequences and files
  pelund-render --list-modes  the mode menu: item numbers, names, host transfer modes
)";
}

std::string HelpText(const std::filesystem::path& defaultPlugin, const std::optional<DeclaredDefaults>& defaults,
                     const std::string& whyNoDefaults) {
  std::ostringstream opacity;
  if (defaults) opacity << defaults->opacityPercent;
  const std::string modeDefault = Default(defaults, whyNoDefaults, [](const auto& d) {
    return "\"" + d.mode + "\" (item " + std::to_string(d.modeItem) + ")";
  });
  const std::string opacityDefault = Default(defaults, whyNoDefaults, [&](const auto&) { return opacity.str(); });
  const std::string placementDefault = Default(defaults, whyNoDefaults, [](const auto& d) { return d.placement; });
  const std::string rgbOnlyDefault =
      Default(defaults, whyNoDefaults, [](const auto& d) { return std::string(d.rgbOnly ? "on" : "off"); });
  return R"(pelund-render: renders PelundComposite through the simulated host, frame by frame, with
the plug-in's own commands (global setup, parameter setup, parameter UI update, smart
pre-render, smart render, global setdown).

Usage:
  pelund-render --input FILE --original FILE -o FILE [settings]
  pelund-render --input FILE --original FILE --contact-sheet FILE [settings]
  pelund-render --input a.####.png --original b.####.png [--frames 1-48] -o out.####.exr
  pelund-render --samples [--out-dir DIR] [--opacity P] [--rgb-only on|off] [--depth D]
                [--downsample N]
  pelund-render --list-modes | --help

Images:
  --input FILE            what reaches the effect from the effects above it
  --original FILE         the layer's own pixels
  --input-origin X,Y      where the input's top-left pixel lies, also as +X+Y or -X-Y; default
                          the file's own (OpenEXR data window, TIFF position), else 0,0
  --original-origin X,Y   the same for the original
  -o, --output FILE       the rendered frame; it covers the extent the plug-in negotiates
  --contact-sheet FILE    every named mode of the menu in one labelled grid
  --backdrop checker|none what shows through transparent parts of a contact sheet's tiles
                          (default checker; none keeps the rendered pixels and alpha)
  --max-memory SIZE       refuse a frame that would need more working memory, as 512M or 8G
                          (default half the machine's physical memory)

Settings (defaults are the effect's own, as the plug-in declares them):
  --mode NAME|ITEM        a menu text or another name for it, in any case and with or without
                          spaces, '-' or '_' ("in front", "Hard-Mix", "softlight"), or an item
                          number; also ImageMagick -compose, W3C compositing and CSS
                          mix-blend-mode names ("over", "plus", "color-dodge", "exclusion");
                          --list-modes shows them all; )" +
         modeDefault + R"(
  --opacity PERCENT       0 to 100; )" +
         opacityDefault + R"(
  --placement on-top|behind  on-top: the original is the source, blended over the input;
                          behind: the input is the source, blended over the original;
                          )" +
         placementDefault + R"(
  --rgb-only on|off       blend colour only (the plug-in ignores it for matte and alpha modes);
                          )" +
         rgbOnlyDefault + R"(
  --depth 8|16|32         render depth; default the deeper of the two inputs (32 is float)
  --downsample N          render at 1/N of full resolution
  --plugin FILE           plug-in to load
                          (default )" +
         defaultPlugin.string() + R"()

Sequences:
  A frame number in a file name: %d, %04d (padded to 4 digits), # (4 digits) or @ (1 digit
  each; #@@ is 6). A name without one is the same image on every frame. The frame number is
  the host's current time, in the frame driver's fixed time scale.
  --frames LIST           1-48, 1-48x2 (every second frame), 1-48y2 (the others) or 1,3,7-9;
                          without it, the frames found on disk for --input's pattern (or
                          --original's); the tool says which range it found
  On a terminal a bar shows frames done, time taken, frames per second and time left;
  otherwise one line per frame.

Built-in samples:
  --samples               render samples of the tool's own (shapes with soft and hard alpha
                          edges over gradients) and write them and a contact sheet for each
                          placement into --out-dir (default: dist/preview of the source tree)

Files: PNG (8 or 16 bits), TIFF, OpenEXR, JPEG and whatever else OpenImageIO reads. Grey,
  grey-alpha and RGB images become RGBA. Colour is straight (not premultiplied) alpha
  throughout, as in the host's worlds; OpenEXR files hold premultiplied colour by
  convention, so it is divided out on reading and multiplied in on writing: colour under
  zero alpha in an OpenEXR file cannot survive that conversion and reads as black. Outputs
  are written at the render depth or the nearest depth the format holds (PNG 8/16, TIFF 8/16/
  float, JPEG 8 without alpha, over black); OpenEXR outputs hold half floats unless an input
  file holds 32-bit floats, whatever the render depth. OpenEXR and TIFF outputs carry the
  output's origin. The host's 16-bit pixels run from 0 to 32768, not 65535, so
  16-bit files pass through that range and their values may change by one step. Images are
  at most 30000 pixels wide and tall, as the host's layers. Each output is written to a
  temporary file in its folder and renamed into place, so a failed run leaves none behind;
  an output that is one of the inputs is refused.

Exit status:
  0  success
  1  the plug-in or the host failed, or an output could not be written
  2  bad usage or input (unknown option, missing or unreadable file, unknown mode, opacity
     outside 0 to 100, malformed frame list or origin, an image too large, an output that is
     an input or whose folder takes no files); nothing has been written
)";
}

}  // namespace pelund::render
