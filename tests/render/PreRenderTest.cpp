// Smart pre-render: the record handed to the render, the request for the effect input, the
// negotiated extents, and every failure path.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>

#include "RenderSupport.h"

namespace render_test {
namespace {

using simhost::PreRenderResult;
using simhost::PreRenderSetup;

class PreRenderTest : public EffectTest {};

TEST_F(PreRenderTest, RequestKeepsEveryHostFieldButForcesPreserveRgbOfZeroAlpha) {
  for (const PF_Boolean hostPreserve : {PF_Boolean{0}, PF_Boolean{1}}) {
    SCOPED_TRACE(int{hostPreserve});
    host.setTime(48, 2, 30);
    host.setInputLayer({{0, 0, 10, 10}, {0, 0, 10, 10}, 10, 10});
    PreRenderSetup setup;
    setup.request.rect = {-7, 3, 91, 45};
    setup.request.field = 2;
    setup.request.channel_mask = 0x0B;
    setup.request.preserve_rgb_of_zero_alpha = hostPreserve;
    setup.request.reserved[0] = 11;
    setup.request.reserved[3] = -12;
    const PreRenderResult result = host.smartPreRender(setup);
    ASSERT_EQ(result.err, PF_Err_NONE) << host.report();

    ASSERT_EQ(result.layerCheckouts.size(), 1u);
    const simhost::LayerCheckout& checkout = result.layerCheckouts[0];
    EXPECT_EQ(checkout.index, PARAM_INPUT);
    EXPECT_EQ(checkout.checkoutId, 0);
    EXPECT_EQ(checkout.time, 48);
    EXPECT_EQ(checkout.timeStep, 2);
    EXPECT_EQ(checkout.timeScale, 30u);
    const PF_RenderRequest& sent = checkout.request;
    EXPECT_EQ(sent.rect, setup.request.rect);
    EXPECT_EQ(sent.field, setup.request.field);
    EXPECT_EQ(sent.channel_mask, setup.request.channel_mask);
    EXPECT_EQ(sent.preserve_rgb_of_zero_alpha, 1);
    EXPECT_EQ(0, std::memcmp(sent.reserved, setup.request.reserved, sizeof sent.reserved));
    EXPECT_EQ(0, std::memcmp(&result.requestAfter, &setup.request, sizeof setup.request))
        << "the host's own request record changed";

    for (const simhost::CallEntry& entry : host.log().entries("checkout_param")) {
      EXPECT_EQ(entry.integer("time"), 48);
      EXPECT_EQ(entry.integer("time_step"), 2);
      EXPECT_EQ(entry.integer("time_scale"), 30);
    }
    host.discardPreRender();
    host.log().clear();
  }
}

struct InfoCase {
  const char* name;
  A_long opacity, mode, placement, rgbOnly;
  double opacityFraction;
  A_long expectMode, expectPlacement;
  bool expectRgbOnly;
};

TEST_F(PreRenderTest, RecordHoldsTheParameterValuesAtTheCurrentTime) {
  const InfoCase cases[] = {
      {"full", PercentFixed(100), 1, 1, 1, 1.0, 1, 1, true},
      {"half", PercentFixed(50), 37, 2, 0, 0.5, 37, 2, false},
      {"zero", 0, 41, 2, 2, 0.0, 41, 2, true},
      {"unchecked values kept", PercentFixed(250), 1000, 7, -3, 2.5, 1000, 7, true},
      {"negative", -PercentFixed(20), -5, 0, 0, -0.2, -5, 0, false},
  };
  for (const InfoCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Values keyed by time show that the checkout asks at the current time.
    host.setTime(5, 1, 24);
    const auto at5 = [](A_long mine) { return [mine](A_long time) { return time == 5 ? mine : 99; }; };
    host.setParamValue(PARAM_OPACITY, at5(c.opacity));
    host.setParamValue(PARAM_MODE, at5(c.mode));
    host.setParamValue(PARAM_PLACEMENT, at5(c.placement));
    host.setParamValue(PARAM_RGB_ONLY, at5(c.rgbOnly));
    host.setInputLayer({{0, 0, 4, 4}, {0, 0, 4, 4}, 4, 4});
    const PreRenderResult result = host.smartPreRender();
    ASSERT_EQ(result.err, PF_Err_NONE) << host.report();
    EXPECT_EQ(Indices(host.log(), "checkout_param", false), (std::vector<std::int64_t>{1, 2, 3, 4}));

    const auto handle = static_cast<PF_Handle>(result.output.pre_render_data);
    const auto memory = host.handleInfo(handle);
    ASSERT_TRUE(memory && memory->live);
    EXPECT_EQ(memory->lockDepth, 0) << "left locked";
    ASSERT_GE(memory->size, sizeof(CompositeInfo));
    EXPECT_NE(result.output.delete_pre_render_data_func, nullptr);
    const CompositeInfo info = *InfoIn(host, handle);
    EXPECT_EQ(info.opacityFraction, c.opacityFraction);
    EXPECT_EQ(info.mode, c.expectMode);
    EXPECT_EQ(info.placement, c.expectPlacement);
    EXPECT_EQ(info.rgbOnly, c.expectRgbOnly);
    // The record is zeroed before it is written, so no fresh host memory shows through.
    const std::size_t rgbOnlyAt = offsetof(CompositeInfo, rgbOnly);
    EXPECT_EQ(memory->bytes[rgbOnlyAt], c.expectRgbOnly ? 1 : 0);
    for (std::size_t i = rgbOnlyAt + 1; i < sizeof(CompositeInfo); ++i) {
      EXPECT_EQ(memory->bytes[i], 0) << "padding byte " << i;
    }
    host.discardPreRender();
    host.log().clear();
  }
}

struct ScaleCase {
  const char* name;
  A_long refWidth, refHeight;
  PF_RationalScale x, y;
  A_long width, height;
};

// The layer's size at the downsampling shows as the maximal extent a tiny input is widened to.
TEST_F(PreRenderTest, MaximalExtentIsWidenedToTheDownsampledLayer) {
  constexpr A_long kMax = std::numeric_limits<A_long>::max();
  const ScaleCase cases[] = {
      {"full size", 1920, 1080, {1, 1}, {1, 1}, 1920, 1080},
      {"half", 1920, 1080, {1, 2}, {1, 2}, 960, 540},
      {"half rounds up", 101, 101, {1, 2}, {1, 2}, 51, 51},
      {"third and two thirds", 1000, 1000, {1, 3}, {2, 3}, 333, 667},
      {"zero denominator is full size", 300, 200, {1, 0}, {1, 0}, 300, 200},
      {"huge saturates", kMax, 2000000000, {4, 1}, {2, 1}, kMax, kMax},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    host.setDownsample(c.x, c.y);
    host.setInputLayer({{1, 1, 2, 2}, {1, 1, 2, 2}, c.refWidth, c.refHeight});
    const PreRenderResult result = host.smartPreRender();
    ASSERT_EQ(result.err, PF_Err_NONE) << host.report();
    EXPECT_EQ(result.output.max_result_rect, (PF_LRect{0, 0, c.width, c.height}));
    EXPECT_EQ(result.output.result_rect, (PF_LRect{1, 1, 2, 2})) << "the result extent is never widened";
    EXPECT_EQ(result.output.flags, PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS);
    host.discardPreRender();
  }
}

struct ExtentCase {
  const char* name;
  PF_LRect inputResult, inputMax;  // what checkout_layer reports
  PF_LRect hostResult, hostMax;    // the output rects as the host passes them
  PF_LRect expectResult, expectMax;
  bool expectExtraPixels;
};

TEST_F(PreRenderTest, ExtentsAreWidenedAndMergedByTheHostRectangleRules) {
  const PF_LRect none{0, 0, 0, 0};
  const PF_LRect small{100, 50, 800, 600};
  const PF_LRect layer{0, 0, 1920, 1080};
  const ExtentCase cases[] = {
      {"inside the layer", small, small, none, none, small, layer, true},
      {"partly beyond", small, {-20, 5, 2000, 1100}, none, none, small, {-20, 0, 2000, 1100}, true},
      {"covers the layer", small, {-20, -10, 2000, 1100}, none, none, small, {-20, -10, 2000, 1100}, false},
      {"exactly the layer", small, layer, none, none, small, layer, false},
      {"empty input not widened", none, small, none, none, none, small, false},
      {"inverted input is empty", {5, 5, 4, 9}, small, none, none, {5, 5, 4, 9}, small, false},
      {"host rects grow to the union",
       small,
       small,
       {-50, 700, 120, 1200},
       {-60, -60, 10, 10},
       {-50, 50, 800, 1200},
       {-60, -60, 1920, 1080},
       true},
      {"host rects kept for empty input",
       none,
       none,
       {3, 4, 5, 6},
       {1, 2, 30, 40},
       {3, 4, 5, 6},
       {1, 2, 30, 40},
       false},
      {"empty host rects copy even empty ones",
       {9, 9, 9, 20},
       {2, 2, 1, 1},
       {7, 7, 7, 7},
       {1, 1, 0, 0},
       {9, 9, 9, 20},
       {2, 2, 1, 1},
       false},
  };
  constexpr PF_RenderOutputFlags kOtherBits = 0x0106;
  for (const ExtentCase& c : cases) {
    SCOPED_TRACE(c.name);
    host.setInputLayer({c.inputResult, c.inputMax, 1920, 1080});
    PreRenderSetup setup;
    setup.resultRect = c.hostResult;
    setup.maxResultRect = c.hostMax;
    setup.flags = kOtherBits;
    const PreRenderResult result = host.smartPreRender(setup);
    ASSERT_EQ(result.err, PF_Err_NONE) << host.report();
    EXPECT_EQ(result.output.result_rect, c.expectResult);
    EXPECT_EQ(result.output.max_result_rect, c.expectMax);
    EXPECT_EQ(result.output.flags,
              static_cast<PF_RenderOutputFlags>(kOtherBits |
                                                (c.expectExtraPixels ? PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS : 0)));
    EXPECT_EQ(result.output.solid, 0);
    host.discardPreRender();
  }
}

struct FaultCase {
  const char* name;
  std::function<void(simhost::Faults&)> arm;
  PF_Err err;
  int paramsCheckedOut;  // successful parameter checkouts, each to be checked in once
  bool layerRequested;
  bool dataStored;
  bool extentWritten;
};

TEST_F(PreRenderTest, EachFailingHostCallEndsThePreRenderCleanly) {
  const FaultCase cases[] = {
      {"handle suite missing", [](auto& f) { f.makeSuiteUnavailable(kPFHandleSuite); }, PF_Err_BAD_CALLBACK_PARAM, 0,
       false, false, false},
      {"no handle", [](auto& f) { f.nullOnCall("host_new_handle", 1); }, PF_Err_OUT_OF_MEMORY, 0, false, false, false},
      {"lock gives null", [](auto& f) { f.nullOnCall("host_lock_handle", 1); }, PF_Err_OUT_OF_MEMORY, 0, false, false,
       false},
      {"opacity checkout", [](auto& f) { f.failOnCall("checkout_param", 1, kErrE); }, kErrE, 0, false, true, false},
      {"mode checkout", [](auto& f) { f.failOnCall("checkout_param", 2, kErrE); }, kErrE, 1, false, true, false},
      {"placement checkout", [](auto& f) { f.failOnCall("checkout_param", 3, kErrE); }, kErrE, 2, false, true, false},
      {"rgb only checkout", [](auto& f) { f.failOnCall("checkout_param", 4, kErrE); }, kErrE, 3, false, true, false},
      {"layer checkout", [](auto& f) { f.failOnCall("checkout_layer", 1, kErrE); }, kErrE, 4, true, true, false},
      {"first checkin", [](auto& f) { f.failOnCall("checkin_param", 1, kErrF); }, kErrF, 4, true, true, true},
      {"last checkin", [](auto& f) { f.failOnCall("checkin_param", 4, kErrF); }, kErrF, 4, true, true, true},
      {"checkout then checkin",
       [](auto& f) {
         f.failOnCall("checkout_param", 3, kErrE);
         f.failOnCall("checkin_param", 1, kErrF);
       },
       kErrE, 2, false, true, false},
      {"layer then checkin",
       [](auto& f) {
         f.failOnCall("checkout_layer", 1, kErrE);
         f.failOnCall("checkin_param", 4, kErrF);
       },
       kErrE, 4, true, true, false},
  };
  const PF_LRect hostRect{1, 2, 3, 4};
  const PF_LRect inputRect{0, 0, 8, 6};
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    host.setInputLayer({inputRect, inputRect, 16, 12});
    c.arm(host.faults());
    PreRenderSetup setup;
    setup.resultRect = hostRect;
    setup.maxResultRect = hostRect;
    const std::size_t handlesBefore = host.liveHandleCount();
    const PreRenderResult result = host.smartPreRender(setup);
    host.faults().clear();
    const simhost::CallLog& log = host.log();

    EXPECT_EQ(result.err, c.err) << host.report();
    const std::vector<std::int64_t> expectedIndices = [&] {
      std::vector<std::int64_t> v;
      for (int i = 1; i <= c.paramsCheckedOut; ++i) v.push_back(i);
      return v;
    }();
    EXPECT_EQ(Indices(log, "checkout_param", true), expectedIndices);
    EXPECT_EQ(Indices(log, "checkin_param", false), expectedIndices);
    EXPECT_EQ(log.count("checkout_layer"), c.layerRequested ? 1u : 0u);
    EXPECT_EQ(result.output.pre_render_data != nullptr, c.dataStored);
    if (c.dataStored) {
      EXPECT_NE(result.output.delete_pre_render_data_func, nullptr);
      // Unlocked before the failed pre-render returned, so the host's release disposed of it cleanly.
      EXPECT_EQ(log.count("host_unlock_handle"), log.count("host_lock_handle"));
    } else {
      EXPECT_EQ(result.output.delete_pre_render_data_func, nullptr);
    }
    if (c.err != PF_Err_NONE) {
      EXPECT_FALSE(result.renderMayFollow);
      EXPECT_EQ(host.liveHandleCount(), handlesBefore) << "the handle of a failed pre-render outlived it";
    }
    EXPECT_EQ(result.output.result_rect, c.extentWritten ? inputRect : hostRect);
    EXPECT_EQ(result.output.max_result_rect, c.extentWritten ? (PF_LRect{0, 0, 16, 12}) : hostRect);
    EXPECT_EQ(result.output.flags, c.extentWritten ? PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS : 0);
    EXPECT_EQ(host.suiteCount(kPFHandleSuite, 2).acquired, host.suiteCount(kPFHandleSuite, 2).released);
    host.discardPreRender();
    host.log().clear();
  }
}

}  // namespace
}  // namespace render_test
