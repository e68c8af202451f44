// transfer_rect with the host's linear-light setting: held against composites computed here in
// double precision from the sRGB transfer function (IEC 61966-2-1) and the published formulas
// of docs/transfer-modes.md, and against the plain blend where linear light must not matter.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "PixelTestSupport.h"
#include "SrgbReference.h"

using namespace pixeltest;
using simhost::WorldStore;

namespace {

using pelund::test::Colour;
using pelund::test::InLinearLight;
using pelund::test::Reference;
using pelund::test::Rgb;
using pelund::test::Separable;
using pelund::test::SourceOver;

double SoftLight(double cb, double cs) {
  if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
  const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
  return cb + (2 * cs - 1) * (d - cb);
}

double Lum(const Rgb& c) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }

Rgb SetLum(Rgb c, double l) {
  const double d = l - Lum(c);
  for (double& v : c) v += d;
  const double lum = Lum(c), n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
  for (double& v : c) {
    if (n < 0 && lum > n) v = lum + (v - lum) * lum / (lum - n);
    if (x > 1 && x > lum) v = lum + (v - lum) * (1 - lum) / (x - lum);
  }
  return c;
}

struct LinearCase {
  const char* name;
  PF_TransferMode xfer;
  Rgba src, dst;  // as stored, sRGB-encoded
  double opacity;
  Reference reference;
};

constexpr Rgba ORANGE{0.9f, 0.45f, 0.1f, 1}, TEAL{0.1f, 0.5f, 0.55f, 1}, HALF_ORANGE{0.9f, 0.45f, 0.1f, 0.5f};
constexpr Rgba WHITE{1, 1, 1, 1}, BLACK{0, 0, 0, 1}, HALF_TEAL{0.1f, 0.5f, 0.55f, 0.5f};

const LinearCase BASE_CASES[] = {
    {"InFrontHalfOpacity", PF_Xfer_IN_FRONT, WHITE, BLACK, 0.5, Separable([](double, double cs) { return cs; })},
    {"InFrontHalfAlphaOverHalfAlpha", PF_Xfer_IN_FRONT, HALF_ORANGE, HALF_TEAL, 1.0,
     Separable([](double, double cs) { return cs; })},
    {"Multiply", PF_Xfer_MULTIPLY, ORANGE, TEAL, 0.8, Separable([](double cb, double cs) { return cb * cs; })},
    {"Screen", PF_Xfer_SCREEN, ORANGE, TEAL, 1.0, Separable([](double cb, double cs) { return cb + cs - cb * cs; })},
    {"Add", PF_Xfer_ADD, TEAL, HALF_ORANGE, 0.7,
     Separable([](double cb, double cs) { return std::min(1.0, cb + cs); })},
    {"Difference", PF_Xfer_DIFFERENCE2, ORANGE, TEAL, 1.0,
     Separable([](double cb, double cs) { return std::abs(cb - cs); })},
    {"SoftLight", PF_Xfer_SOFT_LIGHT, TEAL, ORANGE, 1.0, Separable(SoftLight)},
    {"Luminosity", PF_Xfer_LUMINOSITY, ORANGE, TEAL, 1.0,
     SourceOver([](const Rgb& cb, const Rgb& cs) { return SetLum(cb, Lum(cs)); })},
    {"CopyHalfOpacity", PF_Xfer_COPY, ORANGE, HALF_TEAL, 0.5,
     [](const Colour& s, const Colour& d, double o) {
       const double ao = o * s.a + (1 - o) * d.a;
       auto mix = [&](double cs, double cb) { return (o * s.a * cs + (1 - o) * d.a * cb) / ao; };
       return Colour{mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), ao};
     }},
    {"Behind", PF_Xfer_BEHIND, TEAL, HALF_ORANGE, 1.0,
     [](const Colour& s, const Colour& d, double o) {
       const double a = s.a * o, ao = d.a + a * (1 - d.a);
       auto mix = [&](double cs, double cb) { return (d.a * cb + a * (1 - d.a) * cs) / ao; };
       return Colour{mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), ao};
     }},
    {"ClassicDifference", PF_Xfer_DIFFERENCE, HALF_ORANGE, TEAL, 1.0,
     [](const Colour& s, const Colour& d, double o) {
       const double a = s.a * o;
       auto mix = [&](double cs, double cb) { return cb + a * (std::abs(cb - cs) - cb); };
       return Colour{mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), a + d.a * (1 - a)};
     }},
};

struct DepthCase {
  std::string name;
  LinearCase base;
  Depth depth;
};
using pelund::test::PrintTo;

std::vector<DepthCase> AtEachIntegerDepth() {
  std::vector<DepthCase> cases;
  for (const LinearCase& c : BASE_CASES)
    for (Depth depth : {Depth::U8, Depth::U16})
      cases.push_back({std::string(c.name) + "_" + DepthName(depth), c, depth});
  return cases;
}

double WhiteOf(Depth depth) { return depth == Depth::U8 ? 255.0 : 32768.0; }

// The stored levels of one pixel: red, green, blue, alpha.
std::array<long, 4> LevelsOf(const Image& image) {
  const Rgba c = image.get(0, 0);
  const double white = WhiteOf(image.depth());
  auto level = [&](float v) { return std::lround(v * white); };
  return {level(c.r), level(c.g), level(c.b), level(c.a)};
}

Image Pixel(Depth depth, Rgba colour) {
  Image image(depth, 1, 1);
  image.set(0, 0, colour);
  return image;
}

Image Blended(const DepthCase& c, bool linear) {
  WorldStore store;
  store.setBlendsInLinearLight(linear);
  PF_EffectWorld* dst = store.createFrom(Pixel(c.depth, c.base.dst));
  EXPECT_EQ(TransferWhole(store, store.createFrom(Pixel(c.depth, c.base.src)),
                          CompositeMode(c.base.xfer, c.base.opacity), dst),
            PF_Err_NONE);
  return store.toImage(*dst);
}

class LinearLightSetting : public ::testing::TestWithParam<DepthCase> {};

TEST_P(LinearLightSetting, MatchesTheCompositeOfDecodedColours) {
  const DepthCase& c = GetParam();
  const double white = WhiteOf(c.depth);
  // From the levels as stored, which the depth may have rounded.
  const Rgba s = Pixel(c.depth, c.base.src).get(0, 0), d = Pixel(c.depth, c.base.dst).get(0, 0);
  const Colour out = InLinearLight(c.base.reference, {s.r, s.g, s.b, s.a}, {d.r, d.g, d.b, d.a}, c.base.opacity);
  auto level = [&](double v) { return std::lround(std::clamp(v, 0.0, 1.0) * white); };
  const std::array<long, 4> expected{level(out.r), level(out.g), level(out.b), level(out.a)};
  const std::array<long, 4> linear = LevelsOf(Blended(c, true)), plain = LevelsOf(Blended(c, false));
  long farthestPlain = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE("channel " + std::string(std::string_view("rgba").substr(k, 1)));
    // Within the one step the output's rounding allows.
    EXPECT_LE(std::abs(linear.at(k) - expected.at(k)), 1) << linear.at(k) << " for " << expected.at(k);
    farthestPlain = std::max(farthestPlain, std::abs(plain.at(k) - expected.at(k)));
  }
  EXPECT_GT(farthestPlain, 1) << "the case does not tell linear light from the plain blend";
}

INSTANTIATE_TEST_SUITE_P(Modes, LinearLightSetting, ::testing::ValuesIn(AtEachIntegerDepth()),
                         pelund::test::CaseName<DepthCase>);

// Every level of a colour channel, each in a pixel of its own, alpha varied alongside.
Image EveryLevel(Depth depth) {
  const int levels = static_cast<int>(WhiteOf(depth)) + 1, width = 256;
  Image image(depth, width, (levels + width - 1) / width);
  for (int i = 0; i < image.width() * image.height(); ++i) {
    const float v = static_cast<float>(std::min(i, levels - 1) / WhiteOf(depth));
    image.set(i % width, i / width, {v, 1 - v, v, static_cast<float>(i % 7) / 6});
  }
  return image;
}

class LinearLightSettingEachMode : public ::testing::TestWithParam<std::tuple<NamedMode, Depth>> {
 protected:
  PF_TransferMode xfer() const { return std::get<0>(GetParam()).xfer; }
  Depth depth() const { return std::get<1>(GetParam()); }
  Image blend(const Image& src, const Image& dst, double opacity, bool linear, bool rgbOnly = false) const {
    WorldStore store;
    store.setBlendsInLinearLight(linear);
    PF_EffectWorld* world = store.createFrom(dst);
    EXPECT_EQ(TransferWhole(store, store.createFrom(src), CompositeMode(xfer(), opacity, rgbOnly), world), PF_Err_NONE);
    store.checkGuards();
    return store.toImage(*world);
  }
};

// Decoding and encoding again gives back every stored level.
TEST_P(LinearLightSettingEachMode, ZeroOpacityKeepsEveryLevel) {
  const Image dst = EveryLevel(depth());
  EXPECT_EQ(blend(Patterned(depth(), dst.width(), dst.height(), 3), dst, 0.0, true), dst);
}

TEST_P(LinearLightSettingEachMode, AlphaIsThePlainBlendsUnlessTheMatteIsLuma) {
  const Image src = Patterned(depth(), 16, 8, 3), dst = Patterned(depth(), 16, 8, 7);
  const bool lumaMatte = xfer() == PF_Xfer_MULTIPLY_ALPHA_LUMA || xfer() == PF_Xfer_MULTIPLY_NOT_ALPHA_LUMA;
  for (bool rgbOnly : {false, true}) {
    SCOPED_TRACE(rgbOnly ? "rgb only" : "all channels");
    const Image linear = blend(src, dst, 0.6, true, rgbOnly), plain = blend(src, dst, 0.6, false, rgbOnly);
    int differing = 0;
    for (int y = 0; y < src.height(); ++y)
      for (int x = 0; x < src.width(); ++x) differing += linear.get(x, y).a != plain.get(x, y).a ? 1 : 0;
    // A luma matte is the luminance of the source's colour, which linear light changes.
    if (lumaMatte && !rgbOnly)
      EXPECT_GT(differing, 0);
    else
      EXPECT_EQ(differing, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(MenuModes, LinearLightSettingEachMode,
                         ::testing::Combine(::testing::ValuesIn(MENU_MODES), ::testing::Values(Depth::U8, Depth::U16)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + DepthName(std::get<1>(info.param));
                         });

constexpr float SPECIAL[] = {0.0f, 1.0f, 0.5f};

// Float worlds hold linear light already: the setting leaves their blends as they were.
TEST(LinearLightSettingInFloat, BlendsAsWithoutIt) {
  const Image src = RandomImage(Depth::F32, 16, 8, 3, SPECIAL), dst = RandomImage(Depth::F32, 16, 8, 7, SPECIAL);
  for (const NamedMode& m : MENU_MODES) {
    SCOPED_TRACE(m.name);
    const auto blended = [&](bool linear) {
      WorldStore store;
      store.setBlendsInLinearLight(linear);
      PF_EffectWorld* world = store.createFrom(dst);
      EXPECT_EQ(TransferWhole(store, store.createFrom(src), CompositeMode(m.xfer, 0.6), world), PF_Err_NONE);
      return store.toImage(*world);
    };
    const Image plain = blended(false);
    EXPECT_EQ(blended(true), plain);
    EXPECT_NE(plain, dst);
  }
}

}  // namespace
