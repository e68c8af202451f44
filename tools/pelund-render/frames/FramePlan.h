// Every frame's files, named and vetted before the first frame is rendered: inputs readable
// and within the host's and the memory's limits, outputs writable and none of them an input.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FrameMemory.h"
#include "FramesAtOnce.h"
#include "ImageIo.h"
#include "Options.h"

namespace pelund::render {

struct FrameFiles {
  int frame;
  std::string input, original, output, contactSheet;
  ExrOutput exr;  // of OpenEXR outputs, from the inputs' files and the options

  // The files the frame writes; a name is empty when that output is not asked for.
  std::array<std::string, 2> outputs() const { return {output, contactSheet}; }
};

struct FramePlan {
  std::vector<FrameFiles> frames;
  bool sequence = false;  // frames asked for or found on disk, rather than one image
  FrameMemory largest;    // each part's most over the frames
  FramesAtOnce atOnce;    // as the threads and the memory limit allow
};

// Whether every output of the frame is on disk and reads as a whole image, for --skip-existing.
bool OutputsOnDisk(const FrameFiles& files);

// The frames a run renders: all, or with --skip-existing those not on disk. Says which it
// leaves, on standard error, unless quiet.
std::vector<FrameFiles> FramesToRender(const Options& options, const FramePlan& plan);

// negotiate gives the output extent the plug-in would render for a frame of this shape.
using NegotiateOutput = std::function<Extent(const FrameShape& shape, int frame)>;

// A frame of these files as the options render it: origins, depth, scale, outputs and the
// output extent negotiate gives.
FrameShape ShapeOf(const Options& options, const ImageHeader& input, const ImageHeader& original,
                   const NegotiateOutput& negotiate, int frame);

// Throws BadInput for the first problem found; nothing has been written by then. Without
// --frames, a pattern in --input (or else --original) renders the frames found on disk,
// and a line on standard error says which.
FramePlan PlanFrames(const Options& options, const NegotiateOutput& negotiate);

// The working memory a run may take: --max-memory, else half the physical memory.
std::uint64_t FrameMemoryLimit(const Options& options);

// The threads a run's pixel work may take: --threads, else every usable core.
std::size_t WorkThreads(const Options& options);

// One frame's inputs vetted as PlanFrames vets them, and the memory it would take; its outputs
// are neither named nor checked.
FrameFiles PlanOneFrame(const Options& options, int frame, const NegotiateOutput& negotiate);

}  // namespace pelund::render
