#include "ReferenceBlend.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace pelund_fuzz {
namespace {

struct Rgb {
  double r, g, b;
};

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

using ChannelBlend = std::function<double(double cb, double cs)>;
using ColourBlend = std::function<Rgb(const Rgb& cb, const Rgb& cs)>;

Rgb EachChannel(const ChannelBlend& blend, const Rgb& cb, const Rgb& cs) {
  return {blend(cb.r, cs.r), blend(cb.g, cs.g), blend(cb.b, cs.b)};
}

Rgb ColourOf(const Channels& c) { return {c.r, c.g, c.b}; }

double Lum(const Rgb& c) { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b; }

Rgb ClipColor(const Rgb& c) {
  const double l = Lum(c);
  const double n = std::min({c.r, c.g, c.b});
  const double x = std::max({c.r, c.g, c.b});
  Rgb out = c;
  auto scale = [&](double k) { out = {l + (out.r - l) * k, l + (out.g - l) * k, l + (out.b - l) * k}; };
  if (n < 0.0 && l > n) scale(l / (l - n));
  if (x > 1.0 && x > l) scale((1.0 - l) / (x - l));
  return out;
}

Rgb SetLum(const Rgb& c, double l) {
  const double d = l - Lum(c);
  return ClipColor({c.r + d, c.g + d, c.b + d});
}

double Sat(const Rgb& c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }

// Ties give the same values whichever of the tied channels is taken as the larger.
Rgb SetSat(const Rgb& c, double s) {
  const double lo = std::min({c.r, c.g, c.b});
  const double hi = std::max({c.r, c.g, c.b});
  auto channel = [&](double v) { return hi > lo ? (v - lo) * s / (hi - lo) : 0.0; };
  return {channel(c.r), channel(c.g), channel(c.b)};
}

double HardLight(double cb, double cs) {
  return cs <= 0.5 ? cb * 2.0 * cs : cb + (2.0 * cs - 1.0) - cb * (2.0 * cs - 1.0);
}

double SoftLight(double cb, double cs) {
  if (cs <= 0.5) return cb - (1.0 - 2.0 * cs) * cb * (1.0 - cb);
  const double d = cb <= 0.25 ? ((16.0 * cb - 12.0) * cb + 4.0) * cb : std::sqrt(cb);
  return cb + (2.0 * cs - 1.0) * (d - cb);
}

// W3C source-over with blending; a transparent source leaves the destination as it was.
Channels SourceOver(const Channels& s, const Channels& d, double o, const ColourBlend& blend) {
  const double a = Clamp01(s.a) * o;
  if (a == 0.0) return d;
  const double ab = Clamp01(d.a);
  const double ao = a + ab * (1.0 - a);
  const Rgb mixed = blend(ColourOf(d), ColourOf(s));
  auto channel = [&](double cs, double cb, double bl) {
    return (a * (1.0 - ab) * cs + a * ab * bl + (1.0 - a) * ab * cb) / ao;
  };
  return {channel(s.r, d.r, mixed.r), channel(s.g, d.g, mixed.g), channel(s.b, d.b, mixed.b), ao};
}

Channels ClassicOver(const Channels& s, const Channels& d, double o, const ChannelBlend& blend) {
  const double a = Clamp01(s.a) * o;
  if (a == 0.0) return d;
  const double ab = Clamp01(d.a);
  auto channel = [&](double cb, double cs) { return cb + a * (blend(cb, cs) - cb); };
  return {channel(d.r, s.r), channel(d.g, s.g), channel(d.b, s.b), a + ab * (1.0 - a)};
}

Channels Separable(const Channels& s, const Channels& d, double o, const ChannelBlend& blend) {
  return SourceOver(s, d, o, [&](const Rgb& cb, const Rgb& cs) { return EachChannel(blend, cb, cs); });
}

Channels Copy(const Channels& s, const Channels& d, double o) {
  if (o == 0.0) return d;
  if (o == 1.0) return s;
  const double as = Clamp01(s.a) * o;
  const double ab = Clamp01(d.a) * (1.0 - o);
  const double ao = as + ab;
  auto channel = [&](double cs, double cb) { return ao > 0.0 ? (as * cs + ab * cb) / ao : cb + o * (cs - cb); };
  return {channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b), ao};
}

Channels Behind(const Channels& s, const Channels& d, double o) {
  const double a = Clamp01(s.a) * o;
  if (a == 0.0) return d;
  const double ab = Clamp01(d.a);
  const double ao = ab + a * (1.0 - ab);
  auto channel = [&](double cs, double cb) { return (ab * cb + a * (1.0 - ab) * cs) / ao; };
  return {channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b), ao};
}

// Stencils keep where the matte is, silhouettes where it is not; opacity fades the factor to 1.
Channels Matte(const Channels& d, double o, double m, bool stencil) {
  if (o == 0.0) return d;
  return {d.r, d.g, d.b, Clamp01(d.a) * (stencil ? 1.0 - o * (1.0 - m) : 1.0 - o * m)};
}

bool IsMatte(PF_TransferMode xfer) {
  return xfer == PF_Xfer_MULTIPLY_ALPHA || xfer == PF_Xfer_MULTIPLY_ALPHA_LUMA || xfer == PF_Xfer_MULTIPLY_NOT_ALPHA ||
         xfer == PF_Xfer_MULTIPLY_NOT_ALPHA_LUMA;
}

double LumaMatte(const Channels& s) { return Clamp01(Clamp01(s.a) * Lum(ColourOf(s))); }

// Premultiplied colours added over a coverage of `coverage`, divided by `divisor`.
Channels Premultiplied(const Channels& s, const Channels& d, double a, double divisor, double coverage) {
  const double ab = Clamp01(d.a);
  auto channel = [&](double cs, double cb) { return (ab * cb + a * cs) / divisor; };
  return {channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b), coverage};
}

std::optional<Channels> Blended(PF_TransferMode xfer, const Channels& s, const Channels& d, double o) {
  const double a = Clamp01(s.a) * o;
  switch (xfer) {
    case PF_Xfer_COPY:
      return Copy(s, d, o);
    case PF_Xfer_BEHIND:
      return Behind(s, d, o);
    case PF_Xfer_IN_FRONT:
      return Separable(s, d, o, [](double, double cs) { return cs; });
    case PF_Xfer_ADD:
      return Separable(s, d, o, [](double cb, double cs) { return cb + cs; });
    case PF_Xfer_MULTIPLY:
      return Separable(s, d, o, [](double cb, double cs) { return cb * cs; });
    case PF_Xfer_SCREEN:
      return Separable(s, d, o, [](double cb, double cs) { return cb + cs - cb * cs; });
    case PF_Xfer_OVERLAY:
      return Separable(s, d, o, [](double cb, double cs) { return HardLight(cs, cb); });
    case PF_Xfer_SOFT_LIGHT:
      return Separable(s, d, o, SoftLight);
    case PF_Xfer_HARD_LIGHT:
      return Separable(s, d, o, HardLight);
    case PF_Xfer_DARKEN:
      return Separable(s, d, o, [](double cb, double cs) { return std::min(cb, cs); });
    case PF_Xfer_LIGHTEN:
      return Separable(s, d, o, [](double cb, double cs) { return std::max(cb, cs); });
    case PF_Xfer_DIFFERENCE:
      return ClassicOver(s, d, o, [](double cb, double cs) { return std::abs(cb - cs); });
    case PF_Xfer_DIFFERENCE2:
      return Separable(s, d, o, [](double cb, double cs) { return std::abs(cb - cs); });
    case PF_Xfer_EXCLUSION:
      return Separable(s, d, o, [](double cb, double cs) { return cb + cs - 2.0 * cb * cs; });
    case PF_Xfer_LINEAR_DODGE:
      return Separable(s, d, o, [](double cb, double cs) { return std::min(1.0, cb + cs); });
    case PF_Xfer_LINEAR_BURN:
      return Separable(s, d, o, [](double cb, double cs) { return std::max(0.0, cb + cs - 1.0); });
    case PF_Xfer_LINEAR_LIGHT:
      return Separable(s, d, o, [](double cb, double cs) { return Clamp01(cb + 2.0 * cs - 1.0); });
    case PF_Xfer_PIN_LIGHT:
      return Separable(s, d, o, [](double cb, double cs) {
        return cs <= 0.5 ? std::min(cb, 2.0 * cs) : std::max(cb, 2.0 * cs - 1.0);
      });
    case PF_Xfer_HUE:
      return SourceOver(s, d, o, [](const Rgb& cb, const Rgb& cs) { return SetLum(SetSat(cs, Sat(cb)), Lum(cb)); });
    case PF_Xfer_SATURATION:
      return SourceOver(s, d, o, [](const Rgb& cb, const Rgb& cs) { return SetLum(SetSat(cb, Sat(cs)), Lum(cb)); });
    case PF_Xfer_COLOR:
      return SourceOver(s, d, o, [](const Rgb& cb, const Rgb& cs) { return SetLum(cs, Lum(cb)); });
    case PF_Xfer_LUMINOSITY:
      return SourceOver(s, d, o, [](const Rgb& cb, const Rgb& cs) { return SetLum(cb, Lum(cs)); });
    case PF_Xfer_MULTIPLY_ALPHA:
      return Matte(d, o, Clamp01(s.a), true);
    case PF_Xfer_MULTIPLY_ALPHA_LUMA:
      return Matte(d, o, LumaMatte(s), true);
    case PF_Xfer_MULTIPLY_NOT_ALPHA:
      return Matte(d, o, Clamp01(s.a), false);
    case PF_Xfer_MULTIPLY_NOT_ALPHA_LUMA:
      return Matte(d, o, LumaMatte(s), false);
    case PF_Xfer_ADDITIVE_PREMUL: {
      if (a == 0.0) return d;
      const double ao = a + Clamp01(d.a) * (1.0 - a);
      return Premultiplied(s, d, a, ao, ao);
    }
    case PF_Xfer_ALPHA_ADD: {
      if (a == 0.0) return d;
      const double sum = Clamp01(d.a) + a;
      return Premultiplied(s, d, a, sum, std::min(1.0, sum));
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<StatedPixel> ReferenceBlend(PF_TransferMode xfer, const Channels& s, const Channels& d, double o) {
  const std::optional<Channels> blended = Blended(xfer, s, d, o);
  if (!blended) return std::nullopt;
  // A transparent source, or opacity 0, leaves the destination as it was; Copy at full opacity
  // is the source pixel itself.
  const bool untouched = o == 0.0 || (Clamp01(s.a) * o == 0.0 && !IsMatte(xfer) && xfer != PF_Xfer_COPY);
  if (untouched) return StatedPixel{d, true};
  if (xfer == PF_Xfer_COPY && o == 1.0) return StatedPixel{s, true};
  return StatedPixel{*blended, false};
}

}  // namespace pelund_fuzz
