// One function per transfer mode: straight-alpha source s over destination d at an opacity.
// docs/transfer-modes.md gives each formula; cb and cs are destination and source colours.
#pragma once

#include "Compositing.h"

namespace simhost::modes {

using namespace compositing;
using lanes::Max;
using lanes::Min;
using lanes::Select;
using lanes::Unit;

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
    return Select<N>(cs <= 0.5f, Multiply::blend<N>(cb, 2.0f * cs), Screen::blend<N>(cb, 2.0f * cs - 1.0f));
  }
};
// Dodge and burn each divide once; withQuotient finishes either from its quotient q.
struct ColorDodge {
  template <int N>
  [[gnu::always_inline]] static F<N> withQuotient(F<N> cb, F<N> cs, F<N> q) {
    const F<N> zero{}, one = zero + 1.0f;
    return Select<N>(cb <= 0.0f, zero, Select<N>(cs >= 1.0f, one, Min<N>(one, q)));
  }
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    return withQuotient<N>(cb, cs, cb / (1.0f - cs));
  }
};
struct ColorBurn {
  template <int N>
  [[gnu::always_inline]] static F<N> withQuotient(F<N> cb, F<N> cs, F<N> q) {
    const F<N> zero{}, one = zero + 1.0f;
    return Select<N>(cb >= 1.0f, one, Select<N>(cs <= 0.0f, zero, 1.0f - Min<N>(one, q)));
  }
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    return withQuotient<N>(cb, cs, (1.0f - cb) / cs);
  }
};
struct SoftLight {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    const F<N> darker = cb - (1.0f - 2.0f * cs) * cb * (1.0f - cb);
    const F<N> d = Select<N>(cb <= 0.25f, ((16.0f * cb - 12.0f) * cb + 4.0f) * cb, lanes::Sqrt<N>(cb));
    return Select<N>(cs <= 0.5f, darker, cb + (2.0f * cs - 1.0f) * (d - cb));
  }
};
// Burn below one half, dodge above, each at twice the distance: one division, of the chosen
// side's operands, gives that side the quotient it would compute.
struct VividLight {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    const lanes::Ints<N> burn = cs <= 0.5f;
    const F<N> t = 2.0f * cs, u = 2.0f * (cs - 0.5f);
    const F<N> q = Select<N>(burn, 1.0f - cb, cb) / Select<N>(burn, t, 1.0f - u);
    return Select<N>(burn, ColorBurn::withQuotient<N>(cb, t, q), ColorDodge::withQuotient<N>(cb, u, q));
  }
};
struct Difference {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    return lanes::Abs<N>(cb - cs);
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
    return Min<N>(cb, cs);
  }
};
struct Lighten {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    return Max<N>(cb, cs);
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
    return Min<N>(F<N>{} + 1.0f, cb + cs);
  }
};
struct LinearBurn {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    return Max<N>(F<N>{}, cb + cs - 1.0f);
  }
};
struct LinearLight {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    return Unit<N>(cb + 2.0f * cs - 1.0f);
  }
};
struct PinLight {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    return Select<N>(cs <= 0.5f, Min<N>(cb, 2.0f * cs), Max<N>(cb, 2.0f * cs - 1.0f));
  }
};
struct HardMix {
  template <int N>
  [[gnu::always_inline]] static F<N> blend(F<N> cb, F<N> cs) {
    const F<N> zero{};
    return Select<N>(cb + cs >= 1.0f, zero + 1.0f, zero);
  }
};

// Whole-pixel modes: Mode::apply<N, IN>(source, destination, opacity), of channels loaded as IN
// says.
template <class B>
struct Separable {
  template <int N, Loaded IN>
  [[gnu::always_inline]] static Px<N> apply(const Px<N>& s, const Px<N>& d, float o) {
    return SourceOver<N, IN>(
        s, d, o, [](const Rgb<N>& cb, const Rgb<N>& cs) __attribute__((always_inline)) {
          return EachChannel<N>(
              cb, cs, [](F<N> b, F<N> c) __attribute__((always_inline)) { return B::template blend<N>(b, c); });
        });
  }
};

template <class B>
struct Classic {
  template <int N, Loaded IN>
  [[gnu::always_inline]] static Px<N> apply(const Px<N>& s, const Px<N>& d, float o) {
    return ClassicOver<N, IN>(
        s, d, o, [](const Rgb<N>& cb, const Rgb<N>& cs) __attribute__((always_inline)) {
          return EachChannel<N>(
              cb, cs, [](F<N> b, F<N> c) __attribute__((always_inline)) { return B::template blend<N>(b, c); });
        });
  }
};

template <class B>
struct NonSeparable {
  template <int N, Loaded IN>
  [[gnu::always_inline]] static Px<N> apply(const Px<N>& s, const Px<N>& d, float o) {
    return SourceOver<N, IN>(
        s, d, o, [](const Rgb<N>& cb, const Rgb<N>& cs) __attribute__((always_inline)) {
          return B::template blend<N, IN>(cb, cs);
        });
  }
};

struct Hue {
  template <int N, Loaded IN>
  [[gnu::always_inline]] static Rgb<N> blend(const Rgb<N>& cb, const Rgb<N>& cs) {
    return SetLum<N>(SetSat<N, IN>(cs, Sat(cb)), Lum(cb));
  }
};
struct Saturation {
  template <int N, Loaded IN>
  [[gnu::always_inline]] static Rgb<N> blend(const Rgb<N>& cb, const Rgb<N>& cs) {
    return SetLum<N>(SetSat<N, IN>(cb, Sat(cs)), Lum(cb));
  }
};
struct Color {
  template <int N, Loaded IN>
  [[gnu::always_inline]] static Rgb<N> blend(const Rgb<N>& cb, const Rgb<N>& cs) {
    return SetLum<N>(cs, Lum(cb));
  }
};
struct Luminosity {
  template <int N, Loaded IN>
  [[gnu::always_inline]] static Rgb<N> blend(const Rgb<N>& cb, const Rgb<N>& cs) {
    return SetLum<N>(cb, Lum(cs));
  }
};

struct Copy {
  template <int N, Loaded IN>
  [[gnu::always_inline]] static Px<N> apply(const Px<N>& s, const Px<N>& d, float o) {
    if (o == 0.0f) return d;
    if (o == 1.0f) return s;  // exact replacement, colour under zero alpha included
    const F<N> as = UnitOfLoaded<IN, N>(s.a) * o;
    const F<N> ab = UnitOfLoaded<IN, N>(d.a) * (1.0f - o);
    const F<N> ao = as + ab;
    auto channel = [&](F<N> cs, F<N> cb) __attribute__((always_inline)) {
      return Select<N>(ao > 0.0f, (as * cs + ab * cb) / ao, cb + o * (cs - cb));
    };
    return {channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b), ao};
  }
};

struct Behind {
  template <int N, Loaded IN>
  [[gnu::always_inline]] static Px<N> apply(const Px<N>& s, const Px<N>& d, float o) {
    const F<N> a = UnitOfLoaded<IN, N>(s.a) * o;
    const F<N> ab = UnitOfLoaded<IN, N>(d.a);
    const F<N> ao = ab + a * (1.0f - ab);
    auto channel = [&](F<N> cs, F<N> cb) __attribute__((always_inline)) {
      return (ab * cb + a * (1.0f - ab) * cs) / ao;
    };
    return DestinationWhere<IN, N>(a == 0.0f, d, {channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b), ao});
  }
};

// Matte modes keep the destination colour and scale its alpha by a factor that opacity
// fades towards 1: factor = 1 - o (1 - m) for stencils, 1 - o m for silhouettes.
template <int N, Loaded IN>
[[gnu::always_inline]] inline F<N> LumaTimesAlpha(const Px<N>& s) {
  return Unit<N>(UnitOfLoaded<IN, N>(s.a) * Lum(RgbOf(s)));
}

struct AlphaMatte {
  template <int N, Loaded IN>
  [[gnu::always_inline]] static F<N> of(const Px<N>& s) {
    return UnitOfLoaded<IN, N>(s.a);
  }
};
struct LumaMatte {
  template <int N, Loaded IN>
  [[gnu::always_inline]] static F<N> of(const Px<N>& s) {
    return LumaTimesAlpha<N, IN>(s);
  }
};

template <class Matte, bool kStencil>
struct MatteMode {
  template <int N, Loaded IN>
  [[gnu::always_inline]] static Px<N> apply(const Px<N>& s, const Px<N>& d, float o) {
    if (o == 0.0f) return d;
    const F<N> m = Matte::template of<N, IN>(s);
    const F<N> factor = kStencil ? 1.0f - o * (1.0f - m) : 1.0f - o * m;
    return {d.r, d.g, d.b, UnitOfLoaded<IN, N>(d.a) * factor};
  }
};

struct LuminescentPremul {
  template <int N, Loaded IN>
  [[gnu::always_inline]] static Px<N> apply(const Px<N>& s, const Px<N>& d, float o) {
    const F<N> a = UnitOfLoaded<IN, N>(s.a) * o;
    return DestinationWhere<IN, N>(a == 0.0f, d,
                                   AddPremultiplied<N, IN>(s, d, a, a + UnitOfLoaded<IN, N>(d.a) * (1.0f - a)));
  }
};

struct AlphaAdd {
  template <int N, Loaded IN>
  [[gnu::always_inline]] static Px<N> apply(const Px<N>& s, const Px<N>& d, float o) {
    const F<N> a = UnitOfLoaded<IN, N>(s.a) * o;
    const F<N> sum = UnitOfLoaded<IN, N>(d.a) + a;
    Px<N> out = AddPremultiplied<N, IN>(s, d, a, sum);
    out.a = Min<N>(F<N>{} + 1.0f, sum);
    return DestinationWhere<IN, N>(a == 0.0f, d, out);
  }
};

}  // namespace simhost::modes
