// The compositing equations of docs/transfer-modes.md, on straight-alpha pixels held one per
// vector lane. Each is written as the scalar formula, branches made selects, so that every
// lane computes the same operations in the same order as one pixel would.
#pragma once

#include "Lanes.h"

namespace simhost::compositing {

template <int N>
using F = lanes::Floats<N>;

template <int N>
struct Rgb {
  F<N> r, g, b;
};

template <int N>
struct Px {
  F<N> r, g, b, a;
};

template <int N>
[[gnu::always_inline]] inline Rgb<N> RgbOf(const Px<N>& c) {
  return {c.r, c.g, c.b};
}
template <int N>
[[gnu::always_inline]] inline Px<N> SelectPx(lanes::Ints<N> mask, const Px<N>& yes, const Px<N>& no) {
  using lanes::Select;
  return {Select<N>(mask, yes.r, no.r), Select<N>(mask, yes.g, no.g), Select<N>(mask, yes.b, no.b),
          Select<N>(mask, yes.a, no.a)};
}

// What the channels a pixel type loads into lanes can hold, for the steps that change nothing
// there and can be left out: float channels are any finite float; integer levels are never
// negative, NaN or -0, and 8-bit levels (over 255) lie within 0..1.
struct Loaded {
  bool levels = false;
  bool withinUnit = false;
};

// Unit of a channel as loaded.
template <Loaded IN, int N>
[[gnu::always_inline]] inline F<N> UnitOfLoaded(F<N> v) {
  if constexpr (IN.withinUnit) {
    return v;
  } else {
    return lanes::Unit<N>(v);
  }
}

// out, but d where mask is set (where the source's alpha times opacity is 0). There each mode's
// alpha is Unit(d.a) exactly, plus 0 or times 1, and so is d.a for channels within 0..1: only
// colours need choosing.
template <Loaded IN, int N>
[[gnu::always_inline]] inline Px<N> DestinationWhere(lanes::Ints<N> mask, const Px<N>& d, const Px<N>& out) {
  using lanes::Select;
  if constexpr (IN.withinUnit) {
    return {Select<N>(mask, d.r, out.r), Select<N>(mask, d.g, out.g), Select<N>(mask, d.b, out.b), out.a};
  } else {
    return SelectPx<N>(mask, d, out);
  }
}

template <int N, class ChannelBlend>
[[gnu::always_inline]] inline Rgb<N> EachChannel(const Rgb<N>& cb, const Rgb<N>& cs, ChannelBlend blend) {
  return {blend(cb.r, cs.r), blend(cb.g, cs.g), blend(cb.b, cs.b)};
}

// W3C source-over with blending, a = source alpha x opacity:
//   ao = a + ab(1 - a);  co = [a(1 - ab) cs + a ab B(cb, cs) + (1 - a) ab cb] / ao
// Where a = 0 the destination stays as it was.
template <int N, Loaded IN, class Blend>
[[gnu::always_inline]] inline Px<N> SourceOver(const Px<N>& s, const Px<N>& d, float opacity, Blend blend) {
  const F<N> a = UnitOfLoaded<IN, N>(s.a) * opacity;
  const F<N> ab = UnitOfLoaded<IN, N>(d.a);
  const F<N> ao = a + ab * (1.0f - a);
  const Rgb<N> mixed = blend(RgbOf(d), RgbOf(s));
  auto channel = [&](F<N> cs, F<N> cb, F<N> bl) __attribute__((always_inline)) {
    return (a * (1.0f - ab) * cs + a * ab * bl + (1.0f - a) * ab * cb) / ao;
  };
  const Px<N> out{channel(s.r, d.r, mixed.r), channel(s.g, d.g, mixed.g), channel(s.b, d.b, mixed.b), ao};
  return DestinationWhere<IN, N>(a == 0.0f, d, out);
}

// Classic variants treat the destination as opaque when mixing colour:
//   ao = a + ab(1 - a);  co = cb + a (B(cb, cs) - cb)
template <int N, Loaded IN, class Blend>
[[gnu::always_inline]] inline Px<N> ClassicOver(const Px<N>& s, const Px<N>& d, float opacity, Blend blend) {
  const F<N> a = UnitOfLoaded<IN, N>(s.a) * opacity;
  const F<N> ab = UnitOfLoaded<IN, N>(d.a);
  const Rgb<N> mixed = blend(RgbOf(d), RgbOf(s));
  auto channel = [&](F<N> cb, F<N> bl) __attribute__((always_inline)) { return cb + a * (bl - cb); };
  const Px<N> out{channel(d.r, mixed.r), channel(d.g, mixed.g), channel(d.b, mixed.b), a + ab * (1.0f - a)};
  return DestinationWhere<IN, N>(a == 0.0f, d, out);
}

// Premultiplied colours added, alpha by source-over, so light is never hidden:
//   ao = a + ab(1 - a);  co = (ab cb + a cs) / ao
template <int N, Loaded IN>
[[gnu::always_inline]] inline Px<N> AddPremultiplied(const Px<N>& s, const Px<N>& d, F<N> a, F<N> ao) {
  const F<N> ab = UnitOfLoaded<IN, N>(d.a);
  auto channel = [&](F<N> cs, F<N> cb) __attribute__((always_inline)) { return (ab * cb + a * cs) / ao; };
  return {channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b), ao};
}

// Non-separable helpers, as W3C defines them; min3 and max3 as std::min and std::max of a list.
template <int N>
[[gnu::always_inline]] inline F<N> Lum(const Rgb<N>& c) {
  return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}
template <int N>
[[gnu::always_inline]] inline F<N> Min3(const Rgb<N>& c) {
  return lanes::Min<N>(lanes::Min<N>(c.r, c.g), c.b);
}
template <int N>
[[gnu::always_inline]] inline F<N> Max3(const Rgb<N>& c) {
  return lanes::Max<N>(lanes::Max<N>(c.r, c.g), c.b);
}

template <int N>
[[gnu::always_inline]] inline Rgb<N> ClipColor(const Rgb<N>& c) {
  using lanes::Select;
  const F<N> l = Lum(c);
  const F<N> n = Min3(c);
  const F<N> x = Max3(c);
  Rgb<N> out = c;
  // Skipped where no lane needs it, as most colours do not.
  auto scaleWhere = [&](lanes::Ints<N> mask, auto factor) __attribute__((always_inline)) {
    if (lanes::None<N>(mask)) return;
    const F<N> k = factor();
    out = {Select<N>(mask, l + (out.r - l) * k, out.r), Select<N>(mask, l + (out.g - l) * k, out.g),
           Select<N>(mask, l + (out.b - l) * k, out.b)};
  };
  // The guards against l == n and l == x keep grey colours free of 0/0.
  const lanes::Ints<N> low = (n < 0.0f) & (l > n), high = (x > 1.0f) & (x > l);
  if (lanes::None<N>(low | high)) return c;
  scaleWhere(
      low, [&]() __attribute__((always_inline)) { return l / (l - n); });
  scaleWhere(
      high, [&]() __attribute__((always_inline)) { return (1.0f - l) / (x - l); });
  return out;
}

template <int N>
[[gnu::always_inline]] inline Rgb<N> SetLum(const Rgb<N>& c, F<N> l) {
  const F<N> d = l - Lum(c);
  return ClipColor<N>({c.r + d, c.g + d, c.b + d});
}

template <int N>
[[gnu::always_inline]] inline F<N> Sat(const Rgb<N>& c) {
  return Max3(c) - Min3(c);
}

// Channels ranked as a stable sort ranks them (ties keep red, green, blue order): rank 0 takes
// 0, rank 2 takes s, rank 1 scales between. Rank 0 is the first smallest channel, which Min3
// picks, bits and all (zeros' signs reach the result through cmid - cmin); of rank 2 only the
// value counts. Red ranks 2 where g < r and b < r, 0 where neither; green 2 where b < g but not
// g < r, 0 where g < r but not b < g; blue 2 where neither b < r nor b < g, 0 where both; the
// channel left ranks 1. That holds for c without NaN, as colours are read.
//
// Of levels, and a saturation of levels (never NaN, -0 or infinite), tied channels hold the same
// bits: the middle rank's value is the median, and a channel equal to the smallest takes 0 at
// either of the lower ranks, since (cmid - cmin) s / (cmax - cmin) is then +0 too, grey colours
// included.
template <int N, Loaded IN = Loaded{}>
[[gnu::always_inline]] inline Rgb<N> SetSat(const Rgb<N>& c, F<N> s) {
  using lanes::Select;
  using Ints = lanes::Ints<N>;
  const Ints gr = c.g < c.r, br = c.b < c.r, bg = c.b < c.g;
  const F<N> cmin = Min3(c);
  const F<N> cmax = Max3(c);
  const F<N> zero{};
  if constexpr (IN.levels) {
    const F<N> cmid = lanes::Max<N>(lanes::Min<N>(c.r, c.g), lanes::Min<N>(lanes::Max<N>(c.r, c.g), c.b));
    const F<N> mid = (cmid - cmin) * s / (cmax - cmin);
    auto channel = [&](F<N> v, Ints top) __attribute__((always_inline)) {
      return Select<N>(v == cmin, zero, Select<N>(top, s, mid));
    };
    return {channel(c.r, gr & br), channel(c.g, bg & ~gr), channel(c.b, ~(br | bg))};
  } else {
    const F<N> cmid = Select<N>(gr ^ br, c.r, Select<N>(gr ^ bg, c.b, c.g));
    const F<N> mid = (cmid - cmin) * s / (cmax - cmin);
    const Ints spread = cmax > cmin;
    auto channel = [&](Ints top, Ints bottom) __attribute__((always_inline)) {
      return Select<N>(spread & ~bottom, Select<N>(top, s, mid), zero);
    };
    return {channel(gr & br, ~(gr | br)), channel(bg & ~gr, gr & ~bg), channel(~(br | bg), br & bg)};
  }
}

}  // namespace simhost::compositing
