// The blend kernels' interface: one kernel per pixel type, transfer mode and instruction set,
// each compiled in RowKernels.cpp, and the choice among instruction sets (KernelChoice.cpp).
// Which sets have kernels here is CMakeLists.txt's to say: it defines PELUND_AVX_KERNELS.
#pragma once

#include <cstdint>

#include "HostRecords.h"
#include "SourceRows.h"

namespace simhost::kernels {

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

// Narrowest first. AVX2 comes with FMA, AVX-512 with both (its F part).
enum class Isa { SSE2, AVX2, AVX512 };

// The one list of supported modes: null for any other.
template <class Pixel, Isa isa>
RowKernel<Pixel> KernelFor(PF_TransferMode xfer);

// Whether there are kernels for isa here and this processor runs them.
bool Runs(Isa isa);

// KernelFor with the instruction set chosen at run time: null also where it does not run.
template <class Pixel>
RowKernel<Pixel> KernelOf(Isa isa, PF_TransferMode xfer);

// The kernel of the widest instruction set this processor runs: null for an unsupported mode.
template <class Pixel>
RowKernel<Pixel> WidestKernel(PF_TransferMode xfer);

}  // namespace simhost::kernels
