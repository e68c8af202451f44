// How much memory one frame takes, from the headers alone, so that a frame too large for
// the machine is refused before any of it is allocated.
#pragma once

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

struct FrameShape {
  ImageHeader input, original;
  Point inputOrigin, originalOrigin;  // as the frame uses them
  simhost::Depth renderDepth = simhost::Depth::U8;
  int downsample = 1;
  bool single = false;        // an -o file
  int sheetTiles = 0;         // tiles of a contact sheet, 0 for none
  bool outputInRows = false;  // the -o file's encoder reads the image row by row (PNG)
  Extent output;              // as the plug-in negotiates it for the placed layers
};

// A layer at its origin, divided by the downsampling as the host places it.
PlacedLayer Placed(const ImageHeader& header, Point origin, int downsample);

// An upper bound, in bytes, of what a frame holds at once and in turn: for each layer the
// decoder's own buffers and its copy, the decoded channels (none for a decoder that writes
// rows straight into the image), the image read and three copies at the render depth (placed,
// the frame request's, the host's world); for the output (the extent the plug-in negotiates)
// three such copies and two of float channels for the file, or for a file encoded row by row
// its stream; for a contact sheet every tile and the sheet.
struct FrameMemory {
  double input = 0, original = 0, output = 0, contactSheet = 0;
  double total() const { return input + original + output + contactSheet; }
};
FrameMemory EstimateFrameMemory(const FrameShape& shape);

}  // namespace pelund::render
