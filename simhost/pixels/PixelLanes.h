// N host pixels to one pixel per vector lane and back, with the conversions of PixelTraits.h:
// integer channels divided by their white, results clamped to 0..1, scaled and rounded to
// nearest.
#pragma once

#include <cstring>
#include <utility>

#include "Compositing.h"
#include "HostRecords.h"

namespace simhost::lanes {

using compositing::Px;

template <class Pixel>
struct PixelLanes;

// An 8-bit pixel is one 32-bit word, alpha in the low byte.
template <>
struct PixelLanes<PF_Pixel> {
  template <int N>
  [[gnu::always_inline]] static Px<N> load(const PF_Pixel* p) {
    Words<N> w;
    std::memcpy(&w, p, sizeof w);
    auto channel = [&](int k) __attribute__((always_inline)) {
      return __builtin_convertvector(reinterpret_cast<Ints<N>>((w >> (8 * k)) & 0xFFu), Floats<N>) / 255.0f;
    };
    return {channel(1), channel(2), channel(3), channel(0)};
  }
  template <int N>
  [[gnu::always_inline]] static void store(PF_Pixel* p, const Px<N>& v, bool keepAlpha) {
    auto level = [](Floats<N> c) __attribute__((always_inline)) {
      const Floats<N> zero{};
      return reinterpret_cast<Words<N>>(
          __builtin_convertvector(Min<N>(Max<N>(zero, c), zero + 1.0f) * 255.0f + 0.5f, Ints<N>));
    };
    Words<N> w = (level(v.r) << 8) | (level(v.g) << 16) | (level(v.b) << 24);
    Words<N> old;
    std::memcpy(&old, p, sizeof old);
    w |= keepAlpha ? old & 0xFFu : level(v.a);
    std::memcpy(p, &w, sizeof w);
  }
};

template <int N, std::size_t... I>
[[gnu::always_inline]] inline Words<N> OddOrEven(Words<2 * N> w, std::index_sequence<I...>, int odd) {
  return odd ? __builtin_shufflevector(w, w, (2 * I + 1)...) : __builtin_shufflevector(w, w, (2 * I)...);
}

template <int N, std::size_t... I>
[[gnu::always_inline]] inline Words<2 * N> Interleave(Words<N> even, Words<N> odd, std::index_sequence<I...>) {
  return __builtin_shufflevector(even, odd, (I / 2 + (I % 2) * N)...);
}

// A 16-bit pixel is two words: alpha and red, then green and blue, each low half first.
template <>
struct PixelLanes<PF_Pixel16> {
  template <int N>
  [[gnu::always_inline]] static Px<N> load(const PF_Pixel16* p) {
    Words<2 * N> w;
    std::memcpy(&w, p, sizeof w);
    const Words<N> ar = OddOrEven<N>(w, std::make_index_sequence<N>{}, 0);
    const Words<N> gb = OddOrEven<N>(w, std::make_index_sequence<N>{}, 1);
    auto channel = [](Words<N> c) __attribute__((always_inline)) {
      return __builtin_convertvector(reinterpret_cast<Ints<N>>(c), Floats<N>) / 32768.0f;
    };
    return {channel(ar >> 16), channel(gb & 0xFFFFu), channel(gb >> 16), channel(ar & 0xFFFFu)};
  }
  template <int N>
  [[gnu::always_inline]] static void store(PF_Pixel16* p, const Px<N>& v, bool keepAlpha) {
    auto level = [](Floats<N> c) __attribute__((always_inline)) {
      const Floats<N> zero{};
      return reinterpret_cast<Words<N>>(
          __builtin_convertvector(Min<N>(Max<N>(zero, c), zero + 1.0f) * 32768.0f + 0.5f, Ints<N>));
    };
    Words<2 * N> old;
    std::memcpy(&old, p, sizeof old);
    const Words<N> alpha = keepAlpha ? OddOrEven<N>(old, std::make_index_sequence<N>{}, 0) & 0xFFFFu : level(v.a);
    const Words<2 * N> w = Interleave<N>(alpha | (level(v.r) << 16), level(v.g) | (level(v.b) << 16),
                                         std::make_index_sequence<std::size_t{2} * N>{});
    std::memcpy(p, &w, sizeof w);
  }
};

template <int N, std::size_t... I>
[[gnu::always_inline]] inline Floats<N> ChannelOf(const PF_PixelFloat* p, float PF_PixelFloat::*channel,
                                                  std::index_sequence<I...>) {
  return Floats<N>{(p[I].*channel)...};
}

// Float channels are used as stored, but for non-finite values: read and written by finite(),
// so that no NaN or infinity spreads through a pixel or leaves a blend.
template <>
struct PixelLanes<PF_PixelFloat> {
  template <int N>
  [[gnu::always_inline]] static Px<N> load(const PF_PixelFloat* p) {
    const auto lanes = std::make_index_sequence<N>{};
    auto channel = [&](float PF_PixelFloat::*c) __attribute__((always_inline)) {
      return Finite<N>(ChannelOf<N>(p, c, lanes));
    };
    return {channel(&PF_PixelFloat::red), channel(&PF_PixelFloat::green), channel(&PF_PixelFloat::blue),
            channel(&PF_PixelFloat::alpha)};
  }
  template <int N>
  [[gnu::always_inline]] static void store(PF_PixelFloat* p, const Px<N>& v, bool keepAlpha) {
    const Floats<N> alpha =
        Finite<N>(keepAlpha ? ChannelOf<N>(p, &PF_PixelFloat::alpha, std::make_index_sequence<N>{}) : v.a);
    const Floats<N> r = Finite<N>(v.r), g = Finite<N>(v.g), b = Finite<N>(v.b);
    for (int i = 0; i < N; ++i) p[i] = {alpha[i], r[i], g[i], b[i]};
  }
};

}  // namespace simhost::lanes
