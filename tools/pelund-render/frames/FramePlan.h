// Every frame's files, named and vetted before the first frame is rendered: inputs readable
// and within the host's and the memory's limits, outputs writable and none of them an input.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "ImageIo.h"
#include "Options.h"

namespace pelund::render {

struct FrameFiles {
  int frame;
  std::string input, original, output, contactSheet;
  ExrChannels exrChannels = ExrChannels::HALF;  // of OpenEXR outputs, from the inputs' files

  // The files the frame writes; a name is empty when that output is not asked for.
  std::array<std::string, 2> outputs() const { return {output, contactSheet}; }
};

struct FramePlan {
  std::vector<FrameFiles> frames;
  bool sequence = false;  // frames asked for or found on disk, rather than one image
};

// Throws BadInput for the first problem found; nothing has been written by then. Without
// --frames, a pattern in --input (or else --original) renders the frames found on disk,
// and a line on standard error says which.
FramePlan PlanFrames(const Options& options);

}  // namespace pelund::render
