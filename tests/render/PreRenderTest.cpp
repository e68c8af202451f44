// Smart pre-render: the record handed to the render, the request for the effect input, the
// negotiated extents, and every failure path.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "NamedCases.h"
#include "RenderSupport.h"

namespace render_test {
namespace {

using simhost::PreRenderResult;
using simhost::PreRenderSetup;

class RequestTest : public EffectTest, public ::testing::WithParamInterface<PF_Boolean> {};

TEST_P(RequestTest, KeepsEveryHostFieldButForcesPreserveRgbOfZeroAlpha) {
  const PF_Boolean hostPreserve = GetParam();
  host_.setTime(48, 2, 30);
  host_.setInputLayer({{0, 0, 10, 10}, {0, 0, 10, 10}, 10, 10});
  PreRenderSetup setup;
  setup.request.rect = {-7, 3, 91, 45};
  setup.request.field = 2;
  setup.request.channel_mask = 0x0B;
  setup.request.preserve_rgb_of_zero_alpha = hostPreserve;
  setup.request.reserved[0] = 11;
  setup.request.reserved[3] = -12;
  const PreRenderResult result = host_.smartPreRender(setup);
  ASSERT_EQ(result.err, PF_Err_NONE) << host_.report();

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

  for (const simhost::CallEntry& entry : host_.log().entries("checkout_param")) {
    EXPECT_EQ(entry.integer("time"), 48);
    EXPECT_EQ(entry.integer("time_step"), 2);
    EXPECT_EQ(entry.integer("time_scale"), 30);
  }
}

INSTANTIATE_TEST_SUITE_P(HostPreserve, RequestTest, ::testing::Values(PF_Boolean{0}, PF_Boolean{1}),
                         [](const auto& info) { return info.param != 0 ? "True" : "False"; });

struct InfoCase {
  const char* name;
  A_long opacity, mode, placement, rgbOnly;
  double opacityFraction;
  A_long expectMode, expectPlacement;
  bool expectRgbOnly;
};
using pelund::test::PrintTo;

class RecordTest : public EffectTest, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(RecordTest, HoldsTheParameterValuesAtTheCurrentTime) {
  const InfoCase& c = GetParam();
  // Values keyed by time show that the checkout asks at the current time.
  host_.setTime(5, 1, 24);
  const auto at5 = [](A_long mine) { return [mine](A_long time) { return time == 5 ? mine : 99; }; };
  host_.setParamValue(PARAM_OPACITY, at5(c.opacity));
  host_.setParamValue(PARAM_MODE, at5(c.mode));
  host_.setParamValue(PARAM_PLACEMENT, at5(c.placement));
  host_.setParamValue(PARAM_RGB_ONLY, at5(c.rgbOnly));
  host_.setInputLayer({{0, 0, 4, 4}, {0, 0, 4, 4}, 4, 4});
  const PreRenderResult result = host_.smartPreRender();
  ASSERT_EQ(result.err, PF_Err_NONE) << host_.report();
  EXPECT_EQ(Indices(host_.log(), "checkout_param", false), (std::vector<std::int64_t>{1, 2, 3, 4}));

  const auto handle = static_cast<PF_Handle>(result.output.pre_render_data);
  const auto memory = host_.handleInfo(handle);
  ASSERT_TRUE(memory && memory->live);
  EXPECT_EQ(memory->lockDepth, 0) << "left locked";
  ASSERT_GE(memory->size, sizeof(CompositeInfo));
  EXPECT_NE(result.output.delete_pre_render_data_func, nullptr);
  const CompositeInfo info = *InfoIn(host_, handle);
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
}

INSTANTIATE_TEST_SUITE_P(Values, RecordTest,
                         ::testing::Values(InfoCase{"Full", PercentFixed(100), 1, 1, 1, 1.0, 1, 1, true},
                                           InfoCase{"Half", PercentFixed(50), 37, 2, 0, 0.5, 37, 2, false},
                                           InfoCase{"Zero", 0, 41, 2, 2, 0.0, 41, 2, true},
                                           InfoCase{"UncheckedValuesKept", PercentFixed(250), 1000, 7, -3, 2.5, 1000, 7,
                                                    true},
                                           InfoCase{"Negative", -PercentFixed(20), -5, 0, 0, -0.2, -5, 0, false}),
                         CaseName<InfoCase>);

struct ScaleCase {
  const char* name;
  A_long refWidth, refHeight;
  PF_RationalScale x, y;
  A_long width, height;
};

class DownsampleTest : public EffectTest, public ::testing::WithParamInterface<ScaleCase> {};

// The layer's size at the downsampling shows as the maximal extent a tiny input is widened to.
TEST_P(DownsampleTest, MaximalExtentIsWidenedToTheDownsampledLayer) {
  const ScaleCase& c = GetParam();
  host_.setDownsample(c.x, c.y);
  host_.setInputLayer({{1, 1, 2, 2}, {1, 1, 2, 2}, c.refWidth, c.refHeight});
  const PreRenderResult result = host_.smartPreRender();
  ASSERT_EQ(result.err, PF_Err_NONE) << host_.report();
  EXPECT_EQ(result.output.max_result_rect, (PF_LRect{0, 0, c.width, c.height}));
  EXPECT_EQ(result.output.result_rect, (PF_LRect{1, 1, 2, 2})) << "the result extent is never widened";
  EXPECT_EQ(result.output.flags, PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS);
}

constexpr A_long MAX = std::numeric_limits<A_long>::max();

INSTANTIATE_TEST_SUITE_P(Factors, DownsampleTest,
                         ::testing::Values(ScaleCase{"FullSize", 1920, 1080, {1, 1}, {1, 1}, 1920, 1080},
                                           ScaleCase{"Half", 1920, 1080, {1, 2}, {1, 2}, 960, 540},
                                           ScaleCase{"HalfRoundsUp", 101, 101, {1, 2}, {1, 2}, 51, 51},
                                           ScaleCase{"ThirdAndTwoThirds", 1000, 1000, {1, 3}, {2, 3}, 333, 667},
                                           ScaleCase{"ZeroDenominatorIsFullSize", 300, 200, {1, 0}, {1, 0}, 300, 200},
                                           ScaleCase{"HugeSaturates", MAX, 2000000000, {4, 1}, {2, 1}, MAX, MAX}),
                         CaseName<ScaleCase>);

struct ExtentCase {
  const char* name;
  PF_LRect inputResult, inputMax;  // what checkout_layer reports
  PF_LRect hostResult, hostMax;    // the output rects as the host passes them
  PF_LRect expectResult, expectMax;
  bool expectExtraPixels;
};

class ExtentTest : public EffectTest, public ::testing::WithParamInterface<ExtentCase> {};

TEST_P(ExtentTest, IsWidenedAndMergedByTheHostRectangleRules) {
  const ExtentCase& c = GetParam();
  constexpr PF_RenderOutputFlags OTHER_BITS = 0x0106;
  host_.setInputLayer({c.inputResult, c.inputMax, 1920, 1080});
  PreRenderSetup setup;
  setup.resultRect = c.hostResult;
  setup.maxResultRect = c.hostMax;
  setup.flags = OTHER_BITS;
  const PreRenderResult result = host_.smartPreRender(setup);
  ASSERT_EQ(result.err, PF_Err_NONE) << host_.report();
  EXPECT_EQ(result.output.result_rect, c.expectResult);
  EXPECT_EQ(result.output.max_result_rect, c.expectMax);
  EXPECT_EQ(result.output.flags,
            static_cast<PF_RenderOutputFlags>(OTHER_BITS |
                                              (c.expectExtraPixels ? PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS : 0)));
  EXPECT_EQ(result.output.solid, 0);
}

constexpr PF_LRect NONE{0, 0, 0, 0};
constexpr PF_LRect SMALL{100, 50, 800, 600};
constexpr PF_LRect LAYER{0, 0, 1920, 1080};

INSTANTIATE_TEST_SUITE_P(
    Rects, ExtentTest,
    ::testing::Values(
        ExtentCase{"InsideTheLayer", SMALL, SMALL, NONE, NONE, SMALL, LAYER, true},
        ExtentCase{"PartlyBeyond", SMALL, {-20, 5, 2000, 1100}, NONE, NONE, SMALL, {-20, 0, 2000, 1100}, true},
        ExtentCase{"OnlyTheBottomShort", SMALL, {0, 0, 1920, 1000}, NONE, NONE, SMALL, LAYER, true},
        ExtentCase{"CoversTheLayer", SMALL, {-20, -10, 2000, 1100}, NONE, NONE, SMALL, {-20, -10, 2000, 1100}, false},
        ExtentCase{"ExactlyTheLayer", SMALL, LAYER, NONE, NONE, SMALL, LAYER, false},
        ExtentCase{"EmptyInputNotWidened", NONE, SMALL, NONE, NONE, NONE, SMALL, false},
        ExtentCase{"InvertedInputIsEmpty", {5, 5, 4, 9}, SMALL, NONE, NONE, {5, 5, 4, 9}, SMALL, false},
        ExtentCase{"HostRectsGrowToTheUnion",
                   SMALL,
                   SMALL,
                   {-50, 700, 120, 1200},
                   {-60, -60, 10, 10},
                   {-50, 50, 800, 1200},
                   {-60, -60, 1920, 1080},
                   true},
        ExtentCase{"HostRectsKeptForEmptyInput",
                   NONE,
                   NONE,
                   {3, 4, 5, 6},
                   {1, 2, 30, 40},
                   {3, 4, 5, 6},
                   {1, 2, 30, 40},
                   false},
        ExtentCase{"EmptyHostRectsCopyEvenEmptyOnes",
                   {9, 9, 9, 20},
                   {2, 2, 1, 1},
                   {7, 7, 7, 7},
                   {1, 1, 0, 0},
                   {9, 9, 9, 20},
                   {2, 2, 1, 1},
                   false}),
    CaseName<ExtentCase>);

struct FaultCase {
  const char* name;
  std::function<void(simhost::Faults&)> arm;
  PF_Err err;
  int paramsCheckedOut;  // successful parameter checkouts, each to be checked in once
  bool handleCreated;
  bool layerRequested;
  bool extentWritten;
};

class PreRenderFaultTest : public EffectTest, public ::testing::WithParamInterface<FaultCase> {};

// A failed pre-render leaves the host nothing to release: no data, no delete function, and
// its own handle disposed of before it returns.
TEST_P(PreRenderFaultTest, EndsThePreRenderCleanlyAndLeavesNothingBehind) {
  const FaultCase& c = GetParam();
  const PF_LRect hostRect{1, 2, 3, 4};
  const PF_LRect inputRect{0, 0, 8, 6};
  host_.setInputLayer({inputRect, inputRect, 16, 12});
  c.arm(host_.faults());
  PreRenderSetup setup;
  setup.resultRect = hostRect;
  setup.maxResultRect = hostRect;
  const std::size_t handlesBefore = host_.liveHandleCount();
  const PreRenderResult result = host_.smartPreRender(setup);
  host_.faults().clear();
  const simhost::CallLog& log = host_.log();

  EXPECT_EQ(result.err, c.err) << host_.report();
  std::vector<std::int64_t> expectedIndices;
  for (int i = 1; i <= c.paramsCheckedOut; ++i) expectedIndices.push_back(i);
  EXPECT_EQ(Indices(log, "checkout_param", true), expectedIndices);
  EXPECT_EQ(Indices(log, "checkin_param", false), expectedIndices);
  EXPECT_EQ(log.count("checkout_layer"), c.layerRequested ? 1u : 0u);

  EXPECT_EQ(result.output.pre_render_data, nullptr);
  EXPECT_EQ(result.output.delete_pre_render_data_func, nullptr);
  EXPECT_FALSE(result.renderMayFollow);
  EXPECT_EQ(log.count("delete_pre_render_data"), 0u) << host_.report();
  const std::vector<simhost::CallEntry> created = log.entries("host_new_handle");
  const std::vector<simhost::CallEntry> disposed = log.entries("host_dispose_handle");
  if (c.handleCreated) {
    ASSERT_EQ(created.size(), 1u) << host_.report();
    ASSERT_EQ(disposed.size(), 1u) << host_.report();
    EXPECT_EQ(disposed[0].pointer("handle"), created[0].returned());
  } else {
    EXPECT_TRUE(disposed.empty()) << host_.report();
  }
  EXPECT_EQ(host_.liveHandleCount(), handlesBefore) << "the handle of a failed pre-render outlived it";

  EXPECT_EQ(result.output.result_rect, c.extentWritten ? inputRect : hostRect);
  EXPECT_EQ(result.output.max_result_rect, c.extentWritten ? (PF_LRect{0, 0, 16, 12}) : hostRect);
  EXPECT_EQ(result.output.flags, c.extentWritten ? PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS : 0);
  EXPECT_EQ(host_.suiteCount(kPFHandleSuite, 2).acquired, host_.suiteCount(kPFHandleSuite, 2).released);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PreRenderFaultTest,
    ::testing::Values(
        FaultCase{"HandleSuiteMissing", [](auto& f) { f.makeSuiteUnavailable(kPFHandleSuite); },
                  PF_Err_BAD_CALLBACK_PARAM, 0, false, false, false},
        FaultCase{"NoHandle", [](auto& f) { f.nullOnCall("host_new_handle", 1); }, PF_Err_OUT_OF_MEMORY, 0, false,
                  false, false},
        FaultCase{"LockGivesNull", [](auto& f) { f.nullOnCall("host_lock_handle", 1); }, PF_Err_OUT_OF_MEMORY, 0, true,
                  false, false},
        FaultCase{"OpacityCheckout", [](auto& f) { f.failOnCall("checkout_param", 1, ERR_E); }, ERR_E, 0, true, false,
                  false},
        FaultCase{"ModeCheckout", [](auto& f) { f.failOnCall("checkout_param", 2, ERR_E); }, ERR_E, 1, true, false,
                  false},
        FaultCase{"PlacementCheckout", [](auto& f) { f.failOnCall("checkout_param", 3, ERR_E); }, ERR_E, 2, true, false,
                  false},
        FaultCase{"RgbOnlyCheckout", [](auto& f) { f.failOnCall("checkout_param", 4, ERR_E); }, ERR_E, 3, true, false,
                  false},
        FaultCase{"LayerCheckout", [](auto& f) { f.failOnCall("checkout_layer", 1, ERR_E); }, ERR_E, 4, true, true,
                  false},
        FaultCase{"FirstCheckin", [](auto& f) { f.failOnCall("checkin_param", 1, ERR_F); }, ERR_F, 4, true, true, true},
        FaultCase{"LastCheckin", [](auto& f) { f.failOnCall("checkin_param", 4, ERR_F); }, ERR_F, 4, true, true, true},
        FaultCase{"CheckoutThenCheckin",
                  [](auto& f) {
                    f.failOnCall("checkout_param", 3, ERR_E);
                    f.failOnCall("checkin_param", 1, ERR_F);
                  },
                  ERR_E, 2, true, false, false},
        FaultCase{"LayerThenCheckin",
                  [](auto& f) {
                    f.failOnCall("checkout_layer", 1, ERR_E);
                    f.failOnCall("checkin_param", 4, ERR_F);
                  },
                  ERR_E, 4, true, true, false}),
    CaseName<FaultCase>);

struct CallOrderCase {
  const char* name;
  std::function<void(simhost::Faults&)> arm;
  std::vector<std::string> ops;
};
void PrintTo(const CallOrderCase& c, std::ostream* out) { *out << c.name; }

class PreRenderCallOrderTest : public EffectTest, public ::testing::WithParamInterface<CallOrderCase> {};

// Every host call, in order: the record is released before the parameters go back, and a
// failed pre-render disposes of its handle only after they have.
TEST_P(PreRenderCallOrderTest, MakesEveryHostCallInItsPlace) {
  const CallOrderCase& c = GetParam();
  host_.setInputLayer({{0, 0, 8, 6}, {0, 0, 8, 6}, 16, 12});
  c.arm(host_.faults());
  host_.smartPreRender();
  host_.faults().clear();
  EXPECT_EQ(host_.log().ops(), c.ops) << host_.report();
}

const std::vector<std::string> CHECKOUTS(4, "checkout_param");
const std::vector<std::string> CHECKINS(4, "checkin_param");

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const std::vector<std::string>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const std::vector<std::string> OPENING = {"AcquireSuite", "host_new_handle", "host_lock_handle"};

INSTANTIATE_TEST_SUITE_P(
    Paths, PreRenderCallOrderTest,
    ::testing::Values(
        CallOrderCase{
            "Succeeds", [](auto&) {},
            Joined({OPENING, CHECKOUTS, {"checkout_layer", "host_unlock_handle"}, CHECKINS, {"ReleaseSuite"}})},
        CallOrderCase{"CheckinFails", [](auto& f) { f.failOnCall("checkin_param", 2, ERR_F); },
                      Joined({OPENING,
                              CHECKOUTS,
                              {"checkout_layer", "host_unlock_handle"},
                              CHECKINS,
                              {"host_dispose_handle", "ReleaseSuite"}})},
        CallOrderCase{"LayerCheckoutFails", [](auto& f) { f.failOnCall("checkout_layer", 1, ERR_E); },
                      Joined({OPENING,
                              CHECKOUTS,
                              {"checkout_layer"},
                              CHECKINS,
                              {"host_unlock_handle", "host_dispose_handle", "ReleaseSuite"}})},
        CallOrderCase{"ModeCheckoutFails", [](auto& f) { f.failOnCall("checkout_param", 2, ERR_E); },
                      Joined({OPENING,
                              {"checkout_param", "checkout_param", "checkin_param", "host_unlock_handle",
                               "host_dispose_handle", "ReleaseSuite"}})}),
    CaseName<CallOrderCase>);

// The host calls the delete function with whatever it holds, and nothing may be thrown back.
class DeleteFunctionTest : public EffectTest {
 protected:
  PreRenderResult preRender() {
    PreRenderResult result = host_.smartPreRender();
    EXPECT_EQ(result.err, PF_Err_NONE) << host_.report();
    EXPECT_NE(result.output.delete_pre_render_data_func, nullptr);
    host_.log().clear();
    return result;
  }
};

class EmptyHandleTest : public DeleteFunctionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EmptyHandleTest, DeleteFunctionMakesNoHostCall) {
  const PF_DeletePreRenderDataFunc deleteData = preRender().output.delete_pre_render_data_func;
  void* noMemory = nullptr;
  const PF_Handle handle = GetParam() ? &noMemory : nullptr;
  host_.runInCommand([&](PF_InData&, PF_OutData&) { deleteData(handle); });
  EXPECT_TRUE(host_.log().empty()) << host_.report();
}

INSTANTIATE_TEST_SUITE_P(Handles, EmptyHandleTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "HandleWithoutMemory" : "NullHandle"; });

TEST_F(DeleteFunctionTest, WithoutTheHandleSuiteKeepsTheHandleAndReturns) {
  const PreRenderResult result = preRender();
  const auto handle = static_cast<PF_Handle>(result.output.pre_render_data);
  host_.faults().makeSuiteUnavailable(kPFHandleSuite);
  host_.discardPreRender();
  EXPECT_EQ(host_.log().count("delete_pre_render_data"), 1u) << host_.report();
  EXPECT_EQ(host_.log().count("host_dispose_handle"), 0u) << host_.report();
  ASSERT_TRUE(host_.handleInfo(handle));
  EXPECT_TRUE(host_.handleInfo(handle)->live);

  host_.faults().clear();
  host_.runInCommand([&](PF_InData&, PF_OutData&) { result.output.delete_pre_render_data_func(handle); });
  EXPECT_FALSE(host_.handleInfo(handle)->live) << "a later call with the suite disposes of it";
}

}  // namespace
}  // namespace render_test
