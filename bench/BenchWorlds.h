// The worlds the pixel benchmarks work on: a 4K frame or a 256 x 256 area of varied,
// half-transparent pixels at each depth, and the blend every threading row times.
#pragma once

#include <array>
#include <string>

#include "HostRecords.h"
#include "Image.h"
#include "WorldStore.h"

namespace pelund::bench {

using simhost::Depth;

constexpr int WIDTH = 3840, HEIGHT = 2160;
constexpr int SMALL = 256;
inline constexpr std::array DEPTHS{Depth::U8, Depth::U16, Depth::F32};
constexpr float SOURCE_PHASE = 0.3f, DESTINATION_PHASE = 0.7f;

std::string DepthName(Depth depth);

struct FillColour {
  PF_Pixel pixel;
  const char* name;
};

// Transparent black, the usual clear, is one byte repeated at every depth; white is not at 16
// and 32 bits (0x8000, 1.0f).
inline constexpr std::array FILL_COLOURS{FillColour{{0, 0, 0, 0}, "transparent black"},
                                         FillColour{{255, 255, 255, 255}, "opaque white"}};

// Made once per kind: setting pixels one by one takes longer than the benchmarks.
const simhost::Image& CachedGradient(Depth depth, int size, float phase);

// A source and a destination of one size (SMALL or WIDTH, the 4K frame) in one store.
struct Worlds {
  simhost::WorldStore store;
  PF_EffectWorld* src;
  PF_EffectWorld* dst;
  Worlds(Depth depth, int size, int workers);
};

// Worlds whose destination is put back before each timed call that changes it: blending a world
// over and over in place drifts it to values no frame holds, and 32-bit Multiply reaches subnormal
// floats within about a hundred calls, which the processor computes several times slower.
struct RestoredWorlds : Worlds {
  PF_EffectWorld* fresh;
  RestoredWorlds(Depth depth, int size);
  void restore();
};

// The source over the destination in one mode, at the opacity of a partly faded layer.
void Blend(Worlds& w, PF_TransferMode xfer);

}  // namespace pelund::bench
