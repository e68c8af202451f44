// One function per transfer mode: straight-alpha source s over destination d at an opacity.
// docs/transfer-modes.md gives each formula; cb and cs are destination and source colours.
#pragma once

#include "Compositing.h"

namespace simhost::modes {

using namespace compositing;
using lanes::max;
using lanes::min;
using lanes::select;
using lanes::unit;

template <int N>
using F = lanes::Floats<N>;

// Channel blends B(cb, cs).
struct Multiply {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    return cb * cs;
  }
};
struct Screen {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    return cb + cs - cb * cs;
  }
};
struct HardLight {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    return select<N>(cs <= 0.5f, Multiply::blend<N>(cb, 2.0f * cs), Screen::blend<N>(cb, 2.0f * cs - 1.0f));
  }
};
struct ColorDodge {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    const F<N> zero{}, one = zero + 1.0f;
    return select<N>(cb <= 0.0f, zero, select<N>(cs >= 1.0f, one, min<N>(one, cb / (1.0f - cs))));
  }
};
struct ColorBurn {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    const F<N> zero{}, one = zero + 1.0f;
    return select<N>(cb >= 1.0f, one, select<N>(cs <= 0.0f, zero, 1.0f - min<N>(one, (1.0f - cb) / cs)));
  }
};
struct SoftLight {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    const F<N> darker = cb - (1.0f - 2.0f * cs) * cb * (1.0f - cb);
    const F<N> d = select<N>(cb <= 0.25f, ((16.0f * cb - 12.0f) * cb + 4.0f) * cb, lanes::sqrt<N>(cb));
    return select<N>(cs <= 0.5f, darker, cb + (2.0f * cs - 1.0f) * (d - cb));
  }
};
struct VividLight {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    return select<N>(cs <= 0.5f, ColorBurn::blend<N>(cb, 2.0f * cs), ColorDodge::blend<N>(cb, 2.0f * (cs - 0.5f)));
  }
};
struct Difference {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    return lanes::abs<N>(cb - cs);
  }
};
struct Normal {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> /*cb*/, F<N> cs) {
    return cs;
  }
};
struct Add {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    return cb + cs;
  }
};
struct Overlay {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    return HardLight::blend<N>(cs, cb);
  }
};
struct Darken {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    return min<N>(cb, cs);
  }
};
struct Lighten {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    return max<N>(cb, cs);
  }
};
struct Exclusion {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    return cb + cs - 2.0f * cb * cs;
  }
};
struct LinearDodge {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    return min<N>(F<N>{} + 1.0f, cb + cs);
  }
};
struct LinearBurn {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    return max<N>(F<N>{}, cb + cs - 1.0f);
  }
};
struct LinearLight {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    return unit<N>(cb + 2.0f * cs - 1.0f);
  }
};
struct PinLight {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    return select<N>(cs <= 0.5f, min<N>(cb, 2.0f * cs), max<N>(cb, 2.0f * cs - 1.0f));
  }
};
struct HardMix {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    const F<N> zero{};
    return select<N>(cb + cs >= 1.0f, zero + 1.0f, zero);
  }
};

// Whole-pixel modes: Mode::apply<N>(source, destination, opacity).
template <class B>
struct Separable {
  template <int N>
  [[gnu::always_inline]] static Px<N> apply(const Px<N>& s, const Px<N>& d, float o) {
    return sourceOver<N>(
        s, d, o, [](const Rgb<N>& cb, const Rgb<N>& cs) __attribute__((always_inline)) {
          return eachChannel<N>(
              cb, cs, [](F<N> b, F<N> c) __attribute__((always_inline)) { return B::template blend<N>(b, c); });
        });
  }
};

template <class B>
struct Classic {
  template <int N>
  [[gnu::always_inline]] static Px<N> apply(const Px<N>& s, const Px<N>& d, float o) {
    return classicOver<N>(
        s, d, o, [](const Rgb<N>& cb, const Rgb<N>& cs) __attribute__((always_inline)) {
          return eachChannel<N>(
              cb, cs, [](F<N> b, F<N> c) __attribute__((always_inline)) { return B::template blend<N>(b, c); });
        });
  }
};

template <class B>
struct NonSeparable {
  template <int N>
  [[gnu::always_inline]] static Px<N> apply(const Px<N>& s, const Px<N>& d, float o) {
    return sourceOver<N>(
        s, d, o,
        [](const Rgb<N>& cb, const Rgb<N>& cs) __attribute__((always_inline)) { return B::template blend<N>(cb, cs); });
  }
};

struct Hue {
  template <int N>
  [[gnu::always_inline]] static Rgb<N> blend(const Rgb<N>& cb, const Rgb<N>& cs) {
    return setLum<N>(setSat<N>(cs, sat(cb)), lum(cb));
  }
};
struct Saturation {
  template <int N>
  [[gnu::always_inline]] static Rgb<N> blend(const Rgb<N>& cb, const Rgb<N>& cs) {
    return setLum<N>(setSat<N>(cb, sat(cs)), lum(cb));
  }
};
struct Color {
  template <int N>
  [[gnu::always_inline]] static Rgb<N> blend(const Rgb<N>& cb, const Rgb<N>& cs) {
    return setLum<N>(cs, lum(cb));
  }
};
struct Luminosity {
  template <int N>
  [[gnu::always_inline]] static Rgb<N> blend(const Rgb<N>& cb, const Rgb<N>& cs) {
    return setLum<N>(cb, lum(cs));
  }
};

struct Copy {
  template <int N>
  [[gnu::always_inline]] static Px<N> apply(const Px<N>& s, const Px<N>& d, float o) {
    if (o == 0.0f) return d;
    if (o == 1.0f) return s;  // exact replacement, colour under zero alpha included
    const F<N> as = unit<N>(s.a) * o;
    const F<N> ab = unit<N>(d.a) * (1.0f - o);
    const F<N> ao = as + ab;
    auto channel = [&](F<N> cs, F<N> cb) __attribute__((always_inline)) {
      return select<N>(ao > 0.0f, (as * cs + ab * cb) / ao, cb + o * (cs - cb));
    };
    return {channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b), ao};
  }
};

struct Behind {
  template <int N>
  [[gnu::always_inline]] static Px<N> apply(const Px<N>& s, const Px<N>& d, float o) {
    const F<N> a = unit<N>(s.a) * o;
    const F<N> ab = unit<N>(d.a);
    const F<N> ao = ab + a * (1.0f - ab);
    auto channel = [&](F<N> cs, F<N> cb) __attribute__((always_inline)) {
      return (ab * cb + a * (1.0f - ab) * cs) / ao;
    };
    return selectPx<N>(a == 0.0f, d, {channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b), ao});
  }
};

// Matte modes keep the destination colour and scale its alpha by a factor that opacity
// fades towards 1: factor = 1 - o (1 - m) for stencils, 1 - o m for silhouettes.
template <int N>
[[gnu::always_inline]] inline F<N> lumaMatte(const Px<N>& s) {
  return unit<N>(unit<N>(s.a) * lum(rgbOf(s)));
}

struct AlphaMatte {
  template <int N>
  [[gnu::always_inline]] static F<N> of(const Px<N>& s) {
    return unit<N>(s.a);
  }
};
struct LumaMatte {
  template <int N>
  [[gnu::always_inline]] static F<N> of(const Px<N>& s) {
    return lumaMatte<N>(s);
  }
};

template <class Matte, bool kStencil>
struct MatteMode {
  template <int N>
  [[gnu::always_inline]] static Px<N> apply(const Px<N>& s, const Px<N>& d, float o) {
    if (o == 0.0f) return d;
    const F<N> m = Matte::template of<N>(s);
    const F<N> factor = kStencil ? 1.0f - o * (1.0f - m) : 1.0f - o * m;
    return {d.r, d.g, d.b, unit<N>(d.a) * factor};
  }
};

struct LuminescentPremul {
  template <int N>
  [[gnu::always_inline]] static Px<N> apply(const Px<N>& s, const Px<N>& d, float o) {
    const F<N> a = unit<N>(s.a) * o;
    return selectPx<N>(a == 0.0f, d, addPremultiplied<N>(s, d, a, a + unit<N>(d.a) * (1.0f - a)));
  }
};

struct AlphaAdd {
  template <int N>
  [[gnu::always_inline]] static Px<N> apply(const Px<N>& s, const Px<N>& d, float o) {
    const F<N> a = unit<N>(s.a) * o;
    const F<N> sum = unit<N>(d.a) + a;
    Px<N> out = addPremultiplied<N>(s, d, a, sum);
    out.a = min<N>(F<N>{} + 1.0f, sum);
    return selectPx<N>(a == 0.0f, d, out);
  }
};

}  // namespace simhost::modes
