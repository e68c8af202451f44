// One function per transfer mode: straight-alpha source s over destination d at an opacity.
// docs/transfer-modes.md gives each formula; cb and cs are destination and source colours.
#pragma once

#include <cmath>

#include "Compositing.h"

namespace simhost::modes {

using namespace compositing;

// Channel blends B(cb, cs).
inline float multiplyB(float cb, float cs) { return cb * cs; }
inline float screenB(float cb, float cs) { return cb + cs - cb * cs; }
inline float hardLightB(float cb, float cs) {
  return cs <= 0.5f ? multiplyB(cb, 2.0f * cs) : screenB(cb, 2.0f * cs - 1.0f);
}
inline float colorDodgeB(float cb, float cs) {
  if (cb <= 0.0f) return 0.0f;
  if (cs >= 1.0f) return 1.0f;
  return std::min(1.0f, cb / (1.0f - cs));
}
inline float colorBurnB(float cb, float cs) {
  if (cb >= 1.0f) return 1.0f;
  if (cs <= 0.0f) return 0.0f;
  return 1.0f - std::min(1.0f, (1.0f - cb) / cs);
}
inline float softLightB(float cb, float cs) {
  if (cs <= 0.5f) return cb - (1.0f - 2.0f * cs) * cb * (1.0f - cb);
  const float d = cb <= 0.25f ? ((16.0f * cb - 12.0f) * cb + 4.0f) * cb : std::sqrt(cb);
  return cb + (2.0f * cs - 1.0f) * (d - cb);
}
inline float vividLightB(float cb, float cs) {
  return cs <= 0.5f ? colorBurnB(cb, 2.0f * cs) : colorDodgeB(cb, 2.0f * (cs - 0.5f));
}
inline float differenceB(float cb, float cs) { return std::abs(cb - cs); }

template <float (*B)(float, float)>
Rgba separable(const Rgba& s, const Rgba& d, float o) {
  return sourceOver(s, d, o, [](const Rgb& cb, const Rgb& cs) { return eachChannel(cb, cs, B); });
}

template <float (*B)(float, float)>
Rgba classic(const Rgba& s, const Rgba& d, float o) {
  return classicOver(s, d, o, [](const Rgb& cb, const Rgb& cs) { return eachChannel(cb, cs, B); });
}

template <Rgb (*B)(const Rgb&, const Rgb&)>
Rgba nonSeparable(const Rgba& s, const Rgba& d, float o) {
  return sourceOver(s, d, o, B);
}

inline Rgba copy(const Rgba& s, const Rgba& d, float o) {
  if (o == 0.0f) return d;
  if (o == 1.0f) return s;  // exact replacement, colour under zero alpha included
  const float as = unit(s.a) * o;
  const float ab = unit(d.a) * (1.0f - o);
  const float ao = as + ab;
  auto channel = [&](float cs, float cb) { return ao > 0.0f ? (as * cs + ab * cb) / ao : cb + o * (cs - cb); };
  return {channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b), ao};
}

inline Rgba behind(const Rgba& s, const Rgba& d, float o) {
  const float a = unit(s.a) * o;
  if (a == 0.0f) return d;
  const float ab = unit(d.a);
  const float ao = ab + a * (1.0f - ab);
  auto channel = [&](float cs, float cb) { return (ab * cb + a * (1.0f - ab) * cs) / ao; };
  return {channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b), ao};
}

inline float normalB(float, float cs) { return cs; }
inline float addB(float cb, float cs) { return cb + cs; }
inline float overlayB(float cb, float cs) { return hardLightB(cs, cb); }
inline float darkenB(float cb, float cs) { return std::min(cb, cs); }
inline float lightenB(float cb, float cs) { return std::max(cb, cs); }
inline float exclusionB(float cb, float cs) { return cb + cs - 2.0f * cb * cs; }
inline float linearDodgeB(float cb, float cs) { return std::min(1.0f, cb + cs); }
inline float linearBurnB(float cb, float cs) { return std::max(0.0f, cb + cs - 1.0f); }
inline float linearLightB(float cb, float cs) { return unit(cb + 2.0f * cs - 1.0f); }
inline float pinLightB(float cb, float cs) {
  return cs <= 0.5f ? std::min(cb, 2.0f * cs) : std::max(cb, 2.0f * cs - 1.0f);
}
inline float hardMixB(float cb, float cs) { return cb + cs >= 1.0f ? 1.0f : 0.0f; }

inline Rgb hueB(const Rgb& cb, const Rgb& cs) { return setLum(setSat(cs, sat(cb)), lum(cb)); }
inline Rgb saturationB(const Rgb& cb, const Rgb& cs) { return setLum(setSat(cb, sat(cs)), lum(cb)); }
inline Rgb colorB(const Rgb& cb, const Rgb& cs) { return setLum(cs, lum(cb)); }
inline Rgb luminosityB(const Rgb& cb, const Rgb& cs) { return setLum(cb, lum(cs)); }

// Matte modes keep the destination colour and scale its alpha by a factor that opacity
// fades towards 1.
inline Rgba scaleAlpha(const Rgba& d, float factor) { return {d.r, d.g, d.b, unit(d.a) * factor}; }
inline float lumaMatte(const Rgba& s) { return unit(unit(s.a) * lum(rgbOf(s))); }

inline Rgba stencilAlpha(const Rgba& s, const Rgba& d, float o) {
  if (o == 0.0f) return d;
  return scaleAlpha(d, 1.0f - o * (1.0f - unit(s.a)));
}
inline Rgba stencilLuma(const Rgba& s, const Rgba& d, float o) {
  if (o == 0.0f) return d;
  return scaleAlpha(d, 1.0f - o * (1.0f - lumaMatte(s)));
}
inline Rgba silhouetteAlpha(const Rgba& s, const Rgba& d, float o) {
  if (o == 0.0f) return d;
  return scaleAlpha(d, 1.0f - o * unit(s.a));
}
inline Rgba silhouetteLuma(const Rgba& s, const Rgba& d, float o) {
  if (o == 0.0f) return d;
  return scaleAlpha(d, 1.0f - o * lumaMatte(s));
}

inline Rgba luminescentPremul(const Rgba& s, const Rgba& d, float o) {
  const float a = unit(s.a) * o;
  if (a == 0.0f) return d;
  return addPremultiplied(s, d, a, a + unit(d.a) * (1.0f - a));
}

inline Rgba alphaAdd(const Rgba& s, const Rgba& d, float o) {
  const float a = unit(s.a) * o;
  if (a == 0.0f) return d;
  const float sum = unit(d.a) + a;
  Rgba out = addPremultiplied(s, d, a, sum);
  out.a = std::min(1.0f, sum);
  return out;
}

}  // namespace simhost::modes
