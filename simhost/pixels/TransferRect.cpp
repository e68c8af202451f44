#include <string>
#include <vector>

#include "Clip.h"
#include "PixelOps.h"
#include "PixelTraits.h"
#include "TransferModes.h"
#include "WorldAccess.h"

namespace simhost {

namespace {

using ModeFn = Rgba (*)(const Rgba&, const Rgba&, float);

template <class Pixel>
struct TransferJob {
  const Pixel* src;
  std::int64_t srcStride;  // pixels
  Pixel* dst;
  std::int64_t dstStride;
  std::int64_t width, height;
  float opacity;
  bool rgbOnly;
};

template <class Pixel, ModeFn Mode>
void transferKernel(const TransferJob<Pixel>& job) {
  for (std::int64_t y = 0; y < job.height; ++y) {
    const Pixel* s = job.src + y * job.srcStride;
    Pixel* d = job.dst + y * job.dstStride;
    for (std::int64_t x = 0; x < job.width; ++x) {
      Pixel out = fromRgba<Pixel>(Mode(toRgba(s[x]), toRgba(d[x]), job.opacity));
      if (job.rgbOnly) out.alpha = d[x].alpha;
      d[x] = out;
    }
  }
}

template <class Pixel>
void transferWith(PF_TransferMode xfer, const TransferJob<Pixel>& job) {
  using namespace modes;
  switch (xfer) {
    // clang-format off
    case PF_Xfer_COPY:                    return transferKernel<Pixel, copy>(job);
    case PF_Xfer_BEHIND:                  return transferKernel<Pixel, behind>(job);
    case PF_Xfer_IN_FRONT:                return transferKernel<Pixel, separable<normalB>>(job);
    case PF_Xfer_ADD:                     return transferKernel<Pixel, separable<addB>>(job);
    case PF_Xfer_MULTIPLY:                return transferKernel<Pixel, separable<multiplyB>>(job);
    case PF_Xfer_SCREEN:                  return transferKernel<Pixel, separable<screenB>>(job);
    case PF_Xfer_OVERLAY:                 return transferKernel<Pixel, separable<overlayB>>(job);
    case PF_Xfer_SOFT_LIGHT:              return transferKernel<Pixel, separable<softLightB>>(job);
    case PF_Xfer_HARD_LIGHT:              return transferKernel<Pixel, separable<hardLightB>>(job);
    case PF_Xfer_DARKEN:                  return transferKernel<Pixel, separable<darkenB>>(job);
    case PF_Xfer_LIGHTEN:                 return transferKernel<Pixel, separable<lightenB>>(job);
    case PF_Xfer_DIFFERENCE:              return transferKernel<Pixel, classic<differenceB>>(job);
    case PF_Xfer_HUE:                     return transferKernel<Pixel, nonSeparable<hueB>>(job);
    case PF_Xfer_SATURATION:              return transferKernel<Pixel, nonSeparable<saturationB>>(job);
    case PF_Xfer_COLOR:                   return transferKernel<Pixel, nonSeparable<colorB>>(job);
    case PF_Xfer_LUMINOSITY:              return transferKernel<Pixel, nonSeparable<luminosityB>>(job);
    case PF_Xfer_MULTIPLY_ALPHA:          return transferKernel<Pixel, stencilAlpha>(job);
    case PF_Xfer_MULTIPLY_ALPHA_LUMA:     return transferKernel<Pixel, stencilLuma>(job);
    case PF_Xfer_MULTIPLY_NOT_ALPHA:      return transferKernel<Pixel, silhouetteAlpha>(job);
    case PF_Xfer_MULTIPLY_NOT_ALPHA_LUMA: return transferKernel<Pixel, silhouetteLuma>(job);
    case PF_Xfer_ADDITIVE_PREMUL:         return transferKernel<Pixel, luminescentPremul>(job);
    case PF_Xfer_ALPHA_ADD:               return transferKernel<Pixel, alphaAdd>(job);
    case PF_Xfer_COLOR_DODGE:             return transferKernel<Pixel, classic<colorDodgeB>>(job);
    case PF_Xfer_COLOR_BURN:              return transferKernel<Pixel, classic<colorBurnB>>(job);
    case PF_Xfer_EXCLUSION:               return transferKernel<Pixel, separable<exclusionB>>(job);
    case PF_Xfer_DIFFERENCE2:             return transferKernel<Pixel, separable<differenceB>>(job);
    case PF_Xfer_COLOR_DODGE2:            return transferKernel<Pixel, separable<colorDodgeB>>(job);
    case PF_Xfer_COLOR_BURN2:             return transferKernel<Pixel, separable<colorBurnB>>(job);
    case PF_Xfer_LINEAR_DODGE:            return transferKernel<Pixel, separable<linearDodgeB>>(job);
    case PF_Xfer_LINEAR_BURN:             return transferKernel<Pixel, separable<linearBurnB>>(job);
    case PF_Xfer_LINEAR_LIGHT:            return transferKernel<Pixel, separable<linearLightB>>(job);
    case PF_Xfer_VIVID_LIGHT:             return transferKernel<Pixel, separable<vividLightB>>(job);
    case PF_Xfer_PIN_LIGHT:               return transferKernel<Pixel, separable<pinLightB>>(job);
    case PF_Xfer_HARD_MIX:                return transferKernel<Pixel, separable<hardMixB>>(job);
      // clang-format on
  }
  throw std::logic_error("transfer_rect: mode passed the check but has no kernel");
}

bool isSupported(PF_TransferMode xfer) {
  return xfer >= PF_Xfer_COPY && xfer <= PF_Xfer_HARD_MIX && xfer != PF_Xfer_DISSOLVE;
}

void checkCall(PF_Quality quality, PF_ModeFlags flags, PF_Field field, const PF_CompositeMode* mode,
               const PF_MaskWorld* mask) {
  auto fail = [](const std::string& what) { throw HostCallError("transfer_rect: " + what); };
  if (mode == nullptr) fail("composite mode is null");
  if (!isSupported(mode->xfer)) fail("transfer mode " + std::to_string(mode->xfer) + " is not supported");
  if (mode->opacitySu > 32768) fail("opacitySu " + std::to_string(mode->opacitySu) + " is above 32768");
  if (mask != nullptr) fail("mask worlds are not supported");
  if (flags != PF_MF_Alpha_STRAIGHT) fail("mode flags " + std::to_string(flags) + ": only straight alpha is supported");
  if (quality != PF_Quality_LO && quality != PF_Quality_HI) fail("quality " + std::to_string(quality) + " is unknown");
  if (field != PF_Field_FRAME) fail("field " + std::to_string(field) + ": only whole frames are supported");
}

// A world blended onto an overlapping part of itself reads the pixels as they were.
template <class Pixel>
void transferPlacement(PF_TransferMode xfer, const PF_EffectWorld& src, const PF_EffectWorld& dst,
                       const Placement& p, float opacity, bool rgbOnly) {
  const Box& s = p.source;
  const std::int64_t pixelStride = src.rowbytes / static_cast<std::int64_t>(sizeof(Pixel));
  std::vector<Pixel> snapshot;
  const Pixel* from = pixelAt<Pixel>(src, s.left, s.top);
  std::int64_t fromStride = pixelStride;
  if (src.data == dst.data) {
    snapshot.reserve(static_cast<std::size_t>(s.width() * s.height()));
    for (std::int64_t y = s.top; y < s.bottom; ++y) {
      const Pixel* row = pixelAt<Pixel>(src, s.left, y);
      snapshot.insert(snapshot.end(), row, row + s.width());
    }
    from = snapshot.data();
    fromStride = s.width();
  }
  const TransferJob<Pixel> job{from,     fromStride, pixelAt<Pixel>(dst, s.left + p.dx, s.top + p.dy),
                               dst.rowbytes / static_cast<std::int64_t>(sizeof(Pixel)),
                               s.width(), s.height(), opacity, rgbOnly};
  transferWith(xfer, job);
}

}  // namespace

PF_Err TransferRect(WorldStore& store, PF_Quality quality, PF_ModeFlags flags, PF_Field field,
                    const PF_LRect* srcRect, const PF_EffectWorld* src, const PF_CompositeMode* mode,
                    const PF_MaskWorld* mask, A_long destX, A_long destY, PF_EffectWorld* dst) {
  const Depth srcDepth = requireDepth(store, src, "transfer_rect", "source");
  const Depth dstDepth = requireDepth(store, dst, "transfer_rect", "destination");
  if (srcDepth != dstDepth) {
    throw HostCallError("transfer_rect: source is " + std::to_string(static_cast<int>(srcDepth)) +
                        "-bit but destination is " + std::to_string(static_cast<int>(dstDepth)) + "-bit");
  }
  checkCall(quality, flags, field, mode, mask);
  const Box wanted = srcRect ? boxOf(*srcRect) : boundsOf(*src);
  const Placement p =
      clipPlacement(wanted, *src, std::int64_t{destX} - wanted.left, std::int64_t{destY} - wanted.top, *dst);
  if (p.source.empty()) return PF_Err_NONE;
  const float opacity = dstDepth == Depth::U8 ? mode->opacity / 255.0f : mode->opacitySu / 32768.0f;
  withPixelType(dstDepth, [&]<class Pixel>(PixelTag<Pixel>) {
    transferPlacement<Pixel>(mode->xfer, *src, *dst, p, opacity, mode->rgb_only != 0);
  });
  return PF_Err_NONE;
}

}  // namespace simhost
