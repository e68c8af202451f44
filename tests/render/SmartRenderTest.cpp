// Smart render: the calls it makes to build the output, the composite mode it hands to the
// blend, and every failure path.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Faults.h"
#include "RenderSupport.h"

namespace render_test {
namespace {

using simhost::CallEntry;
using simhost::RenderResult;

const std::vector<std::string> kRenderOps = {
    "host_lock_handle", "checkout_layer_pixels", "checkout_output",   "fill", "checkout_param", "copy",
    "transfer_rect",    "checkin_param",         "host_unlock_handle"};

class SmartRenderTest : public EffectTest {
 protected:
  // A small frame whose transfer_rect call shows the composite mode.
  void UseSmallScene() {
    UseScene(Pattern(Depth::U8, 3, 2, 0, 0, 1, true), Pattern(Depth::U8, 2, 2, 1, 0, 2, false), 3, 2);
  }
  PF_CompositeMode ModeOfRender() {
    const RenderResult result = PreRenderAndRender({0, 0, 3, 2});
    EXPECT_EQ(result.err, PF_Err_NONE) << host.report();
    const std::vector<CallEntry> blends = host.log().entries("transfer_rect");
    if (blends.size() != 1) {
      ADD_FAILURE() << "expected one transfer_rect\n" << host.report();
      return {};
    }
    return blends[0].compositeMode("mode");
  }
};

struct PlacementCase {
  const char* name;
  A_long placement;
  Image input, original;
  PF_LRect output;
  bool baseIsInput;
  PF_LRect baseSource, baseDest, overlaySource;
  A_long destX, destY;
};

TEST_F(SmartRenderTest, BaseIsCopiedAndOverlayBlendedAtTheirOffsetsInTheOutput) {
  const Image bigInput = Pattern(Depth::U8, 1920, 1080, 0, 0, 3, true);
  const Image bigOriginal = Pattern(Depth::U8, 1000, 500, 200, 100, 4, true);
  const PlacementCase cases[] = {
      {"on top, worked example",
       PLACEMENT_ON_TOP,
       bigInput,
       bigOriginal,
       {-100, -50, 1900, 1100},
       true,
       {0, 0, 1920, 1080},
       {100, 50, 2020, 1130},
       {0, 0, 1000, 500},
       300,
       150},
      {"behind, worked example",
       PLACEMENT_BEHIND,
       bigInput,
       bigOriginal,
       {-100, -50, 1900, 1100},
       false,
       {0, 0, 1000, 500},
       {300, 150, 1300, 650},
       {0, 0, 1920, 1080},
       100,
       50},
      {"origins equal the output's",
       PLACEMENT_ON_TOP,
       Pattern(Depth::U8, 6, 4, 3, 2, 5, true),
       Pattern(Depth::U8, 6, 4, 3, 2, 6, true),
       {3, 2, 9, 6},
       true,
       {0, 0, 6, 4},
       {0, 0, 6, 4},
       {0, 0, 6, 4},
       0,
       0},
      {"left of and above the output",
       PLACEMENT_BEHIND,
       Pattern(Depth::U8, 6, 4, 0, 0, 7, true),
       Pattern(Depth::U8, 2, 3, -5, -3, 8, true),
       {1, 1, 7, 5},
       false,
       {0, 0, 2, 3},
       {-6, -4, -4, -1},
       {0, 0, 6, 4},
       -1,
       -1},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    host.setParamValue(PARAM_PLACEMENT, c.placement);
    host.setTime(12, 3, 25);
    UseScene(c.input, c.original, 1920, 1080);
    const RenderResult result = PreRenderAndRender(c.output);
    ASSERT_EQ(result.err, PF_Err_NONE) << host.report();
    const simhost::CallLog& log = host.log();
    EXPECT_EQ(log.ops(kRenderOps), kRenderOps);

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
    host.log().clear();
  }
}

// An origin difference beyond 32 bits saturates instead of wrapping round into the output.
// Far to the left the saturated rectangle keeps the world's width; far to the right it
// collapses to nothing. Either way the host clips it away.
TEST_F(SmartRenderTest, OffsetsBeyondThirtyTwoBitsSaturate) {
  constexpr A_long kMin = std::numeric_limits<A_long>::min();
  constexpr A_long kMax = std::numeric_limits<A_long>::max();
  struct Case {
    const char* name;
    A_long worldX;
    PF_LRect outputRect;
    PF_LRect expectedCopyDest;
    A_long expectedBlendX;
  };
  const Case cases[] = {
      {"worlds far left", kMin, {kMax - 4, 0, kMax, 2}, {kMin, 0, kMin + 2, 2}, kMin},
      {"worlds far right", kMax - 2, {kMin, 0, kMin + 4, 2}, {kMax, 0, kMax, 2}, kMax},
  };
  for (const Case& c : cases) {
    for (const A_long placement : {PLACEMENT_ON_TOP, PLACEMENT_BEHIND}) {
      SCOPED_TRACE(std::string(c.name) + ", placement " + std::to_string(placement));
      host.setParamValue(PARAM_PLACEMENT, placement);
      UseScene(Pattern(Depth::U8, 2, 2, c.worldX, 0, 1, true), Pattern(Depth::U8, 2, 2, c.worldX, 0, 2, true), 4, 4);
      const RenderResult result = PreRenderAndRender(c.outputRect);
      ASSERT_EQ(result.err, PF_Err_NONE) << host.report();
      const CallEntry copy = host.log().entries("copy").at(0);
      EXPECT_EQ(copy.rect("src_rect"), (PF_LRect{0, 0, 2, 2}));
      EXPECT_EQ(copy.rect("dst_rect"), c.expectedCopyDest);
      const CallEntry blend = host.log().entries("transfer_rect").at(0);
      EXPECT_EQ(blend.integer("dest_x"), c.expectedBlendX);
      EXPECT_EQ(blend.integer("dest_y"), 0);
      ASSERT_TRUE(result.output);
      EXPECT_TRUE(AllZero(*result.output)) << "a far-away world must not land in the output";
      host.log().clear();
    }
  }
}

TEST_F(SmartRenderTest, OpacityIsRoundedAndSaturatedIntoBothForms) {
  struct Case {
    const char* name;
    PF_Fixed slider;
    int opacity, opacitySu;
  };
  const Case cases[] = {
      {"100 %", PercentFixed(100), 255, 32768},
      {"50 %", PercentFixed(50), 128, 16384},
      {"25 %", PercentFixed(25), 64, 8192},
      {"1 %", PercentFixed(1), 3, 328},
      {"0 %", 0, 0, 0},
      {"150 %", PercentFixed(150), 255, 32768},
      {"-10 %", -PercentFixed(10), 0, 0},
      {"largest fixed", std::numeric_limits<PF_Fixed>::max(), 255, 32768},
      {"smallest fixed", std::numeric_limits<PF_Fixed>::min(), 0, 0},
  };
  UseSmallScene();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.setParamValue(PARAM_OPACITY, c.slider);
    const PF_CompositeMode mode = ModeOfRender();
    EXPECT_EQ(int{mode.opacity}, c.opacity);
    EXPECT_EQ(int{mode.opacitySu}, c.opacitySu);
    EXPECT_EQ(mode.rand_seed, 0);
    host.log().clear();
  }
}

TEST_F(SmartRenderTest, EveryMenuItemAndOutOfRangeItemsSelectTheirTransferMode) {
  // Item → PF_TransferMode; dividers take the mode of the item after them, unknown items Copy.
  const std::vector<std::pair<A_long, PF_TransferMode>> table = {
      {1, 0},   {2, 1},   {3, 2},   {4, 10},  {5, 10},  {6, 5},   {7, 30},  {8, 28},  {9, 24},
      {10, 4},  {11, 4},  {12, 11}, {13, 6},  {14, 29}, {15, 27}, {16, 23}, {17, 7},  {18, 7},
      {19, 8},  {20, 9},  {21, 31}, {22, 32}, {23, 33}, {24, 34}, {25, 26}, {26, 26}, {27, 12},
      {28, 25}, {29, 13}, {30, 13}, {31, 14}, {32, 15}, {33, 16}, {34, 17}, {35, 17}, {36, 18},
      {37, 19}, {38, 20}, {39, 22}, {40, 22}, {41, 21}, {0, 0},   {-1, 0},  {42, 0},  {1000, 0},
  };
  UseSmallScene();
  for (const auto& [item, xfer] : table) {
    SCOPED_TRACE("item " + std::to_string(item));
    host.setParamValue(PARAM_MODE, item);
    const PF_CompositeMode mode = ModeOfRender();
    EXPECT_EQ(mode.xfer, xfer);
    EXPECT_EQ(mode.rand_seed, 0);
    host.log().clear();
  }
}

TEST_F(SmartRenderTest, RgbOnlyAppliesToColourModesOnly) {
  struct Case {
    A_long item, checkbox;
    bool rgbOnly;
  };
  const Case cases[] = {{33, 1, true}, {34, 1, false}, {35, 1, false}, {41, 1, false}, {1, 1, true},   {0, 1, true},
                        {-7, 1, true}, {42, 1, false}, {33, 0, false}, {1, 0, false},  {41, 0, false}, {12, 2, true}};
  UseSmallScene();
  for (const Case& c : cases) {
    SCOPED_TRACE("item " + std::to_string(c.item) + " checkbox " + std::to_string(c.checkbox));
    host.setParamValue(PARAM_MODE, c.item);
    host.setParamValue(PARAM_RGB_ONLY, c.checkbox);
    EXPECT_EQ(ModeOfRender().rgb_only, c.rgbOnly ? 1 : 0);
    host.log().clear();
  }
}

TEST_F(SmartRenderTest, NoOriginalPixelsOrUnknownPlacementGiveTransparentBlack) {
  struct Case {
    const char* name;
    bool originalPixels;
    A_long placement;
  };
  const Case cases[] = {{"no original pixels, on top", false, PLACEMENT_ON_TOP},
                        {"no original pixels, behind", false, PLACEMENT_BEHIND},
                        {"placement 0", true, 0},
                        {"placement 3", true, 3},
                        {"placement -1", true, -1}};
  for (const Depth depth : {Depth::U8, Depth::U16, Depth::F32}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(static_cast<int>(depth)) + " bits");
      host.setParamValue(PARAM_PLACEMENT, c.placement);
      UseScene(Pattern(depth, 4, 3, 0, 0, 1, true),
               c.originalPixels ? std::optional<Image>(Pattern(depth, 4, 3, 0, 0, 2, true)) : std::nullopt, 4, 3);
      const RenderResult result = PreRenderAndRender({-1, -1, 5, 4}, depth);
      EXPECT_EQ(result.err, PF_Err_NONE) << host.report();
      ASSERT_TRUE(result.output);
      EXPECT_TRUE(AllZero(*result.output));
      EXPECT_EQ(host.log().count("copy"), 0u);
      EXPECT_EQ(host.log().count("transfer_rect"), 0u);
      EXPECT_EQ(Indices(host.log(), "checkin_param", false), (std::vector<std::int64_t>{PARAM_INPUT}));
      host.log().clear();
    }
  }
}

enum class Output { Unchecked, Cleared, Composite };

struct RenderFaultCase {
  const char* name;
  std::function<void(simhost::Faults&)> arm;
  PF_Err err;
  std::vector<std::string> ops;  // the calls of kRenderOps, in order
  Output output;
};

TEST_F(SmartRenderTest, EachFailingHostCallEndsTheRenderCleanly) {
  const std::string acquireHandles = simhost::Faults::acquireOp(kPFHandleSuite);
  const std::vector<std::string> upToFill = {"host_lock_handle", "checkout_layer_pixels", "checkout_output", "fill"};
  auto then = [](std::vector<std::string> ops, std::initializer_list<const char*> more) {
    ops.insert(ops.end(), more.begin(), more.end());
    return ops;
  };
  const RenderFaultCase cases[] = {
      {"handle suite refused",
       [&](auto& f) { f.failOnCall(acquireHandles, 1, PF_Err_BAD_CALLBACK_PARAM); },
       PF_Err_BAD_CALLBACK_PARAM,
       {},
       Output::Unchecked},
      {"handle suite null",
       [&](auto& f) { f.nullOnCall(acquireHandles, 1); },
       PF_Err_BAD_CALLBACK_PARAM,
       {},
       Output::Unchecked},
      {"lock gives null",
       [](auto& f) { f.nullOnCall("host_lock_handle", 1); },
       PF_Err_BAD_CALLBACK_PARAM,
       {"host_lock_handle"},
       Output::Unchecked},
      {"input checkout",
       [](auto& f) { f.failOnCall("checkout_layer_pixels", 1, kErrE); },
       kErrE,
       {"host_lock_handle", "checkout_layer_pixels", "host_unlock_handle"},
       Output::Unchecked},
      {"input world missing",
       [](auto& f) { f.nullOnCall("checkout_layer_pixels", 1); },
       PF_Err_INTERNAL_STRUCT_DAMAGED,
       {"host_lock_handle", "checkout_layer_pixels", "host_unlock_handle"},
       Output::Unchecked},
      {"output checkout",
       [](auto& f) { f.failOnCall("checkout_output", 1, kErrE); },
       kErrE,
       {"host_lock_handle", "checkout_layer_pixels", "checkout_output", "host_unlock_handle"},
       Output::Unchecked},
      {"output world missing",
       [](auto& f) { f.nullOnCall("checkout_output", 1); },
       PF_Err_INTERNAL_STRUCT_DAMAGED,
       {"host_lock_handle", "checkout_layer_pixels", "checkout_output", "host_unlock_handle"},
       Output::Unchecked},
      {"fill", [](auto& f) { f.failOnCall("fill", 1, kErrE); }, kErrE, then(upToFill, {"host_unlock_handle"}),
       Output::Unchecked},
      {"original checkout", [](auto& f) { f.failOnCall("checkout_param", 1, kErrE); }, kErrE,
       then(upToFill, {"checkout_param", "host_unlock_handle"}), Output::Cleared},
      {"copy", [](auto& f) { f.failOnCall("copy", 1, kErrE); }, kErrE,
       then(upToFill, {"checkout_param", "copy", "checkin_param", "host_unlock_handle"}), Output::Cleared},
      {"blend", [](auto& f) { f.failOnCall("transfer_rect", 1, kErrE); }, kErrE,
       then(upToFill, {"checkout_param", "copy", "transfer_rect", "checkin_param", "host_unlock_handle"}),
       Output::Unchecked},
      {"checkin", [](auto& f) { f.failOnCall("checkin_param", 1, kErrF); }, kErrF, kRenderOps, Output::Composite},
      {"copy then checkin",
       [](auto& f) {
         f.failOnCall("copy", 1, kErrE);
         f.failOnCall("checkin_param", 1, kErrF);
       },
       kErrE, then(upToFill, {"checkout_param", "copy", "checkin_param", "host_unlock_handle"}), Output::Cleared},
  };
  host.setParamValue(PARAM_PLACEMENT, PLACEMENT_ON_TOP);
  host.setParamValue(PARAM_MODE, 6);
  host.setParamValue(PARAM_OPACITY, PercentFixed(70));
  UseScene(Pattern(Depth::U8, 4, 3, 1, 0, 1, false), Pattern(Depth::U8, 3, 3, 0, 1, 2, false), 5, 4);
  const PF_LRect outputRect{0, 0, 5, 4};
  const RenderResult reference = PreRenderAndRender(outputRect);
  ASSERT_EQ(reference.err, PF_Err_NONE) << host.report();
  ASSERT_TRUE(reference.output);
  ASSERT_FALSE(AllZero(*reference.output));

  for (const RenderFaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RenderResult result = PreRenderAndRender(outputRect, Depth::U8, [&] { c.arm(host.faults()); });
    host.faults().clear();
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(host.log().ops(kRenderOps), c.ops) << host.report();
    ASSERT_TRUE(result.output);
    switch (c.output) {
      case Output::Unchecked:
        break;  // never cleared, or partly drawn: the call list says what happened
      case Output::Cleared:
        EXPECT_TRUE(AllZero(*result.output));
        break;
      case Output::Composite:
        EXPECT_TRUE(*result.output == *reference.output);
        break;
    }
    // Whatever failed, the record is released afterwards without a host error: see TearDown.
    host.log().clear();
  }
}

}  // namespace
}  // namespace render_test
