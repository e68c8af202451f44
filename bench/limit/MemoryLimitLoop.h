// The memory's limit for a blend: b = a / 2 + b / 2 word by word, two reads and one write with
// next to no arithmetic, built as the blend kernels are (one object per instruction set, the
// same lanes, the same prefetching and blocks, the same optimisation), so that only the
// kernels' arithmetic lies between their time and its.
#pragma once

#include <cstddef>
#include <cstdint>

#include "RowKernels.h"

namespace pelund::bench {

using LimitLoop = void (*)(const std::uint32_t* a, std::uint32_t* b, std::size_t words);

template <simhost::kernels::Isa isa>
LimitLoop LimitLoopFor();

// The loop of the widest instruction set this processor runs, as the kernels are chosen.
struct ChosenLoop {
  LimitLoop loop;
  const char* isaName;
};
ChosenLoop WidestLimitLoop();

// The widest loop over [0, words) on `threads` OpenMP threads, in CHUNKS_PER_THREAD chunks each.
void TwoReadsOneWrite(const std::uint32_t* a, std::uint32_t* b, std::size_t words, int threads);

}  // namespace pelund::bench
