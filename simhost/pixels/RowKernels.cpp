// Compiled once per pixel type and instruction set (PELUND_KERNEL_PIXEL, PELUND_KERNEL_ISA, set
// by CMakeLists.txt), so that the kernels, large once flattened, compile in parallel.
#include "RowKernels.h"

#include <algorithm>

#include "PixelLanes.h"
#include "TransferModes.h"

namespace simhost::kernels {

namespace {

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

#if PELUND_AVX2_KERNELS
template <class Pixel, class Mode>
[[gnu::flatten, gnu::target("avx2")]] void BlendRowsAvx2(const TransferJob<Pixel>& job, std::int64_t first,
                                                         std::int64_t end) {
  BlendRows<Pixel, Mode, 8>(job, first, end);
}
#endif

template <class Pixel, class Mode, Isa isa>
RowKernel<Pixel> RowsOf() {
  if constexpr (isa == Isa::SSE2) {
    return BlendRowsSse2<Pixel, Mode>;
  } else {
#if PELUND_AVX2_KERNELS
    return BlendRowsAvx2<Pixel, Mode>;
#else
    static_assert(isa == Isa::SSE2, "no AVX2 kernels on this target");
#endif
  }
}

}  // namespace

template <class Pixel, Isa isa>
RowKernel<Pixel> KernelFor(PF_TransferMode xfer) {
  using namespace modes;
  switch (xfer) {
    // clang-format off
    case PF_Xfer_COPY:                    return RowsOf<Pixel, Copy, isa>();
    case PF_Xfer_BEHIND:                  return RowsOf<Pixel, Behind, isa>();
    case PF_Xfer_IN_FRONT:                return RowsOf<Pixel, Separable<Normal>, isa>();
    case PF_Xfer_ADD:                     return RowsOf<Pixel, Separable<Add>, isa>();
    case PF_Xfer_MULTIPLY:                return RowsOf<Pixel, Separable<Multiply>, isa>();
    case PF_Xfer_SCREEN:                  return RowsOf<Pixel, Separable<Screen>, isa>();
    case PF_Xfer_OVERLAY:                 return RowsOf<Pixel, Separable<Overlay>, isa>();
    case PF_Xfer_SOFT_LIGHT:              return RowsOf<Pixel, Separable<SoftLight>, isa>();
    case PF_Xfer_HARD_LIGHT:              return RowsOf<Pixel, Separable<HardLight>, isa>();
    case PF_Xfer_DARKEN:                  return RowsOf<Pixel, Separable<Darken>, isa>();
    case PF_Xfer_LIGHTEN:                 return RowsOf<Pixel, Separable<Lighten>, isa>();
    case PF_Xfer_DIFFERENCE:              return RowsOf<Pixel, Classic<Difference>, isa>();
    case PF_Xfer_HUE:                     return RowsOf<Pixel, NonSeparable<Hue>, isa>();
    case PF_Xfer_SATURATION:              return RowsOf<Pixel, NonSeparable<Saturation>, isa>();
    case PF_Xfer_COLOR:                   return RowsOf<Pixel, NonSeparable<Color>, isa>();
    case PF_Xfer_LUMINOSITY:              return RowsOf<Pixel, NonSeparable<Luminosity>, isa>();
    case PF_Xfer_MULTIPLY_ALPHA:          return RowsOf<Pixel, MatteMode<AlphaMatte, true>, isa>();
    case PF_Xfer_MULTIPLY_ALPHA_LUMA:     return RowsOf<Pixel, MatteMode<LumaMatte, true>, isa>();
    case PF_Xfer_MULTIPLY_NOT_ALPHA:      return RowsOf<Pixel, MatteMode<AlphaMatte, false>, isa>();
    case PF_Xfer_MULTIPLY_NOT_ALPHA_LUMA: return RowsOf<Pixel, MatteMode<LumaMatte, false>, isa>();
    case PF_Xfer_ADDITIVE_PREMUL:         return RowsOf<Pixel, LuminescentPremul, isa>();
    case PF_Xfer_ALPHA_ADD:               return RowsOf<Pixel, AlphaAdd, isa>();
    case PF_Xfer_COLOR_DODGE:             return RowsOf<Pixel, Classic<ColorDodge>, isa>();
    case PF_Xfer_COLOR_BURN:              return RowsOf<Pixel, Classic<ColorBurn>, isa>();
    case PF_Xfer_EXCLUSION:               return RowsOf<Pixel, Separable<Exclusion>, isa>();
    case PF_Xfer_DIFFERENCE2:             return RowsOf<Pixel, Separable<Difference>, isa>();
    case PF_Xfer_COLOR_DODGE2:            return RowsOf<Pixel, Separable<ColorDodge>, isa>();
    case PF_Xfer_COLOR_BURN2:             return RowsOf<Pixel, Separable<ColorBurn>, isa>();
    case PF_Xfer_LINEAR_DODGE:            return RowsOf<Pixel, Separable<LinearDodge>, isa>();
    case PF_Xfer_LINEAR_BURN:             return RowsOf<Pixel, Separable<LinearBurn>, isa>();
    case PF_Xfer_LINEAR_LIGHT:            return RowsOf<Pixel, Separable<LinearLight>, isa>();
    case PF_Xfer_VIVID_LIGHT:             return RowsOf<Pixel, Separable<VividLight>, isa>();
    case PF_Xfer_PIN_LIGHT:               return RowsOf<Pixel, Separable<PinLight>, isa>();
    case PF_Xfer_HARD_MIX:                return RowsOf<Pixel, Separable<HardMix>, isa>();
    // clang-format on
    default:
      return nullptr;
  }
}

template RowKernel<PELUND_KERNEL_PIXEL> KernelFor<PELUND_KERNEL_PIXEL, Isa::PELUND_KERNEL_ISA>(PF_TransferMode);

}  // namespace simhost::kernels
