// Smart render: the calls it makes to build the output, what it leaves transparent, and every
// failure path.
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "Faults.h"
#include "NamedCases.h"
#include "RenderSupport.h"

namespace render_test {
namespace {

using simhost::CallEntry;
using simhost::RenderResult;

const std::vector<std::string> RENDER_OPS = {
    "host_lock_handle", "checkout_layer_pixels", "checkout_output",   "fill", "checkout_param", "copy",
    "transfer_rect",    "checkin_param",         "host_unlock_handle"};

// An opaque 8-bit pattern, made in the test that uses it: a table of images would be made in every
// process that runs any one of this program's tests.
struct OpaqueLayer {
  int width, height, originX, originY, seed;
};

struct PlacementCase {
  const char* name;
  A_long placement;
  OpaqueLayer input, original;
  PF_LRect output;
  bool baseIsInput;
  PF_LRect baseSource, baseDest, overlaySource;
  A_long destX, destY;
};
using pelund::test::PrintTo;

class PlacementTest : public EffectTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, BaseIsCopiedAndOverlayBlendedAtTheirOffsetsInTheOutput) {
  const PlacementCase& c = GetParam();
  host_.setParamValue(PARAM_PLACEMENT, c.placement);
  host_.setTime(12, 3, 25);
  const auto pattern = [](const OpaqueLayer& l) {
    return Pattern(Depth::U8, l.width, l.height, l.originX, l.originY, l.seed, true);
  };
  useScene(pattern(c.input), pattern(c.original), 1920, 1080);
  const RenderResult result = preRenderAndRender(c.output);
  ASSERT_EQ(result.err, PF_Err_NONE) << host_.report();
  const simhost::CallLog& log = host_.log();
  EXPECT_EQ(log.ops(RENDER_OPS), RENDER_OPS);

  const CallEntry fill = log.entries("fill").at(0);
  EXPECT_EQ(fill.pointer("world"), result.outputPixels);
  EXPECT_EQ(fill.pointer("rect"), nullptr);
  for (const char* channel : {"alpha", "red", "green", "blue"}) EXPECT_EQ(fill.integer(channel), 0) << channel;

  const CallEntry original = log.entries("checkout_param").at(0);
  EXPECT_EQ(original.integer("index"), PARAM_INPUT);
  EXPECT_EQ(original.integer("time"), 12);
  EXPECT_EQ(original.integer("time_step"), 3);
  EXPECT_EQ(original.integer("time_scale"), 25);

  const CallEntry copy = log.entries("copy").at(0);
  EXPECT_EQ(copy.pointer("src"), c.baseIsInput ? result.inputPixels : result.originalPixels);
  EXPECT_EQ(copy.pointer("dst"), result.outputPixels);
  EXPECT_EQ(copy.rect("src_rect"), c.baseSource);
  EXPECT_EQ(copy.rect("dst_rect"), c.baseDest);

  const CallEntry blend = log.entries("transfer_rect").at(0);
  EXPECT_EQ(blend.pointer("src"), c.baseIsInput ? result.originalPixels : result.inputPixels);
  EXPECT_EQ(blend.pointer("dst"), result.outputPixels);
  EXPECT_EQ(blend.rect("src_rect"), c.overlaySource);
  EXPECT_EQ(blend.integer("dest_x"), c.destX);
  EXPECT_EQ(blend.integer("dest_y"), c.destY);
  EXPECT_EQ(blend.integer("quality"), PF_Quality_HI);
  EXPECT_EQ(blend.integer("mode_flags"), PF_MF_Alpha_STRAIGHT);
  EXPECT_EQ(blend.integer("field"), PF_Field_FRAME);
  EXPECT_EQ(blend.pointer("mask"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Worlds, PlacementTest,
                         ::testing::Values(PlacementCase{"OnTopWorkedExample",
                                                         PLACEMENT_ON_TOP,
                                                         {1920, 1080, 0, 0, 3},
                                                         {1000, 500, 200, 100, 4},
                                                         {-100, -50, 1900, 1100},
                                                         true,
                                                         {0, 0, 1920, 1080},
                                                         {100, 50, 2020, 1130},
                                                         {0, 0, 1000, 500},
                                                         300,
                                                         150},
                                           PlacementCase{"BehindWorkedExample",
                                                         PLACEMENT_BEHIND,
                                                         {1920, 1080, 0, 0, 3},
                                                         {1000, 500, 200, 100, 4},
                                                         {-100, -50, 1900, 1100},
                                                         false,
                                                         {0, 0, 1000, 500},
                                                         {300, 150, 1300, 650},
                                                         {0, 0, 1920, 1080},
                                                         100,
                                                         50},
                                           PlacementCase{"OriginsEqualTheOutputs",
                                                         PLACEMENT_ON_TOP,
                                                         {6, 4, 3, 2, 5},
                                                         {6, 4, 3, 2, 6},
                                                         {3, 2, 9, 6},
                                                         true,
                                                         {0, 0, 6, 4},
                                                         {0, 0, 6, 4},
                                                         {0, 0, 6, 4},
                                                         0,
                                                         0},
                                           PlacementCase{"LeftOfAndAboveTheOutput",
                                                         PLACEMENT_BEHIND,
                                                         {6, 4, 0, 0, 7},
                                                         {2, 3, -5, -3, 8},
                                                         {1, 1, 7, 5},
                                                         false,
                                                         {0, 0, 2, 3},
                                                         {-6, -4, -4, -1},
                                                         {0, 0, 6, 4},
                                                         -1,
                                                         -1}),
                         CaseName<PlacementCase>);

struct TransparentCase {
  const char* name;
  bool originalPixels;
  A_long placement;
};

class TransparentTest : public EffectTest, public ::testing::WithParamInterface<std::tuple<TransparentCase, Depth>> {};

TEST_P(TransparentTest, NothingIsDrawnAndTheOriginalIsCheckedIn) {
  const auto& [c, depth] = GetParam();
  host_.setParamValue(PARAM_PLACEMENT, c.placement);
  useScene(Pattern(depth, 4, 3, 0, 0, 1, true),
           c.originalPixels ? std::optional<Image>(Pattern(depth, 4, 3, 0, 0, 2, true)) : std::nullopt, 4, 3);
  const RenderResult result = preRenderAndRender({-1, -1, 5, 4}, depth);
  EXPECT_EQ(result.err, PF_Err_NONE) << host_.report();
  ASSERT_TRUE(result.output);
  EXPECT_TRUE(AllZero(*result.output));
  EXPECT_EQ(host_.log().count("copy"), 0u);
  EXPECT_EQ(host_.log().count("transfer_rect"), 0u);
  EXPECT_EQ(Indices(host_.log(), "checkin_param", false), (std::vector<std::int64_t>{PARAM_INPUT}));
}

INSTANTIATE_TEST_SUITE_P(
    Frames, TransparentTest,
    ::testing::Combine(::testing::Values(TransparentCase{"NoOriginalPixelsOnTop", false, PLACEMENT_ON_TOP},
                                         TransparentCase{"NoOriginalPixelsBehind", false, PLACEMENT_BEHIND},
                                         TransparentCase{"Placement0", true, 0}, TransparentCase{"Placement3", true, 3},
                                         TransparentCase{"PlacementMinus1", true, -1}),
                       ::testing::Values(Depth::U8, Depth::U16, Depth::F32)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + DepthName(std::get<1>(info.param));
    });

using SmartRenderTest = EffectTest;

// A host that lost the pre-render's data: nothing to lock, nothing checked out or drawn.
TEST_F(SmartRenderTest, NullPreRenderDataGives516AndCallsNothing) {
  useScene(Pattern(Depth::U8, 2, 2, 0, 0, 1, true), Pattern(Depth::U8, 2, 2, 0, 0, 2, true), 2, 2);
  ASSERT_EQ(host_.smartPreRender().err, PF_Err_NONE) << host_.report();
  host_.log().clear();
  simhost::RenderSetup setup;
  setup.outputRect = {0, 0, 2, 2};
  setup.preRenderDataOverride = nullptr;
  const RenderResult result = host_.smartRender(setup);
  EXPECT_EQ(result.err, PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(host_.log().ops(RENDER_OPS), std::vector<std::string>{}) << host_.report();
}

enum class Output { UNCHECKED, CLEARED, COMPOSITE };

struct RenderFaultCase {
  const char* name;
  std::function<void(simhost::Faults&)> arm;
  PF_Err err;
  std::vector<std::string> ops;  // the calls of RENDER_OPS, in order
  Output output;
};

class RenderFaultTest : public EffectTest, public ::testing::WithParamInterface<RenderFaultCase> {};

TEST_P(RenderFaultTest, EndsTheRenderCleanly) {
  const RenderFaultCase& c = GetParam();
  host_.setParamValue(PARAM_PLACEMENT, PLACEMENT_ON_TOP);
  host_.setParamValue(PARAM_MODE, 6);
  host_.setParamValue(PARAM_OPACITY, PercentFixed(70));
  useScene(Pattern(Depth::U8, 4, 3, 1, 0, 1, false), Pattern(Depth::U8, 3, 3, 0, 1, 2, false), 5, 4);
  const PF_LRect outputRect{0, 0, 5, 4};
  const RenderResult reference = preRenderAndRender(outputRect);
  ASSERT_EQ(reference.err, PF_Err_NONE) << host_.report();
  ASSERT_TRUE(reference.output);
  ASSERT_FALSE(AllZero(*reference.output));

  const RenderResult result = preRenderAndRender(outputRect, Depth::U8, [&] { c.arm(host_.faults()); });
  host_.faults().clear();
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(host_.log().ops(RENDER_OPS), c.ops) << host_.report();
  ASSERT_TRUE(result.output);
  switch (c.output) {
    case Output::UNCHECKED:
      break;  // never cleared, or partly drawn: the call list says what happened
    case Output::CLEARED:
      EXPECT_TRUE(AllZero(*result.output));
      break;
    case Output::COMPOSITE:
      EXPECT_TRUE(*result.output == *reference.output);
      break;
  }
  // Whatever failed, the record is released afterwards without a host error: see TearDown.
}

const std::vector<std::string> UP_TO_FILL = {"host_lock_handle", "checkout_layer_pixels", "checkout_output", "fill"};

std::vector<std::string> Then(std::vector<std::string> ops, std::initializer_list<const char*> more) {
  ops.insert(ops.end(), more.begin(), more.end());
  return ops;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RenderFaultTest,
    ::testing::Values(
        RenderFaultCase{
            "HandleSuiteRefused",
            [](auto& f) { f.failOnCall(simhost::Faults::acquireOp(kPFHandleSuite), 1, PF_Err_BAD_CALLBACK_PARAM); },
            PF_Err_BAD_CALLBACK_PARAM,
            {},
            Output::UNCHECKED},
        RenderFaultCase{"HandleSuiteNull",
                        [](auto& f) { f.nullOnCall(simhost::Faults::acquireOp(kPFHandleSuite), 1); },
                        PF_Err_BAD_CALLBACK_PARAM,
                        {},
                        Output::UNCHECKED},
        RenderFaultCase{"LockGivesNull",
                        [](auto& f) { f.nullOnCall("host_lock_handle", 1); },
                        PF_Err_BAD_CALLBACK_PARAM,
                        {"host_lock_handle"},
                        Output::UNCHECKED},
        RenderFaultCase{"InputCheckout",
                        [](auto& f) { f.failOnCall("checkout_layer_pixels", 1, ERR_E); },
                        ERR_E,
                        {"host_lock_handle", "checkout_layer_pixels", "host_unlock_handle"},
                        Output::UNCHECKED},
        RenderFaultCase{"InputWorldMissing",
                        [](auto& f) { f.nullOnCall("checkout_layer_pixels", 1); },
                        PF_Err_INTERNAL_STRUCT_DAMAGED,
                        {"host_lock_handle", "checkout_layer_pixels", "host_unlock_handle"},
                        Output::UNCHECKED},
        RenderFaultCase{"OutputCheckout",
                        [](auto& f) { f.failOnCall("checkout_output", 1, ERR_E); },
                        ERR_E,
                        {"host_lock_handle", "checkout_layer_pixels", "checkout_output", "host_unlock_handle"},
                        Output::UNCHECKED},
        RenderFaultCase{"OutputWorldMissing",
                        [](auto& f) { f.nullOnCall("checkout_output", 1); },
                        PF_Err_INTERNAL_STRUCT_DAMAGED,
                        {"host_lock_handle", "checkout_layer_pixels", "checkout_output", "host_unlock_handle"},
                        Output::UNCHECKED},
        RenderFaultCase{"Fill", [](auto& f) { f.failOnCall("fill", 1, ERR_E); }, ERR_E,
                        Then(UP_TO_FILL, {"host_unlock_handle"}), Output::UNCHECKED},
        RenderFaultCase{"OriginalCheckout", [](auto& f) { f.failOnCall("checkout_param", 1, ERR_E); }, ERR_E,
                        Then(UP_TO_FILL, {"checkout_param", "host_unlock_handle"}), Output::CLEARED},
        RenderFaultCase{"Copy", [](auto& f) { f.failOnCall("copy", 1, ERR_E); }, ERR_E,
                        Then(UP_TO_FILL, {"checkout_param", "copy", "checkin_param", "host_unlock_handle"}),
                        Output::CLEARED},
        RenderFaultCase{
            "Blend", [](auto& f) { f.failOnCall("transfer_rect", 1, ERR_E); }, ERR_E,
            Then(UP_TO_FILL, {"checkout_param", "copy", "transfer_rect", "checkin_param", "host_unlock_handle"}),
            Output::UNCHECKED},
        RenderFaultCase{"Checkin", [](auto& f) { f.failOnCall("checkin_param", 1, ERR_F); }, ERR_F, RENDER_OPS,
                        Output::COMPOSITE},
        RenderFaultCase{"CopyThenCheckin",
                        [](auto& f) {
                          f.failOnCall("copy", 1, ERR_E);
                          f.failOnCall("checkin_param", 1, ERR_F);
                        },
                        ERR_E, Then(UP_TO_FILL, {"checkout_param", "copy", "checkin_param", "host_unlock_handle"}),
                        Output::CLEARED}),
    CaseName<RenderFaultCase>);

}  // namespace
}  // namespace render_test
