// Composites worked out in double precision from published formulas, for holding the host's
// linear-light blending against: the sRGB transfer function of IEC 61966-2-1 and the W3C
// compositing equation of docs/transfer-modes.md.
#pragma once

#include <array>
#include <cmath>
#include <functional>

namespace pelund::test {

inline double SrgbDecode(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
inline double SrgbEncode(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

// Straight alpha.
struct Colour {
  double r, g, b, a;
};
using Rgb = std::array<double, 3>;

inline Rgb RgbOf(const Colour& c) { return {c.r, c.g, c.b}; }

// How one mode composites a source pixel over a destination pixel at opacity o.
using Reference = std::function<Colour(const Colour& s, const Colour& d, double o)>;

// W3C source-over with the mode's blend function B(cb, cs).
inline Reference SourceOver(const std::function<Rgb(const Rgb& cb, const Rgb& cs)>& blend) {
  return [blend](const Colour& s, const Colour& d, double o) {
    const double a = s.a * o, ab = d.a, ao = a + ab * (1 - a);
    if (a == 0) return d;
    const Rgb cs = RgbOf(s), cb = RgbOf(d), mixed = blend(cb, cs);
    Rgb co{};
    for (int k = 0; k < 3; ++k) co[k] = (a * (1 - ab) * cs[k] + a * ab * mixed[k] + (1 - a) * ab * cb[k]) / ao;
    return Colour{co[0], co[1], co[2], ao};
  };
}

inline Reference Separable(double (*channel)(double cb, double cs)) {
  return SourceOver([channel](const Rgb& cb, const Rgb& cs) {
    return Rgb{channel(cb[0], cs[0]), channel(cb[1], cs[1]), channel(cb[2], cs[2])};
  });
}

// The composite of the decoded colours, encoded again; alpha passes as it is.
inline Colour InLinearLight(const Reference& mode, const Colour& s, const Colour& d, double o) {
  const auto decoded = [](const Colour& c) { return Colour{SrgbDecode(c.r), SrgbDecode(c.g), SrgbDecode(c.b), c.a}; };
  const Colour out = mode(decoded(s), decoded(d), o);
  return {SrgbEncode(out.r), SrgbEncode(out.g), SrgbEncode(out.b), out.a};
}

}  // namespace pelund::test
