// How much memory one frame takes, from the headers alone, so that a frame too large for
// the machine is refused before any of it is allocated.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "ImageHeader.h"

namespace pelund::render {

// An output's size, and a layer's place and size, at the render scale.
struct Extent {
  long long width = 0, height = 0;
};
struct Span {
  long long start, end;
};
struct PlacedLayer {
  Span x, y;
};

// How the -o file's encoder reads the image: through whole copies of its own (the image
// library's formats), row by row into a stream held until written (PNG), or in bands written
// as they are encoded (OpenEXR).
enum class OutputEncoding { WHOLE_COPIES, ROWS_TO_STREAM, BANDS };

struct FrameShape {
  ImageHeader input, original;
  Point inputOrigin, originalOrigin;  // as the frame uses them
  simhost::Depth renderDepth = simhost::Depth::U8;
  int downsample = 1;
  bool single = false;  // an -o file
  int sheetTiles = 0;   // tiles of a contact sheet, 0 for none
  OutputEncoding outputEncoding = OutputEncoding::WHOLE_COPIES;
  ExrChannels exrChannels = ExrChannels::FLOAT;  // of an OpenEXR -o file
  Extent output;                                 // as the plug-in negotiates it for the placed layers
};

// A layer at its origin, divided by the downsampling as the host places it.
PlacedLayer Placed(const ImageHeader& header, Point origin, int downsample);

// The file's output encoding, by its name.
OutputEncoding OutputEncodingOf(const std::string& file);

// An upper bound, in bytes, of what a frame holds at once: the tool itself; for each layer the
// decoder's own buffers, the decoded channels (none for a decoder that writes rows straight
// into the image) and the image read, which the host takes as its world, or, when that is not
// at the render depth and full size, the layer placed anew; for the output (the extent the
// plug-in negotiates) its world, which becomes the image written, and what the encoder holds
// beside it; for a contact sheet each render's copies
// of the layers and its output world, every tile and the sheet.
struct FrameMemory {
  double tool = 0, input = 0, original = 0, output = 0, contactSheet = 0;
  // Of the layers, what is gone once they are placed (the decoders' buffers, an image read
  // before placing); of the output, what this frame's own holds from its render on. The two
  // are never held at once.
  double decoding = 0, rendered = 0;
  // The filtered rows an 8-bit PNG output is deflated from as one stream, while other frames
  // encode beside it (FramesAtOnce.h); 0 for other outputs.
  double oneStreamRows = 0;
  double total() const { return tool + input + original + output + contactSheet - std::min(decoding, rendered); }
};
FrameMemory EstimateFrameMemory(const FrameShape& shape);

}  // namespace pelund::render
