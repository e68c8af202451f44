// The compositing equations of docs/transfer-modes.md, on straight-alpha float colours.
#pragma once

#include <algorithm>

#include "Image.h"

namespace simhost::compositing {

struct Rgb {
  float r, g, b;
};

inline Rgb rgbOf(const Rgba& c) { return {c.r, c.g, c.b}; }
inline float unit(float v) { return std::clamp(v, 0.0f, 1.0f); }

template <class ChannelBlend>
Rgb eachChannel(const Rgb& cb, const Rgb& cs, ChannelBlend blend) {
  return {blend(cb.r, cs.r), blend(cb.g, cs.g), blend(cb.b, cs.b)};
}

// W3C source-over with blending, a = source alpha x opacity:
//   ao = a + ab(1 - a);  co = [a(1 - ab) cs + a ab B(cb, cs) + (1 - a) ab cb] / ao
template <class Blend>
Rgba sourceOver(const Rgba& s, const Rgba& d, float opacity, Blend blend) {
  const float a = unit(s.a) * opacity;
  if (a == 0.0f) return d;
  const float ab = unit(d.a);
  const float ao = a + ab * (1.0f - a);
  const Rgb mixed = blend(rgbOf(d), rgbOf(s));
  auto channel = [&](float cs, float cb, float bl) {
    return (a * (1.0f - ab) * cs + a * ab * bl + (1.0f - a) * ab * cb) / ao;
  };
  return {channel(s.r, d.r, mixed.r), channel(s.g, d.g, mixed.g), channel(s.b, d.b, mixed.b), ao};
}

// Classic variants treat the destination as opaque when mixing colour:
//   ao = a + ab(1 - a);  co = cb + a (B(cb, cs) - cb)
template <class Blend>
Rgba classicOver(const Rgba& s, const Rgba& d, float opacity, Blend blend) {
  const float a = unit(s.a) * opacity;
  if (a == 0.0f) return d;
  const float ab = unit(d.a);
  const Rgb mixed = blend(rgbOf(d), rgbOf(s));
  auto channel = [&](float cb, float bl) { return cb + a * (bl - cb); };
  return {channel(d.r, mixed.r), channel(d.g, mixed.g), channel(d.b, mixed.b), a + ab * (1.0f - a)};
}

// Premultiplied colours added, alpha by source-over, so light is never hidden:
//   ao = a + ab(1 - a);  co = (ab cb + a cs) / ao
inline Rgba addPremultiplied(const Rgba& s, const Rgba& d, float a, float ao) {
  const float ab = unit(d.a);
  auto channel = [&](float cs, float cb) { return (ab * cb + a * cs) / ao; };
  return {channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b), ao};
}

// Non-separable helpers, as W3C defines them.
inline float lum(const Rgb& c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

inline Rgb clipColor(const Rgb& c) {
  const float l = lum(c);
  const float n = std::min({c.r, c.g, c.b});
  const float x = std::max({c.r, c.g, c.b});
  Rgb out = c;
  auto scale = [&](float k) { out = {l + (out.r - l) * k, l + (out.g - l) * k, l + (out.b - l) * k}; };
  // The guards against l == n and l == x keep grey colours free of 0/0.
  if (n < 0.0f && l > n) scale(l / (l - n));
  if (x > 1.0f && x > l) scale((1.0f - l) / (x - l));
  return out;
}

inline Rgb setLum(const Rgb& c, float l) {
  const float d = l - lum(c);
  return clipColor({c.r + d, c.g + d, c.b + d});
}

inline float sat(const Rgb& c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }

inline Rgb setSat(Rgb c, float s) {
  float* ch[3] = {&c.r, &c.g, &c.b};
  std::sort(ch, ch + 3, [](const float* x, const float* y) { return *x < *y; });
  float& cmin = *ch[0];
  float& cmid = *ch[1];
  float& cmax = *ch[2];
  if (cmax > cmin) {
    cmid = (cmid - cmin) * s / (cmax - cmin);
    cmax = s;
  } else {
    cmid = cmax = 0.0f;
  }
  cmin = 0.0f;
  return c;
}

}  // namespace simhost::compositing
