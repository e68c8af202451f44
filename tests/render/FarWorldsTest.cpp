// Worlds about 2^31 pixels from the output: no rectangle wraps round or changes size, a world
// that cannot meet the output is not drawn, and one that does is clipped with its source.
#include <limits>
#include <string>
#include <tuple>

#include "NamedCases.h"
#include "RecordingRender.h"
#include "RenderSupport.h"

namespace render_test {
namespace {

constexpr A_long MIN = std::numeric_limits<A_long>::min();
constexpr A_long MAX = std::numeric_limits<A_long>::max();

std::string PlacementName(A_long placement) { return placement == PLACEMENT_ON_TOP ? "OnTop" : "Behind"; }

// The effect input lies far away; the original fills the output's top-left 2 x 2 pixels.
struct FarInputCase {
  const char* name;
  PF_LRect outputRect;
  A_long inputX, inputY, inputWidth, inputHeight;
};
using pelund::test::PrintTo;

class FarInputTest : public EffectTest, public ::testing::WithParamInterface<std::tuple<FarInputCase, A_long>> {};

TEST_P(FarInputTest, OnlyTheOriginalIsDrawn) {
  const auto& [c, placement] = GetParam();
  host_.setParamValue(PARAM_PLACEMENT, placement);
  host_.setParamValue(PARAM_MODE, 1);
  host_.setParamValue(PARAM_RGB_ONLY, 0);  // so that the original replaces the output's pixels
  const Image input = Pattern(Depth::U8, c.inputWidth, c.inputHeight, c.inputX, c.inputY, 1, true);
  const Image original = Pattern(Depth::U8, 2, 2, c.outputRect.left, c.outputRect.top, 2, true);
  useScene(input, original, 4, 2);
  const simhost::RenderResult result = preRenderAndRender(c.outputRect);
  ASSERT_EQ(result.err, PF_Err_NONE) << host_.report();

  const PF_LRect whole{0, 0, 2, 2};
  const simhost::CallLog& log = host_.log();
  if (placement == PLACEMENT_ON_TOP) {
    EXPECT_EQ(log.count("copy"), 0u) << host_.report();
    ASSERT_EQ(log.count("transfer_rect"), 1u) << host_.report();
    const simhost::CallEntry blend = log.entries("transfer_rect")[0];
    EXPECT_EQ(blend.pointer("src"), result.originalPixels);
    EXPECT_EQ(blend.rect("src_rect"), whole);
    EXPECT_EQ(blend.integer("dest_x"), 0);
    EXPECT_EQ(blend.integer("dest_y"), 0);
  } else {
    EXPECT_EQ(log.count("transfer_rect"), 0u) << host_.report();
    ASSERT_EQ(log.count("copy"), 1u) << host_.report();
    const simhost::CallEntry copy = log.entries("copy")[0];
    EXPECT_EQ(copy.pointer("src"), result.originalPixels);
    EXPECT_EQ(copy.rect("src_rect"), whole);
    EXPECT_EQ(copy.rect("dst_rect"), whole);
  }
  ASSERT_TRUE(result.output);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      const Rgba expected = x < 2 ? original.get(x, y) : Rgba{0, 0, 0, 0};
      EXPECT_EQ(result.output->get(x, y), expected) << "pixel " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, FarInputTest,
    ::testing::Combine(::testing::Values(FarInputCase{"LeftBeyond32Bits", {MAX - 4, 0, MAX, 2}, MIN, 0, 2, 2},
                                         FarInputCase{"TopBeyond32Bits", {0, MAX - 2, 4, MAX}, 0, MIN, 2, 2},
                                         FarInputCase{"WhollyBeyondTheRight", {MIN, 0, MIN + 4, 2}, MAX - 2, 0, 2, 2},
                                         FarInputCase{"RightEdgeBeyond32Bits", {MIN, 0, MIN + 4, 2}, -2, 0, 3, 2},
                                         FarInputCase{"BottomEdgeBeyond32Bits", {0, MIN, 4, MIN + 2}, 0, -41, 35, 60}),
                       ::testing::Values(PLACEMENT_ON_TOP, PLACEMENT_BEHIND)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + PlacementName(std::get<1>(info.param));
    });

// The original is 2^31 - 1 pixels tall or wide and meets the output: only a host that lies
// hands out such a world, so stand-in worlds show what the plug-in passes.
struct HugeOriginalCase {
  const char* name;
  PF_EffectWorld original;
  PF_LRect srcRect, dstRect;  // the part of the original drawn, and where in the output
};

class HugeOriginalTest : public EffectTest,
                         public ::testing::WithParamInterface<std::tuple<HugeOriginalCase, A_long>> {};

TEST_P(HugeOriginalTest, IsClippedToTheOutputWithItsSource) {
  const auto& [c, placement] = GetParam();
  host_.setParamValue(PARAM_PLACEMENT, placement);
  const simhost::PreRenderResult pre = host_.smartPreRender();
  ASSERT_EQ(pre.err, PF_Err_NONE) << host_.report();
  RecordingRender render;
  render.output = StandInWorld(10, 20, 4, 3);
  render.input = StandInWorld(10, 20, 4, 3);
  render.original = c.original;
  ASSERT_EQ(render.run(host_, pre.output.pre_render_data), PF_Err_NONE) << host_.report();

  ASSERT_EQ(render.copies.size(), 1u);
  ASSERT_EQ(render.blends.size(), 1u);
  const RecordedCopy& copy = render.copies[0];
  const RecordedBlend& blend = render.blends[0];
  const PF_LRect wholeInput{0, 0, 4, 3};
  if (placement == PLACEMENT_ON_TOP) {
    EXPECT_TRUE(SamePlace(copy.src, render.input));
    EXPECT_EQ(copy.srcRect, wholeInput);
    EXPECT_EQ(copy.dstRect, wholeInput);
    EXPECT_TRUE(SamePlace(blend.src, render.original));
    EXPECT_EQ(blend.srcRect, c.srcRect);
    EXPECT_EQ(blend.destX, c.dstRect.left);
    EXPECT_EQ(blend.destY, c.dstRect.top);
  } else {
    EXPECT_TRUE(SamePlace(copy.src, render.original));
    EXPECT_EQ(copy.srcRect, c.srcRect);
    EXPECT_EQ(copy.dstRect, c.dstRect);
    EXPECT_TRUE(SamePlace(blend.src, render.input));
    EXPECT_EQ(blend.srcRect, wholeInput);
    EXPECT_EQ(blend.destX, 0);
    EXPECT_EQ(blend.destY, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, HugeOriginalTest,
    ::testing::Combine(
        ::testing::Values(HugeOriginalCase{"Tall", StandInWorld(11, 21, 2, MAX), {0, 0, 2, 2}, {1, 1, 3, 3}},
                          HugeOriginalCase{"Wide", StandInWorld(12, 19, MAX, 2), {0, 1, 2, 2}, {2, 0, 4, 1}}),
        ::testing::Values(PLACEMENT_ON_TOP, PLACEMENT_BEHIND)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + PlacementName(std::get<1>(info.param));
    });

}  // namespace
}  // namespace render_test
