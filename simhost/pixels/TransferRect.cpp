#include <algorithm>
#include <string>

#include "Clip.h"
#include "ParallelRows.h"
#include "PixelLanes.h"
#include "PixelOps.h"
#include "PixelTraits.h"
#include "SourceRows.h"
#include "TransferModes.h"
#include "WorldAccess.h"

namespace simhost {

namespace {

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

template <class Pixel, class Mode, int N>
[[gnu::always_inline]] inline void BlendLanes(const Pixel* s, Pixel* d, const TransferJob<Pixel>& job) {
  using Lanes = lanes::PixelLanes<Pixel>;
  const auto out = Mode::template apply<N>(Lanes::template load<N>(s), Lanes::template load<N>(d), job.opacity);
  Lanes::template store<N>(d, out, job.rgbOnly);
}

// N pixels at a time; the last few of a row go through the same lanes, padded.
template <class Pixel, class Mode, int N>
[[gnu::always_inline]] inline void BlendRows(const TransferJob<Pixel>& job, std::int64_t first, std::int64_t end) {
  for (std::int64_t y = first; y < end; ++y) {
    const Pixel* s = job.src.template row<Pixel>(y);
    Pixel* d = job.dst + y * job.dstStride;
    std::int64_t x = 0;
    for (; x + N <= job.width; x += N) BlendLanes<Pixel, Mode, N>(s + x, d + x, job);
    if (x == job.width) continue;
    Pixel sTail[N]{}, dTail[N]{};
    std::copy(s + x, s + job.width, sTail);
    std::copy(d + x, d + job.width, dTail);
    BlendLanes<Pixel, Mode, N>(sTail, dTail, job);
    std::copy(dTail, dTail + (job.width - x), d + x);
  }
}

// Flattened: every helper and lambda inlined, so that no wide vector crosses a call, where
// the target's calling convention would not hold it.
template <class Pixel, class Mode>
[[gnu::flatten]] void BlendRowsSse2(const TransferJob<Pixel>& job, std::int64_t first, std::int64_t end) {
  BlendRows<Pixel, Mode, 4>(job, first, end);
}

#if defined(__x86_64__) || defined(__i386__)
template <class Pixel, class Mode>
[[gnu::flatten, gnu::target("avx2")]] void BlendRowsAvx2(const TransferJob<Pixel>& job, std::int64_t first,
                                                         std::int64_t end) {
  BlendRows<Pixel, Mode, 8>(job, first, end);
}

// Windows compilers do not align the stack for spilled AVX registers, so there SSE2 only.
bool HasAvx2() {
#if defined(_WIN32)
  return false;
#else
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#endif
}
#endif

// The widest kernel this processor runs.
template <class Pixel, class Mode>
RowKernel<Pixel> Widest() {
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx2()) return BlendRowsAvx2<Pixel, Mode>;
#endif
  return BlendRowsSse2<Pixel, Mode>;
}

// The one list of supported modes: null for any other.
template <class Pixel>
RowKernel<Pixel> KernelFor(PF_TransferMode xfer) {
  using namespace modes;
  switch (xfer) {
    // clang-format off
    case PF_Xfer_COPY:                    return Widest<Pixel, Copy>();
    case PF_Xfer_BEHIND:                  return Widest<Pixel, Behind>();
    case PF_Xfer_IN_FRONT:                return Widest<Pixel, Separable<Normal>>();
    case PF_Xfer_ADD:                     return Widest<Pixel, Separable<Add>>();
    case PF_Xfer_MULTIPLY:                return Widest<Pixel, Separable<Multiply>>();
    case PF_Xfer_SCREEN:                  return Widest<Pixel, Separable<Screen>>();
    case PF_Xfer_OVERLAY:                 return Widest<Pixel, Separable<Overlay>>();
    case PF_Xfer_SOFT_LIGHT:              return Widest<Pixel, Separable<SoftLight>>();
    case PF_Xfer_HARD_LIGHT:              return Widest<Pixel, Separable<HardLight>>();
    case PF_Xfer_DARKEN:                  return Widest<Pixel, Separable<Darken>>();
    case PF_Xfer_LIGHTEN:                 return Widest<Pixel, Separable<Lighten>>();
    case PF_Xfer_DIFFERENCE:              return Widest<Pixel, Classic<Difference>>();
    case PF_Xfer_HUE:                     return Widest<Pixel, NonSeparable<Hue>>();
    case PF_Xfer_SATURATION:              return Widest<Pixel, NonSeparable<Saturation>>();
    case PF_Xfer_COLOR:                   return Widest<Pixel, NonSeparable<Color>>();
    case PF_Xfer_LUMINOSITY:              return Widest<Pixel, NonSeparable<Luminosity>>();
    case PF_Xfer_MULTIPLY_ALPHA:          return Widest<Pixel, MatteMode<AlphaMatte, true>>();
    case PF_Xfer_MULTIPLY_ALPHA_LUMA:     return Widest<Pixel, MatteMode<LumaMatte, true>>();
    case PF_Xfer_MULTIPLY_NOT_ALPHA:      return Widest<Pixel, MatteMode<AlphaMatte, false>>();
    case PF_Xfer_MULTIPLY_NOT_ALPHA_LUMA: return Widest<Pixel, MatteMode<LumaMatte, false>>();
    case PF_Xfer_ADDITIVE_PREMUL:         return Widest<Pixel, LuminescentPremul>();
    case PF_Xfer_ALPHA_ADD:               return Widest<Pixel, AlphaAdd>();
    case PF_Xfer_COLOR_DODGE:             return Widest<Pixel, Classic<ColorDodge>>();
    case PF_Xfer_COLOR_BURN:              return Widest<Pixel, Classic<ColorBurn>>();
    case PF_Xfer_EXCLUSION:               return Widest<Pixel, Separable<Exclusion>>();
    case PF_Xfer_DIFFERENCE2:             return Widest<Pixel, Separable<Difference>>();
    case PF_Xfer_COLOR_DODGE2:            return Widest<Pixel, Separable<ColorDodge>>();
    case PF_Xfer_COLOR_BURN2:             return Widest<Pixel, Separable<ColorBurn>>();
    case PF_Xfer_LINEAR_DODGE:            return Widest<Pixel, Separable<LinearDodge>>();
    case PF_Xfer_LINEAR_BURN:             return Widest<Pixel, Separable<LinearBurn>>();
    case PF_Xfer_LINEAR_LIGHT:            return Widest<Pixel, Separable<LinearLight>>();
    case PF_Xfer_VIVID_LIGHT:             return Widest<Pixel, Separable<VividLight>>();
    case PF_Xfer_PIN_LIGHT:               return Widest<Pixel, Separable<PinLight>>();
    case PF_Xfer_HARD_MIX:                return Widest<Pixel, Separable<HardMix>>();
    // clang-format on
    default:
      return nullptr;
  }
}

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
  const RowKernel<Pixel> kernel = KernelFor<Pixel>(mode->xfer);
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
    const TransferJob<Pixel> job{from,
                                 PixelAt<Pixel>(*dst, s.left + p.dx, s.top + p.dy),
                                 dst->rowbytes / static_cast<std::int64_t>(sizeof(Pixel)),
                                 s.width(),
                                 OpacityAt(depth, *mode),
                                 mode->rgb_only != 0};
    ForEachRowBlock(store.rowWorkers(), 0, s.height(), s.width(),
                    [&](std::int64_t first, std::int64_t end) { kernel(job, first, end); });
    return PF_Err_NONE;
  });
}

}  // namespace simhost
