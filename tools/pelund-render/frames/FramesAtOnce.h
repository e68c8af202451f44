// How many frames of a sequence are alive at once: besides the one rendering, those decoded
// ahead of it and those whose files are encoded behind it, as the threads and the memory allow.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FrameMemory.h"
#include "PngDeflate.h"

namespace pelund::render {

struct FramesAtOnce {
  std::size_t ahead = 0;     // frames decoded, or decoding, before the render reaches them
  std::size_t encoding = 0;  // frames whose files are encoded while later frames render
};

// The most a sequence holds at once: the tool and one frame whole, each frame ahead its layers
// and each frame encoding its outputs, every frame as large as largest; frames encoded beside
// others also their one stream's rows.
double MemoryAtOnce(const FrameMemory& largest, const FramesAtOnce& atOnce);

// While other frames encode beside it, an 8-bit PNG frame is one libdeflate stream, which
// takes about half the CPU time of zlib bands; 16-bit rows come out a little larger that way,
// so they keep the bands, as does a frame encoded alone.
PngDeflation PngDeflationOf(simhost::Depth depth, const FramesAtOnce& atOnce);

// As many of a sequence's frames as threads keep busy, an encoding frame and a frame ahead in
// turn while the memory they all take stays within limit; none beside the rendering one when
// only it fits.
FramesAtOnce ChooseFramesAtOnce(const FrameMemory& largest, std::uint64_t limit, std::size_t threads,
                                std::size_t frames);

}  // namespace pelund::render
