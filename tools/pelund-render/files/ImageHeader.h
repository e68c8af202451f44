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

// The channel type of an OpenEXR output, which the image's depth does not decide: a half-float
// file renders at 32 bits, and written back as float it would take twice the bytes for no
// more precision.
enum class ExrChannels { HALF, FLOAT };

// The render depth a pair of layers gets unless one is asked for.
inline simhost::Depth DeeperOf(simhost::Depth a, simhost::Depth b) {
  return static_cast<int>(a) >= static_cast<int>(b) ? a : b;
}

// Throws BadInput naming option, the file and its size when either side is beyond
// MAX_IMAGE_SIDE or the origin beyond MAX_ORIGIN.
void CheckImageBounds(const ImageHeader& header, const std::string& file, std::string_view option);

}  // namespace pelund::render
