// The blend kernels' lane arithmetic as each instruction set's objects compile it, applied to
// arrays one element per lane, so that tests can hold it against the expressions it stands for.
#pragma once

#include <cstddef>

#include "HostRecords.h"

namespace pixeltest {

enum class LaneOp { MIN, MAX, UNIT, FINITE, SQRT, LEVEL_OVER_255 };

struct LaneProbe {
  // out[i] = op(a[i], b[i]) for i < count; b unused where op takes one operand.
  void (*apply)(LaneOp op, const float* a, const float* b, float* out, std::size_t count);
  // SetSat of colour rgbs[4 i ..] to saturation rgbs[4 i + 3], into rgb[3 i ..].
  void (*setSat)(const float* rgbs, float* rgb, std::size_t count);
  // The same as the integer kernels compute it, for colours and saturations of levels.
  void (*setSatOfLevels)(const float* rgbs, float* rgb, std::size_t count);
  // 8-bit pixels into lanes, each pixel's red, green, blue and alpha into rgba[4 i ..].
  void (*loadPixels)(const PF_Pixel* pixels, float* rgba, std::size_t count);
  // Lanes of rgba[4 i ..] stored over pixels[i], which keep their alpha where keepAlpha.
  void (*storePixels)(const float* rgba, PF_Pixel* pixels, bool keepAlpha, std::size_t count);
};

// In SSE2 lanes, and in AVX2 and AVX-512 lanes where there are such kernels (RowKernels.h).
LaneProbe ProbeSse2();
LaneProbe ProbeAvx2();
LaneProbe ProbeAvx512();

}  // namespace pixeltest
