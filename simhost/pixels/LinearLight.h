// The host's project setting that blends colours in linear light: 8- and 16-bit worlds hold
// sRGB-encoded colour, which transfer_rect decodes before the blend and encodes after, by the
// sRGB transfer function of IEC 61966-2-1. Alpha is not encoded and passes as in any blend.
// Float worlds are linear already and blend as they are.
#pragma once

#include <cstdint>

#include "RowKernels.h"

namespace simhost {

// The transfer function on nominal 0..1 values; beyond 1 it continues the same curve.
double SrgbToLinear(double encoded);
double LinearToSrgb(double linear);

// job's rows decoded into floats, blended there by floatKernel, encoded back into job's
// destination; rgb_only keeps the stored alpha as the integer kernels do.
template <class Pixel>
void BlendInLinearLight(const kernels::TransferJob<Pixel>& job, kernels::RowKernel<PF_PixelFloat> floatKernel,
                        std::int64_t first, std::int64_t end);

}  // namespace simhost
