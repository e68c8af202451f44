// Compiled once per pixel type and instruction set (PELUND_KERNEL_PIXEL, PELUND_KERNEL_ISA, set
// by CMakeLists.txt, which compiles each object for its set throughout), so that the kernels,
// large once flattened, compile in parallel.
#include "RowKernels.h"

#include <cstring>
#include <type_traits>

#include "KernelStreaming.h"
#include "PixelLanes.h"
#include "TransferModes.h"

namespace simhost::kernels {

namespace {

// N pixels at a time; the last few of a row go through the same lanes, padded.
template <class Pixel, class Mode, int N>
[[gnu::always_inline]] inline void BlendRows(const TransferJob<Pixel>& job, std::int64_t first, std::int64_t end) {
  using Lanes = lanes::PixelLanes<Pixel>;
  constexpr std::int64_t BLOCK = BLOCK_VECTORS<Pixel, N>;
  auto blend = [&](const Pixel* s, Pixel* d, std::int64_t vectors) __attribute__((always_inline)) {
    lanes::Px<N> sLanes[BLOCK], dLanes[BLOCK];
    for (std::int64_t k = 0; k < vectors; ++k) {
      sLanes[k] = Lanes::template load<N>(s + k * N);
      dLanes[k] = Lanes::template load<N>(d + k * N);
    }
    for (std::int64_t k = 0; k < vectors; ++k)
      dLanes[k] = Mode::template apply<N, Lanes::LOADED>(sLanes[k], dLanes[k], job.opacity);
    for (std::int64_t k = 0; k < vectors; ++k) Lanes::template store<N>(d + k * N, dLanes[k], job.rgbOnly);
  };
  for (std::int64_t y = first; y < end; ++y) {
    const Pixel* s = job.src.template row<Pixel>(y);
    Pixel* d = job.dst + y * job.dstStride;
    std::int64_t x = 0;
    for (; x + N <= job.width; x += BLOCK * N) {
      const std::int64_t left = (job.width - x) / N, vectors = left < BLOCK ? left : BLOCK;
      PrefetchAhead(s + x, d + x, vectors * N);
      blend(s + x, d + x, vectors);
    }
    x = job.width / N * N;
    if (x == job.width) continue;
    Pixel sTail[N]{}, dTail[N]{};
    const auto tailBytes = static_cast<std::size_t>(job.width - x) * sizeof(Pixel);
    std::memcpy(sTail, s + x, tailBytes);
    std::memcpy(dTail, d + x, tailBytes);
    blend(sTail, dTail, 1);
    std::memcpy(d + x, dTail, tailBytes);
  }
}

constexpr Isa COMPILED_FOR = Isa::PELUND_COMPILED_ISA;
static_assert(COMPILED_FOR == Isa::PELUND_KERNEL_ISA, "CMakeLists.txt compiles each kernel object for its set");

// Flattened: every helper and lambda inlined, so that no wide vector crosses a call, where
// the target's calling convention would not hold it; no inline function of this object, built
// for its own instruction set, can then stand in for another object's.
template <class Pixel, class Mode>
[[gnu::flatten]] void Rows(const TransferJob<Pixel>& job, std::int64_t first, std::int64_t end) {
  // Copy at full opacity gives the source's lanes, and 8-bit levels come out of lanes as they
  // went in: the source's bytes.
  if constexpr (std::is_same_v<Mode, modes::Copy> && std::is_same_v<Pixel, PF_Pixel>) {
    if (job.opacity == 1.0f && !job.rgbOnly) {
      const auto rowBytes = static_cast<std::size_t>(job.width) * sizeof(Pixel);
      for (std::int64_t y = first; y < end; ++y)
        std::memcpy(job.dst + y * job.dstStride, job.src.template row<Pixel>(y), rowBytes);
      return;
    }
  }
  BlendRows<Pixel, Mode, LANES>(job, first, end);
}

}  // namespace

template <class Pixel, Isa isa>
RowKernel<Pixel> KernelFor(PF_TransferMode xfer) {
  static_assert(isa == COMPILED_FOR);
  using namespace modes;
  switch (xfer) {
    // clang-format off
    case PF_Xfer_COPY:                    return Rows<Pixel, Copy>;
    case PF_Xfer_BEHIND:                  return Rows<Pixel, Behind>;
    case PF_Xfer_IN_FRONT:                return Rows<Pixel, Separable<Normal>>;
    case PF_Xfer_ADD:                     return Rows<Pixel, Separable<Add>>;
    case PF_Xfer_MULTIPLY:                return Rows<Pixel, Separable<Multiply>>;
    case PF_Xfer_SCREEN:                  return Rows<Pixel, Separable<Screen>>;
    case PF_Xfer_OVERLAY:                 return Rows<Pixel, Separable<Overlay>>;
    case PF_Xfer_SOFT_LIGHT:              return Rows<Pixel, Separable<SoftLight>>;
    case PF_Xfer_HARD_LIGHT:              return Rows<Pixel, Separable<HardLight>>;
    case PF_Xfer_DARKEN:                  return Rows<Pixel, Separable<Darken>>;
    case PF_Xfer_LIGHTEN:                 return Rows<Pixel, Separable<Lighten>>;
    case PF_Xfer_DIFFERENCE:              return Rows<Pixel, Classic<Difference>>;
    case PF_Xfer_HUE:                     return Rows<Pixel, NonSeparable<Hue>>;
    case PF_Xfer_SATURATION:              return Rows<Pixel, NonSeparable<Saturation>>;
    case PF_Xfer_COLOR:                   return Rows<Pixel, NonSeparable<Color>>;
    case PF_Xfer_LUMINOSITY:              return Rows<Pixel, NonSeparable<Luminosity>>;
    case PF_Xfer_MULTIPLY_ALPHA:          return Rows<Pixel, MatteMode<AlphaMatte, true>>;
    case PF_Xfer_MULTIPLY_ALPHA_LUMA:     return Rows<Pixel, MatteMode<LumaMatte, true>>;
    case PF_Xfer_MULTIPLY_NOT_ALPHA:      return Rows<Pixel, MatteMode<AlphaMatte, false>>;
    case PF_Xfer_MULTIPLY_NOT_ALPHA_LUMA: return Rows<Pixel, MatteMode<LumaMatte, false>>;
    case PF_Xfer_ADDITIVE_PREMUL:         return Rows<Pixel, LuminescentPremul>;
    case PF_Xfer_ALPHA_ADD:               return Rows<Pixel, AlphaAdd>;
    case PF_Xfer_COLOR_DODGE:             return Rows<Pixel, Classic<ColorDodge>>;
    case PF_Xfer_COLOR_BURN:              return Rows<Pixel, Classic<ColorBurn>>;
    case PF_Xfer_EXCLUSION:               return Rows<Pixel, Separable<Exclusion>>;
    case PF_Xfer_DIFFERENCE2:             return Rows<Pixel, Separable<Difference>>;
    case PF_Xfer_COLOR_DODGE2:            return Rows<Pixel, Separable<ColorDodge>>;
    case PF_Xfer_COLOR_BURN2:             return Rows<Pixel, Separable<ColorBurn>>;
    case PF_Xfer_LINEAR_DODGE:            return Rows<Pixel, Separable<LinearDodge>>;
    case PF_Xfer_LINEAR_BURN:             return Rows<Pixel, Separable<LinearBurn>>;
    case PF_Xfer_LINEAR_LIGHT:            return Rows<Pixel, Separable<LinearLight>>;
    case PF_Xfer_VIVID_LIGHT:             return Rows<Pixel, Separable<VividLight>>;
    case PF_Xfer_PIN_LIGHT:               return Rows<Pixel, Separable<PinLight>>;
    case PF_Xfer_HARD_MIX:                return Rows<Pixel, Separable<HardMix>>;
    // clang-format on
    default:
      return nullptr;
  }
}

template RowKernel<PELUND_KERNEL_PIXEL> KernelFor<PELUND_KERNEL_PIXEL, Isa::PELUND_KERNEL_ISA>(PF_TransferMode);

}  // namespace simhost::kernels
