#include "Options.h"

namespace pelund::render {

std::string HelpText(const std::filesystem::path& defaultPlugin) {
  return R"(pelund-render: renders PelundComposite through the simulated host, frame by frame, with
the plug-in's own commands (global setup, parameter setup, parameter UI update, smart
pre-render, smart render, global setdown).

Usage:
  pelund-render --input FILE --original FILE -o FILE [settings]
  pelund-render --input FILE --original FILE --contact-sheet FILE [settings]
  pelund-render --input a.%04d.png --original b.%04d.png --frames 1-48 -o out.%04d.exr
  pelund-render [--out-dir DIR] [--opacity P] [--rgb-only on|off] [--depth D] [--downsample N]
  pelund-render --list-modes | --help

Images:
  --input FILE            what reaches the effect from the effects above it
  --original FILE         the layer's own pixels
  --input-origin X,Y      where the input's top-left pixel lies (default 0,0)
  --original-origin X,Y   where the original's top-left pixel lies (default 0,0)
  -o, --output FILE       the rendered frame; it covers the extent the plug-in negotiates
  --contact-sheet FILE    every named mode of the menu in one labelled grid
  --backdrop checker|none what shows through transparent parts of a contact sheet's tiles
                          (default checker; none keeps the rendered pixels and alpha)

Settings (defaults are the effect's own, as it declares them):
  --mode NAME|ITEM        a menu text as the menu shows it, any case ("in front", "Hard-Mix"),
                          or an item number; --list-modes shows the menu
  --opacity PERCENT       0 to 100
  --placement on-top|behind  whether the original lies on top of the input or behind it
  --rgb-only on|off       blend colour only (ignored by the plug-in for matte and alpha modes)
  --depth 8|16|32         render depth; default the deeper of the two inputs (32 is float)
  --downsample N          render at 1/N of full resolution
  --plugin FILE           plug-in to load (default )" +
         defaultPlugin.string() + R"()

Sequences:
  --frames FIRST-LAST     render these frames; %d or %04d in a file name stands for the frame
                          number, a name without one is the same image on every frame. The
                          frame number is the host's current time, in the frame driver's fixed
                          time scale.

Built-in samples:
  Without --input and --original the tool renders samples of its own (shapes with soft and
  hard alpha edges over gradients) and writes them and a contact sheet for each placement
  into --out-dir (default: dist/preview of the source tree).

Files: PNG (8 or 16 bits), TIFF, OpenEXR, JPEG and whatever else OpenImageIO reads. Grey,
  grey-alpha and RGB images become RGBA. Colour is straight (not premultiplied) alpha
  throughout, as in the host's worlds; OpenEXR files hold premultiplied colour by
  convention, so it is divided out on reading and multiplied in on writing. Outputs are
  written at the render depth or the nearest depth the format holds (PNG 8/16, TIFF 8/16/
  float, OpenEXR half/float, JPEG 8 without alpha, over black). Each output is written to a
  temporary file in its folder and renamed into place, so a failed run leaves none behind.

Exit status:
  0  success
  1  the plug-in or the host failed, or an output could not be written
  2  bad usage or input (unknown option, missing or unreadable file, unknown mode, opacity
     outside 0 to 100, malformed frame range or origin); nothing has been written
)";
}

}  // namespace pelund::render
