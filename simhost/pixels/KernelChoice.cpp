#include "RowKernels.h"

namespace simhost::kernels {

bool Runs(Isa isa) {
#if PELUND_AVX_KERNELS
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  static const bool avx512 = avx2 && __builtin_cpu_supports("avx512f");
  switch (isa) {
    case Isa::SSE2:
      return true;
    case Isa::AVX2:
      return avx2;
    case Isa::AVX512:
      return avx512;
  }
  return false;
#else
  return isa == Isa::SSE2;
#endif
}

template <class Pixel>
RowKernel<Pixel> KernelOf(Isa isa, PF_TransferMode xfer) {
  if (!Runs(isa)) return nullptr;
  switch (isa) {
    case Isa::SSE2:
      return KernelFor<Pixel, Isa::SSE2>(xfer);
#if PELUND_AVX_KERNELS
    case Isa::AVX2:
      return KernelFor<Pixel, Isa::AVX2>(xfer);
    case Isa::AVX512:
      return KernelFor<Pixel, Isa::AVX512>(xfer);
#endif
    default:
      return nullptr;
  }
}

template <class Pixel>
RowKernel<Pixel> WidestKernel(PF_TransferMode xfer) {
  for (const Isa isa : {Isa::AVX512, Isa::AVX2}) {
    if (Runs(isa)) return KernelOf<Pixel>(isa, xfer);
  }
  return KernelFor<Pixel, Isa::SSE2>(xfer);
}

template RowKernel<PF_Pixel> KernelOf<PF_Pixel>(Isa, PF_TransferMode);
template RowKernel<PF_Pixel16> KernelOf<PF_Pixel16>(Isa, PF_TransferMode);
template RowKernel<PF_PixelFloat> KernelOf<PF_PixelFloat>(Isa, PF_TransferMode);
template RowKernel<PF_Pixel> WidestKernel<PF_Pixel>(PF_TransferMode);
template RowKernel<PF_Pixel16> WidestKernel<PF_Pixel16>(PF_TransferMode);
template RowKernel<PF_PixelFloat> WidestKernel<PF_PixelFloat>(PF_TransferMode);

}  // namespace simhost::kernels
