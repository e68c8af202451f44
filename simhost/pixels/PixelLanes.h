// N host pixels to one pixel per vector lane and back, with the conversions of PixelTraits.h:
// integer channels divided by their white, results clamped to 0..1, scaled and rounded to
// nearest.
#pragma once

#include <cstring>
#include <utility>

#include "Compositing.h"
#include "HostRecords.h"
#include "LaneShuffles.h"

namespace simhost::lanes {

using compositing::Px;

template <class Pixel>
struct PixelLanes;

// c / 255 for the levels c = 0..255, bit for bit. With FMA, c times 1/255 split in two floats,
// the low part's product added to the high part's before the one rounding: that rounds as the
// quotient for every level (a test tries them all), where c * (1 / 255.0f) misses 126 of them.
template <int N>
[[gnu::always_inline]] inline Floats<N> LevelOver255(Floats<N> c) {
#if defined(__FMA__)
  constexpr float HIGH = 1.0f / 255.0f;
  constexpr auto LOW = static_cast<float>(1.0 / 255.0 - double{HIGH});
  return MultiplyAdd<N>(c, Floats<N>{} + HIGH, c * LOW);
#else
  return c / 255.0f;
#endif
}

// c * white + 0.5, for c at most 1, truncated as the scalar expression's two roundings give it.
// With FMA rounded once: the same, for white 32768 since the product is exact, for 255 as every
// float in 0..1 was tried; below 0 every form truncates to 0 or less.
template <int N>
[[gnu::always_inline]] inline Floats<N> Rounded(Floats<N> c, float white) {
#if defined(__FMA__)
  return MultiplyAdd<N>(c, Floats<N>{} + white, Floats<N>{} + 0.5f);
#else
  return c * white + 0.5f;
#endif
}

// An 8-bit pixel is one 32-bit word, alpha in the low byte.
template <>
struct PixelLanes<PF_Pixel> {
  static constexpr compositing::Loaded LOADED{.levels = true, .withinUnit = true};
  template <int N>
  [[gnu::always_inline]] static Px<N> load(const PF_Pixel* p) {
    Words<N> w;
    std::memcpy(&w, p, sizeof w);
#if defined(__AVX2__) && !defined(__AVX512F__)
    if constexpr (N == 8) return {byteOver255<1>(w), byteOver255<2>(w), byteOver255<3>(w), byteOver255<0>(w)};
#endif
    auto channel = [&](int k) __attribute__((always_inline)) {
      const Words<N> level = k == 3 ? w >> 24 : (w >> (8 * k)) & 0xFFu;  // the top byte needs no mask
      return LevelOver255<N>(__builtin_convertvector(reinterpret_cast<Ints<N>>(level), Floats<N>));
    };
    return {channel(1), channel(2), channel(3), channel(0)};
  }
  template <int N>
  [[gnu::always_inline]] static void store(PF_Pixel* p, const Px<N>& v, bool keepAlpha) {
    Words<N> old;
    std::memcpy(&old, p, sizeof old);
#if defined(__AVX2__) && !defined(__AVX512F__)
    if constexpr (N == 8) {
      // Saturation in the packs stands for the clamp at 0 (NaN converts to the most negative
      // integer): only the clamp at 1 is left to do.
      auto level = [](Floats<N> c) __attribute__((always_inline)) {
        const Floats<N> one = Floats<N>{} + 1.0f;
        return _mm256_cvttps_epi32(AsRegister<N>(Rounded<N>(Min<N>(c, one), 255.0f)));
      };
      const __m256i alpha = keepAlpha ? reinterpret_cast<__m256i>(old & 0xFFu) : level(v.a);
      const __m256i bytes =
          _mm256_packus_epi16(_mm256_packs_epi32(alpha, level(v.r)), _mm256_packs_epi32(level(v.g), level(v.b)));
      // Each 128-bit half holds four pixels' alphas, reds, greens, blues: put pixel by pixel.
      const __m256i pixels =
          _mm256_shuffle_epi8(bytes, _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12,
                                                      1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
      std::memcpy(p, &pixels, sizeof pixels);
      return;
    }
#endif
    auto level = [](Floats<N> c) __attribute__((always_inline)) {
      const Floats<N> zero{};
      return reinterpret_cast<Words<N>>(
          __builtin_convertvector(Rounded<N>(Min<N>(Max<N>(zero, c), zero + 1.0f), 255.0f), Ints<N>));
    };
    Words<N> w = (level(v.r) << 8) | (level(v.g) << 16) | (level(v.b) << 24);
    w |= keepAlpha ? old & 0xFFu : level(v.a);
    std::memcpy(p, &w, sizeof w);
  }

 private:
#if defined(__AVX2__) && !defined(__AVX512F__)
  // Byte K of each word, c, over 255, bit for bit as LevelOver255: c / 255 is x / (2^24 - 1) for
  // x = c * 0x10101, c in three bytes, which a float holds exactly. That quotient is above
  // x / 2^24 by between half a unit in its last place and one, so it rounds to the float after
  // x / 2^24: the bits of x as a float, 24 fewer in the exponent, plus one; zero stays zero.
  template <int K>
  [[gnu::always_inline]] static Floats<8> byteOver255(Words<8> w) {
    constexpr char Z = -1;  // a zero byte
    const __m256i threeTimes = _mm256_shuffle_epi8(
        reinterpret_cast<__m256i>(w),
        _mm256_setr_epi8(K, K, K, Z, K + 4, K + 4, K + 4, Z, K + 8, K + 8, K + 8, Z, K + 12, K + 12, K + 12, Z, K, K, K,
                         Z, K + 4, K + 4, K + 4, Z, K + 8, K + 8, K + 8, Z, K + 12, K + 12, K + 12, Z));
    const __m256i bits = _mm256_castps_si256(_mm256_cvtepi32_ps(threeTimes));
    constexpr int LESS = (24 << 23) - 1;
    return AsLanes(
        _mm256_castsi256_ps(_mm256_max_epi32(_mm256_sub_epi32(bits, _mm256_set1_epi32(LESS)), _mm256_setzero_si256())));
  }
#endif
};

// A 16-bit pixel is two words: alpha and red, then green and blue, each low half first. Lanes
// hold the pixels in the order the even and odd words of each group of four take.
template <>
struct PixelLanes<PF_Pixel16> {
  static constexpr compositing::Loaded LOADED{.levels = true, .withinUnit = false};  // up to 65535 / 32768
  template <int N>
  [[gnu::always_inline]] static Px<N> load(const PF_Pixel16* p) {
    const Halves<N> w = words<N>(p);
    const Words<N> ar = ShuffleIn<Shuffle::EVENS>(w.first, w.second);
    const Words<N> gb = ShuffleIn<Shuffle::ODDS>(w.first, w.second);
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
          __builtin_convertvector(Rounded<N>(Min<N>(Max<N>(zero, c), zero + 1.0f), 32768.0f), Ints<N>));
    };
    Words<N> alpha;
    if (keepAlpha) {
      const Halves<N> old = words<N>(p);
      alpha = ShuffleIn<Shuffle::EVENS>(old.first, old.second) & 0xFFFFu;
    } else {
      alpha = level(v.a);
    }
    const Words<N> ar = alpha | (level(v.r) << 16), gb = level(v.g) | (level(v.b) << 16);
    const Halves<N> w{ShuffleIn<Shuffle::ZIP_LOW>(ar, gb), ShuffleIn<Shuffle::ZIP_HIGH>(ar, gb)};
    std::memcpy(p, &w.first, sizeof w.first);
    std::memcpy(p + N / 2, &w.second, sizeof w.second);
  }

 private:
  template <int N>
  using Halves = std::pair<Words<N>, Words<N>>;
  template <int N>
  [[gnu::always_inline]] static Halves<N> words(const PF_Pixel16* p) {
    Halves<N> w;
    std::memcpy(&w.first, p, sizeof w.first);
    std::memcpy(&w.second, p + N / 2, sizeof w.second);
    return w;
  }
};

// Float channels are used as stored, but for non-finite values: read and written by finite(),
// so that no NaN or infinity spreads through a pixel or leaves a blend. Lanes hold the pixels
// in the order of Transpose.
template <>
struct PixelLanes<PF_PixelFloat> {
  static constexpr compositing::Loaded LOADED{};
  template <int N>
  [[gnu::always_inline]] static Px<N> load(const PF_PixelFloat* p) {
    auto pixels = [&](int k) __attribute__((always_inline)) {
      Floats<N> v;
      std::memcpy(&v, p + k * N / 4, sizeof v);
      return v;
    };
    const Quad<N> channels = Transpose<N>({pixels(0), pixels(1), pixels(2), pixels(3)});
    return {Finite<N>(channels[1]), Finite<N>(channels[2]), Finite<N>(channels[3]), Finite<N>(channels[0])};
  }
  template <int N>
  [[gnu::always_inline]] static void store(PF_PixelFloat* p, const Px<N>& v, bool keepAlpha) {
    const Floats<N> alpha = keepAlpha ? load<N>(p).a : Finite<N>(v.a);
    const Quad<N> pixels = Transpose<N>({alpha, Finite<N>(v.r), Finite<N>(v.g), Finite<N>(v.b)});
    std::memcpy(p, &pixels[0], sizeof pixels[0]);
    std::memcpy(p + N / 4, &pixels[1], sizeof pixels[1]);
    std::memcpy(p + N / 2, &pixels[2], sizeof pixels[2]);
    std::memcpy(p + 3 * N / 4, &pixels[3], sizeof pixels[3]);
  }
};

}  // namespace simhost::lanes
