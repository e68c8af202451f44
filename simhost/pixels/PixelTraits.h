// What each host pixel type means: its depth, channel range and conversion to and from Rgba.
#pragma once

#include <algorithm>
#include <array>
#include <stdexcept>

#include "HostRecords.h"
#include "Image.h"

namespace simhost {

template <class Pixel>
struct PixelTraits;

template <>
struct PixelTraits<PF_Pixel> {
  using Channel = A_u_char;
  static constexpr Depth DEPTH = Depth::U8;
  static constexpr float WHITE = 255.0f;
};

template <>
struct PixelTraits<PF_Pixel16> {
  using Channel = A_u_short;
  static constexpr Depth DEPTH = Depth::U16;
  static constexpr float WHITE = 32768.0f;
};

template <>
struct PixelTraits<PF_PixelFloat> {
  using Channel = float;
  static constexpr Depth DEPTH = Depth::F32;
  static constexpr float WHITE = 1.0f;
};

template <class Channel>
constexpr float ChannelToFloat(Channel c, float white) {
  return static_cast<float>(c) / white;
}
constexpr float ChannelToFloat(float c, float /*white*/) { return c; }

// ChannelToFloat's quotients, looked up: a division per channel cost 8-bit more than most
// blends. 16-bit divides by a power of two, which compiles to a product.
inline constexpr auto U8_TO_FLOAT = [] {
  std::array<float, 256> levels{};
  for (int c = 0; c < 256; ++c) levels.at(c) = ChannelToFloat(c, PixelTraits<PF_Pixel>::WHITE);
  return levels;
}();
constexpr float ChannelToFloat(A_u_char c, float /*white*/) {
  return U8_TO_FLOAT[c];  // NOLINT(cppcoreguidelines-pro-bounds-constant-array-index): 8 bits index 256 entries
}

// Rounds to nearest; NaN and negatives become 0 so the cast is always defined. Clamped, not
// branched, to keep mispredictions out of pixel loops; 1 * white + 0.5 truncates to white.
template <class Channel>
constexpr Channel ChannelFromFloat(float v, float white) {
  // NOLINTNEXTLINE(bugprone-incorrect-roundings): never negative here; lround is not constexpr
  return static_cast<Channel>(std::min(std::max(0.0f, v), 1.0f) * white + 0.5f);
}
template <>
constexpr float ChannelFromFloat<float>(float v, float /*white*/) {
  return v;
}

template <class Pixel>
constexpr Rgba ToRgba(const Pixel& p) {
  constexpr float WHITE = PixelTraits<Pixel>::WHITE;
  return {ChannelToFloat(p.red, WHITE), ChannelToFloat(p.green, WHITE), ChannelToFloat(p.blue, WHITE),
          ChannelToFloat(p.alpha, WHITE)};
}

template <class Pixel>
constexpr Pixel FromRgba(const Rgba& c) {
  using Channel = typename PixelTraits<Pixel>::Channel;
  constexpr float WHITE = PixelTraits<Pixel>::WHITE;
  return {ChannelFromFloat<Channel>(c.a, WHITE), ChannelFromFloat<Channel>(c.r, WHITE),
          ChannelFromFloat<Channel>(c.g, WHITE), ChannelFromFloat<Channel>(c.b, WHITE)};
}

template <class Pixel>
struct PixelTag {
  using Type = Pixel;
};

// The one switch from a depth to the template kernel for its pixel type.
template <class Fn>
decltype(auto) WithPixelType(Depth depth, Fn&& fn) {
  switch (depth) {
    case Depth::U8:
      return fn(PixelTag<PF_Pixel>{});
    case Depth::U16:
      return fn(PixelTag<PF_Pixel16>{});
    case Depth::F32:
      return fn(PixelTag<PF_PixelFloat>{});
  }
  throw std::logic_error("WithPixelType: not a depth");
}

}  // namespace simhost
