// What an image file's header says, read before any pixel, so that a frame can be refused
// before the memory for it is taken.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Image.h"
#include "Options.h"

namespace pelund::render {

struct Rectangle {
  int x = 0, y = 0, width = 0, height = 0;
};

struct ImageHeader {
  int width = 0, height = 0;
  int channels = 0;
  int bytesPerChannel = 0;                    // as the file stores them, the widest where channels differ
  simhost::Depth depth = simhost::Depth::U8;  // of the image reading it gives
  Point origin;                               // the OpenEXR data window's or the TIFF position's; 0,0 for other formats
  std::optional<Rectangle> displayWindow;     // OpenEXR's; none for other formats
  double decoderBytes = 0;                    // what the decoder holds beside the image while reading
  bool decodedInPlace = false;                // rows go straight into the image, no whole copy of the file's
  int tileWidth = 0, tileHeight = 0;          // of a tiled file; 0 for scanlines
};

// An image format as --list-formats shows it.
struct ImageFormat {
  std::string name;                  // the library's: "png", "openexr"
  std::vector<std::string> endings;  // of file names, without the point
  bool reads = false, writes = false;
};

// Why a file could not be written, in the writing library's words; the writer names the file.
struct WriteFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// How an OpenEXR output is written: its channel type, and the display window it keeps (the
// input's), none for a window at 0,0 of the image's size.
struct ExrOutput {
  ExrOutput(ExrChannels type = ExrChannels::HALF,
            std::optional<Rectangle> display = {})  // NOLINT(google-explicit-constructor)
      : channels(type), displayWindow(display) {}
  ExrChannels channels;
  std::optional<Rectangle> displayWindow;
};

// The render depth a pair of layers gets unless one is asked for.
inline simhost::Depth DeeperOf(simhost::Depth a, simhost::Depth b) {
  return static_cast<int>(a) >= static_cast<int>(b) ? a : b;
}

// Throws BadInput naming option, the file and its size when either side is beyond
// MAX_IMAGE_SIDE or the origin beyond MAX_ORIGIN.
void CheckImageBounds(const ImageHeader& header, const std::string& file, std::string_view option);

}  // namespace pelund::render
