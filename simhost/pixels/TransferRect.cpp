#include <algorithm>
#include <string>

#include "Clip.h"
#include "ParallelRows.h"
#include "PixelOps.h"
#include "PixelTraits.h"
#include "SourceRows.h"
#include "TransferModes.h"
#include "WorldAccess.h"

namespace simhost {

namespace {

using ModeFn = Rgba (*)(const Rgba&, const Rgba&, float);

template <class Pixel>
struct TransferJob {
  const SourceRows& src;
  Pixel* dst;
  std::int64_t dstStride;  // pixels
  std::int64_t width;
  float opacity;
  bool rgbOnly;
};

template <class Pixel>
using RowKernel = void (*)(const TransferJob<Pixel>&, std::int64_t first, std::int64_t end);

// Flattened, so that no mode, blend or conversion is left as a call per pixel whatever the
// optimiser would decide.
template <class Pixel, ModeFn Mode>
[[gnu::flatten]] void transferRows(const TransferJob<Pixel>& job, std::int64_t first, std::int64_t end) {
  for (std::int64_t y = first; y < end; ++y) {
    const Pixel* s = job.src.template row<Pixel>(y);
    Pixel* d = job.dst + y * job.dstStride;
    for (std::int64_t x = 0; x < job.width; ++x) {
      Pixel out = fromRgba<Pixel>(Mode(toRgba(s[x]), toRgba(d[x]), job.opacity));
      if (job.rgbOnly) out.alpha = d[x].alpha;
      d[x] = out;
    }
  }
}

template <class Pixel>
RowKernel<Pixel> kernelFor(PF_TransferMode xfer) {
  using namespace modes;
  switch (xfer) {
    // clang-format off
    case PF_Xfer_COPY:                    return transferRows<Pixel, copy>;
    case PF_Xfer_BEHIND:                  return transferRows<Pixel, behind>;
    case PF_Xfer_IN_FRONT:                return transferRows<Pixel, separable<normalB>>;
    case PF_Xfer_ADD:                     return transferRows<Pixel, separable<addB>>;
    case PF_Xfer_MULTIPLY:                return transferRows<Pixel, separable<multiplyB>>;
    case PF_Xfer_SCREEN:                  return transferRows<Pixel, separable<screenB>>;
    case PF_Xfer_OVERLAY:                 return transferRows<Pixel, separable<overlayB>>;
    case PF_Xfer_SOFT_LIGHT:              return transferRows<Pixel, separable<softLightB>>;
    case PF_Xfer_HARD_LIGHT:              return transferRows<Pixel, separable<hardLightB>>;
    case PF_Xfer_DARKEN:                  return transferRows<Pixel, separable<darkenB>>;
    case PF_Xfer_LIGHTEN:                 return transferRows<Pixel, separable<lightenB>>;
    case PF_Xfer_DIFFERENCE:              return transferRows<Pixel, classic<differenceB>>;
    case PF_Xfer_HUE:                     return transferRows<Pixel, nonSeparable<hueB>>;
    case PF_Xfer_SATURATION:              return transferRows<Pixel, nonSeparable<saturationB>>;
    case PF_Xfer_COLOR:                   return transferRows<Pixel, nonSeparable<colorB>>;
    case PF_Xfer_LUMINOSITY:              return transferRows<Pixel, nonSeparable<luminosityB>>;
    case PF_Xfer_MULTIPLY_ALPHA:          return transferRows<Pixel, stencilAlpha>;
    case PF_Xfer_MULTIPLY_ALPHA_LUMA:     return transferRows<Pixel, stencilLuma>;
    case PF_Xfer_MULTIPLY_NOT_ALPHA:      return transferRows<Pixel, silhouetteAlpha>;
    case PF_Xfer_MULTIPLY_NOT_ALPHA_LUMA: return transferRows<Pixel, silhouetteLuma>;
    case PF_Xfer_ADDITIVE_PREMUL:         return transferRows<Pixel, luminescentPremul>;
    case PF_Xfer_ALPHA_ADD:               return transferRows<Pixel, alphaAdd>;
    case PF_Xfer_COLOR_DODGE:             return transferRows<Pixel, classic<colorDodgeB>>;
    case PF_Xfer_COLOR_BURN:              return transferRows<Pixel, classic<colorBurnB>>;
    case PF_Xfer_EXCLUSION:               return transferRows<Pixel, separable<exclusionB>>;
    case PF_Xfer_DIFFERENCE2:             return transferRows<Pixel, separable<differenceB>>;
    case PF_Xfer_COLOR_DODGE2:            return transferRows<Pixel, separable<colorDodgeB>>;
    case PF_Xfer_COLOR_BURN2:             return transferRows<Pixel, separable<colorBurnB>>;
    case PF_Xfer_LINEAR_DODGE:            return transferRows<Pixel, separable<linearDodgeB>>;
    case PF_Xfer_LINEAR_BURN:             return transferRows<Pixel, separable<linearBurnB>>;
    case PF_Xfer_LINEAR_LIGHT:            return transferRows<Pixel, separable<linearLightB>>;
    case PF_Xfer_VIVID_LIGHT:             return transferRows<Pixel, separable<vividLightB>>;
    case PF_Xfer_PIN_LIGHT:               return transferRows<Pixel, separable<pinLightB>>;
    case PF_Xfer_HARD_MIX:                return transferRows<Pixel, separable<hardMixB>>;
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
  if (mask != nullptr) fail("mask worlds are not supported");
  if (flags != PF_MF_Alpha_STRAIGHT) fail("mode flags " + std::to_string(flags) + ": only straight alpha is supported");
  if (quality != PF_Quality_LO && quality != PF_Quality_HI) fail("quality " + std::to_string(quality) + " is unknown");
  if (field != PF_Field_FRAME) fail("field " + std::to_string(field) + ": only whole frames are supported");
}

template <class Pixel>
void transferPlacement(PF_TransferMode xfer, const PF_EffectWorld& src, const PF_EffectWorld& dst, const Placement& p,
                       float opacity, bool rgbOnly) {
  const Box& s = p.source;
  const RowKernel<Pixel> kernel = kernelFor<Pixel>(xfer);
  const SourceRows from(src, dst, s, sizeof(Pixel));
  const TransferJob<Pixel> job{from,
                               pixelAt<Pixel>(dst, s.left + p.dx, s.top + p.dy),
                               dst.rowbytes / static_cast<std::int64_t>(sizeof(Pixel)),
                               s.width(),
                               opacity,
                               rgbOnly};
  ForEachRowBlock(0, s.height(), s.width(), [&](std::int64_t first, std::int64_t end) { kernel(job, first, end); });
}

}  // namespace

PF_Err TransferRect(WorldStore& store, PF_Quality quality, PF_ModeFlags flags, PF_Field field, const PF_LRect* srcRect,
                    const PF_EffectWorld* src, const PF_CompositeMode* mode, const PF_MaskWorld* mask, A_long destX,
                    A_long destY, PF_EffectWorld* dst) {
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
  const float opacity =
      dstDepth == Depth::U8 ? mode->opacity / 255.0f : std::min<A_u_short>(mode->opacitySu, 32768) / 32768.0f;
  withPixelType(dstDepth, [&]<class Pixel>(PixelTag<Pixel>) {
    transferPlacement<Pixel>(mode->xfer, *src, *dst, p, opacity, mode->rgb_only != 0);
  });
  return PF_Err_NONE;
}

}  // namespace simhost
