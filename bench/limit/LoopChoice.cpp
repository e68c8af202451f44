#include <omp.h>

#include "MemoryLimitLoop.h"
#include "Peers.h"

namespace pelund::bench {

using simhost::kernels::Isa;

ChosenLoop WidestLimitLoop() {
#if PELUND_AVX_KERNELS
  if (simhost::kernels::Runs(Isa::AVX512)) return {LimitLoopFor<Isa::AVX512>(), "AVX-512"};
  if (simhost::kernels::Runs(Isa::AVX2)) return {LimitLoopFor<Isa::AVX2>(), "AVX2"};
#endif
  return {LimitLoopFor<Isa::SSE2>(), "SSE2"};
}

void TwoReadsOneWrite(const std::uint32_t* a, std::uint32_t* b, std::size_t words, int threads) {
  static const LimitLoop loop = WidestLimitLoop().loop;
  if (threads == 1) return loop(a, b, words);
  const auto count = static_cast<std::int64_t>(words);
  const std::int64_t chunks = std::int64_t{threads} * CHUNKS_PER_THREAD;
#pragma omp parallel for num_threads(threads) schedule(dynamic)
  for (std::int64_t c = 0; c < chunks; ++c) {
    const std::int64_t from = count * c / chunks, to = count * (c + 1) / chunks;
    loop(a + from, b + from, static_cast<std::size_t>(to - from));
  }
}

}  // namespace pelund::bench
