#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "PixelTestSupport.h"

using namespace pixeltest;
using simhost::WorldStore;

namespace {

struct ReferenceCase {
  const char* name;
  PF_TransferMode xfer;
  Rgba src, dst;
  double opacity;
  Rgba expected;
};

// Channel pairs (cb, cs): red (0.25, 0.5), green (0.5, 0.75), blue (0.75, 0.25), both opaque.
constexpr Rgba DST{0.25f, 0.5f, 0.75f, 1.0f};
constexpr Rgba SRC{0.5f, 0.75f, 0.25f, 1.0f};
// For the non-separable modes: a colourful destination under pure red.
constexpr Rgba HUE_DST{0.5f, 0.25f, 0.75f, 1.0f};
constexpr Rgba RED{1.0f, 0.0f, 0.0f, 1.0f};
constexpr float THIRD = 1.0f / 3.0f;

// Expected values worked out by hand from docs/transfer-modes.md.
const std::vector<ReferenceCase> REFERENCE_CASES{
    {"copy replaces", PF_Xfer_COPY, SRC, DST, 1, SRC},
    {"copy keeps colour under zero alpha", PF_Xfer_COPY, {0.3f, 0.6f, 0.9f, 0}, DST, 1, {0.3f, 0.6f, 0.9f, 0}},
    {"copy at half opacity", PF_Xfer_COPY, RED, {0, 0, 1, 1}, 0.5, {0.5f, 0, 0.5f, 1}},
    {"behind an opaque destination", PF_Xfer_BEHIND, SRC, DST, 1, DST},
    {"behind a half-transparent one", PF_Xfer_BEHIND, {0, 0, 1, 1}, {1, 0, 0, 0.5f}, 1, {0.5f, 0, 0.5f, 1}},
    {"in front", PF_Xfer_IN_FRONT, SRC, DST, 1, SRC},
    {"in front, both half transparent",
     PF_Xfer_IN_FRONT,
     {1, 0, 0, 0.5f},
     {0, 0, 1, 0.5f},
     1,
     {2 * THIRD, 0, THIRD, 0.75f}},
    {"add", PF_Xfer_ADD, SRC, DST, 1, {0.75f, 1.25f, 1.0f, 1}},
    {"multiply", PF_Xfer_MULTIPLY, SRC, DST, 1, {0.125f, 0.375f, 0.1875f, 1}},
    {"multiply at half opacity", PF_Xfer_MULTIPLY, SRC, DST, 0.5, {0.1875f, 0.4375f, 0.46875f, 1}},
    {"multiply over nothing shows the source", PF_Xfer_MULTIPLY, SRC, {0.25f, 0.5f, 0.75f, 0}, 1, SRC},
    {"screen", PF_Xfer_SCREEN, SRC, DST, 1, {0.625f, 0.875f, 0.8125f, 1}},
    {"overlay", PF_Xfer_OVERLAY, SRC, DST, 1, {0.25f, 0.75f, 0.625f, 1}},
    {"soft light", PF_Xfer_SOFT_LIGHT, SRC, DST, 1, {0.25f, 0.5f + 0.5f * (std::sqrt(0.5f) - 0.5f), 0.65625f, 1}},
    {"hard light", PF_Xfer_HARD_LIGHT, SRC, DST, 1, {0.25f, 0.75f, 0.375f, 1}},
    {"darken", PF_Xfer_DARKEN, SRC, DST, 1, {0.25f, 0.5f, 0.25f, 1}},
    {"lighten", PF_Xfer_LIGHTEN, SRC, DST, 1, {0.5f, 0.75f, 0.75f, 1}},
    {"difference", PF_Xfer_DIFFERENCE2, SRC, DST, 1, {0.25f, 0.25f, 0.5f, 1}},
    {"classic difference, opaque", PF_Xfer_DIFFERENCE, SRC, DST, 1, {0.25f, 0.25f, 0.5f, 1}},
    {"exclusion", PF_Xfer_EXCLUSION, SRC, DST, 1, {0.5f, 0.5f, 0.625f, 1}},
    {"colour dodge", PF_Xfer_COLOR_DODGE2, SRC, DST, 1, {0.5f, 1, 1, 1}},
    {"classic colour dodge, opaque", PF_Xfer_COLOR_DODGE, SRC, DST, 1, {0.5f, 1, 1, 1}},
    {"colour burn", PF_Xfer_COLOR_BURN2, SRC, DST, 1, {0, THIRD, 0, 1}},
    {"classic colour burn, opaque", PF_Xfer_COLOR_BURN, SRC, DST, 1, {0, THIRD, 0, 1}},
    {"linear dodge", PF_Xfer_LINEAR_DODGE, SRC, DST, 1, {0.75f, 1, 1, 1}},
    {"linear burn", PF_Xfer_LINEAR_BURN, SRC, DST, 1, {0, 0.25f, 0, 1}},
    {"linear light", PF_Xfer_LINEAR_LIGHT, SRC, DST, 1, {0.25f, 1, 0.25f, 1}},
    {"vivid light", PF_Xfer_VIVID_LIGHT, SRC, DST, 1, {0.25f, 1, 0.5f, 1}},
    {"pin light", PF_Xfer_PIN_LIGHT, SRC, DST, 1, {0.25f, 0.5f, 0.5f, 1}},
    {"hard mix", PF_Xfer_HARD_MIX, SRC, DST, 1, {0, 1, 1, 1}},
    {"hue", PF_Xfer_HUE, RED, HUE_DST, 1, {0.73f, 0.23f, 0.23f, 1}},
    {"saturation",
     PF_Xfer_SATURATION,
     RED,
     HUE_DST,
     1,
     {0.38f + 0.24f * 0.62f / 0.74f, 0.38f - 0.26f * 0.62f / 0.74f, 1, 1}},
    {"color", PF_Xfer_COLOR, RED, HUE_DST, 1, {1, 0.38f - 0.3f * 0.62f / 0.7f, 0.38f - 0.3f * 0.62f / 0.7f, 1}},
    {"luminosity", PF_Xfer_LUMINOSITY, RED, HUE_DST, 1, {0.42f, 0.17f, 0.67f, 1}},
    {"stencil alpha", PF_Xfer_MULTIPLY_ALPHA, {1, 1, 1, 0.25f}, {0.2f, 0.4f, 0.6f, 0.8f}, 1, {0.2f, 0.4f, 0.6f, 0.2f}},
    {"stencil alpha at half opacity",
     PF_Xfer_MULTIPLY_ALPHA,
     {1, 1, 1, 0.25f},
     {0.2f, 0.4f, 0.6f, 0.8f},
     0.5,
     {0.2f, 0.4f, 0.6f, 0.5f}},
    {"stencil luma",
     PF_Xfer_MULTIPLY_ALPHA_LUMA,
     {0.25f, 0.25f, 0.25f, 1},
     {0.2f, 0.4f, 0.6f, 0.8f},
     1,
     {0.2f, 0.4f, 0.6f, 0.2f}},
    {"stencil luma of a coloured source", PF_Xfer_MULTIPLY_ALPHA_LUMA, SRC, DST, 1, {0.25f, 0.5f, 0.75f, 0.62f}},
    {"silhouette alpha",
     PF_Xfer_MULTIPLY_NOT_ALPHA,
     {1, 1, 1, 0.25f},
     {0.2f, 0.4f, 0.6f, 0.8f},
     1,
     {0.2f, 0.4f, 0.6f, 0.6f}},
    {"silhouette luma",
     PF_Xfer_MULTIPLY_NOT_ALPHA_LUMA,
     {0.25f, 0.25f, 0.25f, 1},
     {0.2f, 0.4f, 0.6f, 0.8f},
     1,
     {0.2f, 0.4f, 0.6f, 0.6f}},
    {"silhouette luma of a half-transparent source",
     PF_Xfer_MULTIPLY_NOT_ALPHA_LUMA,
     {1, 1, 1, 0.5f},
     DST,
     1,
     {0.25f, 0.5f, 0.75f, 0.5f}},
    {"luminescent premul",
     PF_Xfer_ADDITIVE_PREMUL,
     {0.5f, 0.25f, 0, 0.5f},
     {0.5f, 0.5f, 0.5f, 0.5f},
     1,
     {2 * THIRD, 0.5f, THIRD, 0.75f}},
    {"luminescent premul, opaque", PF_Xfer_ADDITIVE_PREMUL, SRC, DST, 1, {0.75f, 1.25f, 1.0f, 1}},
    {"alpha add", PF_Xfer_ALPHA_ADD, {0, 0, 1, 0.25f}, {1, 0, 0, 0.5f}, 1, {2 * THIRD, 0, THIRD, 0.75f}},
    {"alpha add saturates alpha", PF_Xfer_ALPHA_ADD, SRC, DST, 1, {0.375f, 0.625f, 0.5f, 1}},
    // Where the destination is transparent, classic modes blend with its colour anyway.
    {"difference over nothing",
     PF_Xfer_DIFFERENCE2,
     {0.75f, 0.75f, 0.75f, 1},
     {0.5f, 0.5f, 0.5f, 0},
     1,
     {0.75f, 0.75f, 0.75f, 1}},
    {"classic difference over nothing",
     PF_Xfer_DIFFERENCE,
     {0.75f, 0.75f, 0.75f, 1},
     {0.5f, 0.5f, 0.5f, 0},
     1,
     {0.25f, 0.25f, 0.25f, 1}},
    {"colour dodge over nothing",
     PF_Xfer_COLOR_DODGE2,
     {0.5f, 0.5f, 0.5f, 1},
     {0.5f, 0.5f, 0.5f, 0},
     1,
     {0.5f, 0.5f, 0.5f, 1}},
    {"classic colour dodge over nothing",
     PF_Xfer_COLOR_DODGE,
     {0.5f, 0.5f, 0.5f, 1},
     {0.5f, 0.5f, 0.5f, 0},
     1,
     {1, 1, 1, 1}},
    {"colour burn over nothing",
     PF_Xfer_COLOR_BURN2,
     {0.5f, 0.5f, 0.5f, 1},
     {0.5f, 0.5f, 0.5f, 0},
     1,
     {0.5f, 0.5f, 0.5f, 1}},
    {"classic colour burn over nothing",
     PF_Xfer_COLOR_BURN,
     {0.5f, 0.5f, 0.5f, 1},
     {0.5f, 0.5f, 0.5f, 0},
     1,
     {0, 0, 0, 1}},
    {"classic difference at half source alpha",
     PF_Xfer_DIFFERENCE,
     {0.75f, 0.75f, 0.75f, 0.5f},
     {0.5f, 0.5f, 0.5f, 0.5f},
     1,
     {0.375f, 0.375f, 0.375f, 0.75f}},
};

void ExpectNear(const Rgba& actual, const Rgba& expected, float tolerance) {
  EXPECT_NEAR(actual.r, expected.r, tolerance);
  EXPECT_NEAR(actual.g, expected.g, tolerance);
  EXPECT_NEAR(actual.b, expected.b, tolerance);
  EXPECT_NEAR(actual.a, expected.a, tolerance);
}

TEST(TransferModes, MatchHandComputedValues) {
  for (const ReferenceCase& c : REFERENCE_CASES) {
    SCOPED_TRACE(c.name);
    ExpectNear(BlendPixel(Depth::F32, CompositeMode(c.xfer, c.opacity), c.src, c.dst), c.expected, 1e-5f);
  }
}

TEST(TransferModes, EveryMenuModeHasAHandComputedCase) {
  for (const NamedMode& m : MENU_MODES) {
    SCOPED_TRACE(m.name);
    EXPECT_TRUE(std::any_of(REFERENCE_CASES.begin(), REFERENCE_CASES.end(),
                            [&](const ReferenceCase& c) { return c.xfer == m.xfer; }));
  }
}

TEST(TransferModes, IntegerDepthsClampWhatFloatKeeps) {
  const PF_CompositeMode add = CompositeMode(PF_Xfer_ADD);
  ExpectNear(BlendPixel(Depth::U8, add, {100 / 255.0f, 200 / 255.0f, 0, 1}, {100 / 255.0f, 100 / 255.0f, 0, 1}),
             {200 / 255.0f, 1, 0, 1}, 1e-6f);
  ExpectNear(BlendPixel(Depth::U16, add, SRC, DST), {0.75f, 1, 1, 1}, 1e-6f);
  EXPECT_EQ(BlendPixel(Depth::F32, add, {2, 0, 0, 1}, {2, 0, 0, 1}).r, 4.0f);
}

using ModeAndDepth = std::tuple<NamedMode, Depth>;

class EachModeAndDepth : public ::testing::TestWithParam<ModeAndDepth> {
 protected:
  PF_TransferMode xfer() const { return std::get<0>(GetParam()).xfer; }
  Depth depth() const { return std::get<1>(GetParam()); }
};

TEST_P(EachModeAndDepth, ZeroOpacityLeavesTheDestinationUnchanged) {
  WorldStore store;
  const Image before = Patterned(depth(), 6, 4, 7);
  PF_EffectWorld* dst = store.createFrom(before);
  ASSERT_EQ(TransferWhole(store, store.createFrom(Patterned(depth(), 6, 4, 3)), CompositeMode(xfer(), 0), dst),
            PF_Err_NONE);
  EXPECT_EQ(store.toImage(*dst), before);
}

TEST_P(EachModeAndDepth, RgbOnlyKeepsDestinationAlphaAndBlendsColour) {
  WorldStore store;
  const Image src = Patterned(depth(), 6, 4, 3);
  const Image before = Patterned(depth(), 6, 4, 7);
  PF_EffectWorld* full = store.createFrom(before);
  PF_EffectWorld* rgbOnly = store.createFrom(before);
  ASSERT_EQ(TransferWhole(store, store.createFrom(src), CompositeMode(xfer(), 0.6, false), full), PF_Err_NONE);
  ASSERT_EQ(TransferWhole(store, store.createFrom(src), CompositeMode(xfer(), 0.6, true), rgbOnly), PF_Err_NONE);
  const Image blended = store.toImage(*full);
  const Image colourOnly = store.toImage(*rgbOnly);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
      const Rgba expected = blended.get(x, y);
      const Rgba actual = colourOnly.get(x, y);
      EXPECT_EQ(actual.a, before.get(x, y).a);
      EXPECT_EQ(actual.r, expected.r);
      EXPECT_EQ(actual.g, expected.g);
      EXPECT_EQ(actual.b, expected.b);
    }
  }
}

TEST_P(EachModeAndDepth, TransparentPixelsNeverGiveNaN) {
  const Rgba clear{0.4f, 0.2f, 0.9f, 0};
  const Rgba opaque{0.4f, 0.2f, 0.9f, 1};
  for (double opacity : {1.0, 0.5}) {
    for (const auto& [src, dst] : {std::pair{clear, clear}, std::pair{clear, opaque}, std::pair{opaque, clear}}) {
      SCOPED_TRACE("opacity " + std::to_string(opacity) + ", src alpha " + std::to_string(src.a));
      const Rgba out = BlendPixel(depth(), CompositeMode(xfer(), opacity), src, dst);
      EXPECT_FALSE(std::isnan(out.r) || std::isnan(out.g) || std::isnan(out.b) || std::isnan(out.a));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(MenuModes, EachModeAndDepth,
                         ::testing::Combine(::testing::ValuesIn(MENU_MODES), ::testing::ValuesIn(ALL_DEPTHS)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + DepthName(std::get<1>(info.param));
                         });

class EachModeAtSixteenBitsAndFloat : public EachModeAndDepth {};

// A host may pass opacitySu up to 65535 (a fraction up to 2); the host counts all of it as full.
TEST_P(EachModeAtSixteenBitsAndFloat, OpacitySuAboveFullCountsAsFull) {
  auto blendAt = [&](A_u_short opacitySu) {
    WorldStore store;
    PF_EffectWorld* dst = store.createFrom(Patterned(depth(), 6, 4, 7));
    PF_CompositeMode mode = CompositeMode(xfer(), 1.0);
    mode.opacitySu = opacitySu;
    EXPECT_EQ(TransferWhole(store, store.createFrom(Patterned(depth(), 6, 4, 3)), mode, dst), PF_Err_NONE);
    return store.toImage(*dst);
  };
  const Image full = blendAt(32768);
  for (const A_u_short above : {32769, 40000, 65535}) {
    SCOPED_TRACE("opacitySu " + std::to_string(above));
    EXPECT_EQ(blendAt(above), full);
  }
}

INSTANTIATE_TEST_SUITE_P(MenuModes, EachModeAtSixteenBitsAndFloat,
                         ::testing::Combine(::testing::ValuesIn(MENU_MODES), ::testing::Values(Depth::U16, Depth::F32)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + DepthName(std::get<1>(info.param));
                         });

class EachModeAtIntegerDepth : public EachModeAndDepth {};

// The same blend at 8 and 16 bits agrees with float within the steps of the integer depth.
TEST_P(EachModeAtIntegerDepth, AgreesWithFloatWithinQuantisation) {
  // Levels chosen away from the thresholds of hard light, pin light and hard mix.
  const std::vector<float> levels{30, 90, 140, 200, 240};
  const std::vector<float> alphas{0, 100, 255};
  Image src(Depth::F32, static_cast<int>(levels.size() * alphas.size()), static_cast<int>(levels.size()));
  Image dst(Depth::F32, src.width(), src.height());
  for (int y = 0; y < src.height(); ++y) {
    for (int x = 0; x < src.width(); ++x) {
      auto level = [&](int k) { return levels[k % levels.size()] / 255.0f; };
      const float alpha = alphas[x / levels.size()] / 255.0f;
      src.set(x, y, {level(x), level(x + 2), level(y + 1), alpha});
      dst.set(x, y, {level(y), level(x + y + 3), level(x + 1), alphas[(x + y) % alphas.size()] / 255.0f});
    }
  }
  WorldStore store;
  PF_EffectWorld* floatDst = store.createFrom(dst);
  PF_EffectWorld* intDst = store.createFrom(dst.convertedTo(depth()));
  const PF_CompositeMode mode = CompositeMode(xfer());
  ASSERT_EQ(TransferWhole(store, store.createFrom(src), mode, floatDst), PF_Err_NONE);
  ASSERT_EQ(TransferWhole(store, store.createFrom(src.convertedTo(depth())), mode, intDst), PF_Err_NONE);
  // 8-bit inputs are the float inputs exactly; 16-bit inputs move by up to half a step, which
  // the steepest dodge here amplifies about eighty times.
  const float tolerance = depth() == Depth::U8 ? 0.5f / 255.0f + 1e-6f : 3e-3f;
  const Image actual = store.toImage(*intDst).convertedTo(Depth::F32);
  const Image unclamped = store.toImage(*floatDst);
  for (int y = 0; y < src.height(); ++y) {
    for (int x = 0; x < src.width(); ++x) {
      SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
      auto clampUnit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
      const Rgba f = unclamped.get(x, y);
      const Rgba i = actual.get(x, y);
      EXPECT_NEAR(i.r, clampUnit(f.r), tolerance);
      EXPECT_NEAR(i.g, clampUnit(f.g), tolerance);
      EXPECT_NEAR(i.b, clampUnit(f.b), tolerance);
      EXPECT_NEAR(i.a, clampUnit(f.a), tolerance);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(MenuModes, EachModeAtIntegerDepth,
                         ::testing::Combine(::testing::ValuesIn(MENU_MODES), ::testing::Values(Depth::U8, Depth::U16)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + DepthName(std::get<1>(info.param));
                         });

}  // namespace
