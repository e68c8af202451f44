#include <algorithm>
#include <string>
#include <type_traits>

#include "Clip.h"
#include "LinearLight.h"
#include "ParallelRows.h"
#include "PixelOps.h"
#include "PixelTraits.h"
#include "RowKernels.h"
#include "SourceRows.h"
#include "WorldAccess.h"

namespace simhost {

namespace {

using kernels::RowKernel;

void CheckCall(PF_Quality quality, PF_ModeFlags flags, PF_Field field, const PF_MaskWorld* mask) {
  auto fail = [](const std::string& what) { throw HostCallError("transfer_rect: " + what); };
  if (mask != nullptr) fail("mask worlds are not supported");
  if (flags != PF_MF_Alpha_STRAIGHT) fail("mode flags " + std::to_string(flags) + ": only straight alpha is supported");
  if (quality != PF_Quality_LO && quality != PF_Quality_HI) fail("quality " + std::to_string(quality) + " is unknown");
  if (field != PF_Field_FRAME) fail("field " + std::to_string(field) + ": only whole frames are supported");
}

template <class Pixel>
RowKernel<Pixel> RequireKernel(const PF_CompositeMode* mode) {
  if (mode == nullptr) throw HostCallError("transfer_rect: composite mode is null");
  const RowKernel<Pixel> kernel = kernels::WidestKernel<Pixel>(mode->xfer);
  if (kernel == nullptr) {
    throw HostCallError("transfer_rect: transfer mode " + std::to_string(mode->xfer) + " is not supported");
  }
  return kernel;
}

// The record's opacity at a depth; a 16-bit opacity above full counts as full.
float OpacityAt(Depth depth, const PF_CompositeMode& mode) {
  if (depth == Depth::U8) return static_cast<float>(mode.opacity) / 255.0f;
  return static_cast<float>(std::min<A_u_short>(mode.opacitySu, 32768)) / 32768.0f;
}

}  // namespace

PF_Err TransferRect(WorldStore& store, PF_Quality quality, PF_ModeFlags flags, PF_Field field, const PF_LRect* srcRect,
                    const PF_EffectWorld* src, const PF_CompositeMode* mode, const PF_MaskWorld* mask, A_long destX,
                    A_long destY, PF_EffectWorld* dst) {
  const Depth depth = ResolveWorlds(store, "transfer_rect", {{src, "source"}, {dst, "destination"}});
  return WithPixelType(depth, [&]<class Pixel>(PixelTag<Pixel>) {
    const RowKernel<Pixel> kernel = RequireKernel<Pixel>(mode);
    CheckCall(quality, flags, field, mask);
    const Box wanted = srcRect ? BoxOf(*srcRect) : BoundsOf(*src);
    const Placement p =
        ClipPlacement(wanted, *src, std::int64_t{destX} - wanted.left, std::int64_t{destY} - wanted.top, *dst);
    if (p.source.empty()) return PF_Err_NONE;
    const Box& s = p.source;
    const SourceRows from(store.rowWorkers(), *src, *dst, s, sizeof(Pixel));
    const kernels::TransferJob<Pixel> job{from,
                                          PixelAt<Pixel>(*dst, s.left + p.dx, s.top + p.dy),
                                          dst->rowbytes / static_cast<std::int64_t>(sizeof(Pixel)),
                                          s.width(),
                                          OpacityAt(depth, *mode),
                                          mode->rgb_only != 0};
    if constexpr (!std::is_same_v<Pixel, PF_PixelFloat>) {
      if (store.blendsInLinearLight()) {
        const RowKernel<PF_PixelFloat> floatKernel = RequireKernel<PF_PixelFloat>(mode);
        ForEachRowBlockRethrowing(
            store.rowWorkers(), 0, s.height(), s.width(),
            [&](std::int64_t first, std::int64_t end) { BlendInLinearLight(job, floatKernel, first, end); });
        return PF_Err_NONE;
      }
    }
    ForEachRowBlock(store.rowWorkers(), 0, s.height(), s.width(),
                    [&](std::int64_t first, std::int64_t end) { kernel(job, first, end); });
    return PF_Err_NONE;
  });
}

}  // namespace simhost
