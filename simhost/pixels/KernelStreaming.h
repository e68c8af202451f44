// How the kernels stream their rows: fetched ahead into the cache, every line of them (left to
// the processor's own prefetching, a 4K frame took up to three times as long as the same work
// on rows in cache), in blocks of vectors as wide as the instruction set the object is compiled
// for. The benchmark's memory-limit loop streams the same way.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace simhost::kernels {

constexpr std::size_t PREFETCH_BYTES = 2048;
constexpr std::size_t CACHE_LINE = 64;

template <class Item>
[[gnu::always_inline]] inline void PrefetchAhead(const Item* s, const Item* d, std::int64_t items) {
  const auto* sBytes = reinterpret_cast<const char*>(s) + PREFETCH_BYTES;
  const auto* dBytes = reinterpret_cast<const char*>(d) + PREFETCH_BYTES;
  for (std::size_t line = 0; line < static_cast<std::size_t>(items) * sizeof(Item); line += CACHE_LINE) {
    __builtin_prefetch(sBytes + line);
    __builtin_prefetch(dBytes + line, 1);
  }
}

// Vectors processed in blocks of BLOCK_BYTES, each step over all of a block's vectors before the
// next step: the processor then overlaps one vector's long chain of arithmetic with the next
// ones', where one vector at a time left a 4K frame up to a sixth slower at 8 bits. Blocks of
// bytes (but never fewer than four vectors), not of vectors: at 8 bits blocks of four AVX2
// vectors took a twentieth longer than blocks of eight.
constexpr std::int64_t BLOCK_BYTES = 256;
template <class Item, int lanes>
constexpr std::int64_t BLOCK_VECTORS = std::max<std::int64_t>(4, BLOCK_BYTES / (lanes * std::int64_t{sizeof(Item)}));

// The instruction set an object is compiled for, and the float lanes of its vectors.
#if defined(__AVX512F__)
#define PELUND_COMPILED_ISA AVX512
constexpr int LANES = 16;
#elif defined(__AVX2__) && defined(__FMA__)
#define PELUND_COMPILED_ISA AVX2
constexpr int LANES = 8;
#else
#define PELUND_COMPILED_ISA SSE2
constexpr int LANES = 4;
#endif

}  // namespace simhost::kernels
