// Vectors of N float lanes, one pixel per lane, and the few operations the transfer modes need,
// each with the exact semantics of the scalar expression it stands for, so that every lane
// gives the bits the scalar formula gives. Compiler vector extensions: the same source becomes
// SSE2 code or AVX2 code, as the function it is inlined into is compiled.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace simhost::lanes {

template <int N>
using Floats [[gnu::vector_size(N * sizeof(float))]] = float;
template <int N>
using Ints [[gnu::vector_size(N * sizeof(std::int32_t))]] = std::int32_t;
template <int N>
using Words [[gnu::vector_size(N * sizeof(std::uint32_t))]] = std::uint32_t;

template <int N>
[[gnu::always_inline]] inline Floats<N> Select(Ints<N> mask, Floats<N> yes, Floats<N> no) {
  return reinterpret_cast<Floats<N>>((reinterpret_cast<Ints<N>>(yes) & mask) | (reinterpret_cast<Ints<N>>(no) & ~mask));
}

// std::min(a, b): b < a ? b : a.
template <int N>
[[gnu::always_inline]] inline Floats<N> Min(Floats<N> a, Floats<N> b) {
  return Select<N>(b < a, b, a);
}
// std::max(a, b): a < b ? b : a.
template <int N>
[[gnu::always_inline]] inline Floats<N> Max(Floats<N> a, Floats<N> b) {
  return Select<N>(a < b, b, a);
}
// std::clamp(v, 0, 1).
template <int N>
[[gnu::always_inline]] inline Floats<N> Unit(Floats<N> v) {
  const Floats<N> zero{}, one = zero + 1.0f;
  return Select<N>(v < zero, zero, Select<N>(one < v, one, v));
}
template <int N>
[[gnu::always_inline]] inline Floats<N> Abs(Floats<N> v) {
  return reinterpret_cast<Floats<N>>(reinterpret_cast<Ints<N>>(v) & 0x7FFFFFFF);
}
// NaN as 0, infinities as the largest finite float of their sign.
template <int N>
[[gnu::always_inline]] inline Floats<N> Finite(Floats<N> v) {
  constexpr float MAX = 3.40282347e+38f;
  const Floats<N> largest = Floats<N>{} + MAX;
  return Min<N>(Max<N>(Select<N>(v != v, Floats<N>{}, v), -largest), largest);
}

// Correctly rounded, as std::sqrt.
template <int N>
[[gnu::always_inline]] inline Floats<N> Sqrt(Floats<N> v) {
#if defined(__SSE2__)
  static_assert(N % 4 == 0);
  for (int i = 0; i < N; i += 4) {
    __m128 part;
    std::memcpy(&part, reinterpret_cast<const float*>(&v) + i, sizeof part);
    part = _mm_sqrt_ps(part);
    std::memcpy(reinterpret_cast<float*>(&v) + i, &part, sizeof part);
  }
#else
  for (int i = 0; i < N; ++i) v[i] = __builtin_sqrtf(v[i]);
#endif
  return v;
}

}  // namespace simhost::lanes
