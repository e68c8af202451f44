// Compiled once per instruction set (PELUND_LOOP_ISA), as RowKernels.cpp is.
#include "MemoryLimitLoop.h"

#include "KernelStreaming.h"
#include "Lanes.h"

namespace pelund::bench {

namespace {

using simhost::kernels::LANES;
using Vector = simhost::lanes::Words<LANES>;
constexpr std::int64_t BLOCK_VECTORS = simhost::kernels::BLOCK_VECTORS<std::uint32_t, LANES>;

[[gnu::flatten]] void Loop(const std::uint32_t* a, std::uint32_t* b, std::size_t words) {
  const auto count = static_cast<std::int64_t>(words);
  std::int64_t i = 0;
  for (; i + BLOCK_VECTORS * LANES <= count; i += BLOCK_VECTORS * LANES) {
    simhost::kernels::PrefetchAhead(a + i, b + i, BLOCK_VECTORS * LANES);
    Vector va[BLOCK_VECTORS], vb[BLOCK_VECTORS];
    for (std::int64_t k = 0; k < BLOCK_VECTORS; ++k) {
      __builtin_memcpy(&va[k], a + i + k * LANES, sizeof(Vector));
      __builtin_memcpy(&vb[k], b + i + k * LANES, sizeof(Vector));
    }
    for (std::int64_t k = 0; k < BLOCK_VECTORS; ++k) vb[k] = (va[k] >> 1) + (vb[k] >> 1);
    for (std::int64_t k = 0; k < BLOCK_VECTORS; ++k) __builtin_memcpy(b + i + k * LANES, &vb[k], sizeof(Vector));
  }
  for (; i < count; ++i) b[i] = (a[i] >> 1) + (b[i] >> 1);
}

}  // namespace

template <simhost::kernels::Isa isa>
LimitLoop LimitLoopFor() {
  static_assert(isa == simhost::kernels::Isa::PELUND_COMPILED_ISA);
  return Loop;
}

template LimitLoop LimitLoopFor<simhost::kernels::Isa::PELUND_LOOP_ISA>();

}  // namespace pelund::bench
