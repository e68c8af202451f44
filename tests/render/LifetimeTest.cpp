// The pre-render record's life over many frames: rendered, discarded and failing at every
// step, with parameter UI updates in between. Nothing may outlive its frame, whether or not
// the host releases the data of a failed pre-render.
#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "Faults.h"
#include "RenderSupport.h"

namespace render_test {
namespace {

struct Injection {
  std::string op;
  bool null;  // hand back null (or no world) instead of an error
  int nth;
  bool alwaysHits;  // false: only reached when there is something to draw
};

class LifetimeTest : public EffectTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    host_.setDeletesFailedPreRenderData(GetParam());
  }
};

TEST_P(LifetimeTest, TenThousandMixedFramesLeaveNothingBehind) {
  const std::string acquireHandles = simhost::Faults::acquireOp(kPFHandleSuite);
  const std::vector<Injection> preRenderFaults = {
      {acquireHandles, false, 1, true},    {acquireHandles, true, 1, true},    {"host_new_handle", true, 1, true},
      {"host_lock_handle", true, 1, true}, {"checkout_param", false, 1, true}, {"checkout_param", false, 2, true},
      {"checkout_param", false, 3, true},  {"checkout_param", false, 4, true}, {"checkout_layer", false, 1, true},
      {"checkin_param", false, 1, true},   {"checkin_param", false, 3, true},  {"checkin_param", false, 4, true},
  };
  const std::vector<Injection> renderFaults = {
      {acquireHandles, false, 1, true},         {acquireHandles, true, 1, true},
      {"host_lock_handle", true, 1, true},      {"checkout_layer_pixels", false, 1, true},
      {"checkout_layer_pixels", true, 1, true}, {"checkout_output", false, 1, true},
      {"checkout_output", true, 1, true},       {"fill", false, 1, true},
      {"checkout_param", false, 1, true},       {"copy", false, 1, false},
      {"transfer_rect", false, 1, false},       {"checkin_param", false, 1, true},
  };
  const std::vector<Injection> uiFaults = {
      {"AEGP_GetNewEffectForEffect", false, 1, true},
      {"PF_UpdateParamUI", false, 1, true},
      {"AEGP_DisposeEffect", false, 1, true},
      {simhost::Faults::acquireOp(kPFParamUtilsSuite), false, 1, true},
      {simhost::Faults::acquireOp(kAEGPPFInterfaceSuite), true, 1, true},
  };
  const auto arm = [&](const Injection& injection) {
    if (injection.null) {
      host_.faults().nullOnCall(injection.op, injection.nth);
    } else {
      host_.faults().failOnCall(injection.op, injection.nth, ERR_E);
    }
  };
  const std::array depths = {Depth::U8, Depth::U16, Depth::F32};
  const std::size_t baseline = host_.liveHandleCount();
  std::minstd_rand random(20260);

  for (int frame = 0; frame < 10000; ++frame) {
    const Depth depth = depths.at(random() % depths.size());
    const bool hasOriginal = random() % 4 != 0;
    const A_long placement = static_cast<A_long>(random() % 3);  // 0 draws nothing
    host_.setParamValue(PARAM_PLACEMENT, placement);
    host_.setParamValue(PARAM_MODE, static_cast<A_long>(random() % 43));
    host_.setTime(frame, 1, 24);
    useScene(Pattern(depth, 3, 2, 0, 0, frame, false),
             hasOriginal ? std::optional<Image>(Pattern(depth, 2, 2, 1, 0, frame + 1, false)) : std::nullopt, 3, 2);
    const bool draws = hasOriginal && placement != 0;

    PF_Err err = PF_Err_NONE;
    bool faultHits = false;
    std::string what;
    switch (random() % 5) {
      case 0:
      case 1: {
        what = "rendered";
        err = preRenderAndRender({0, 0, 3, 2}, depth).err;
        break;
      }
      case 2: {
        what = "discarded";
        err = host_.smartPreRender().err;
        host_.discardPreRender();
        break;
      }
      case 3: {
        const Injection& injection = preRenderFaults[random() % preRenderFaults.size()];
        what = "pre-render fault at " + injection.op + " #" + std::to_string(injection.nth);
        faultHits = true;
        arm(injection);
        const simhost::PreRenderResult pre = host_.smartPreRender();
        err = pre.err;
        if (pre.renderMayFollow) host_.discardPreRender();
        break;
      }
      default: {
        const Injection& injection = renderFaults[random() % renderFaults.size()];
        what = "render fault at " + injection.op;
        faultHits = injection.alwaysHits || draws;
        err = preRenderAndRender({0, 0, 3, 2}, depth, [&] { arm(injection); }).err;
        break;
      }
    }
    host_.faults().clear();
    if (frame % 3 == 0) {
      const bool faulty = random() % 2 == 0;
      if (faulty) arm(uiFaults[random() % uiFaults.size()]);
      const PF_Err uiErr = host_.updateParamsUI().err;
      host_.faults().clear();
      ASSERT_EQ(uiErr != PF_Err_NONE, faulty) << "frame " << frame << "\n" << host_.report();
    }

    ASSERT_EQ(err != PF_Err_NONE, faultHits) << "frame " << frame << ": " << what << "\n" << host_.report();
    // Only the global data may live on: every record was released, once.
    ASSERT_EQ(host_.liveHandleCount(), baseline) << "frame " << frame << ": " << what << "\n" << host_.report();
    const auto obtained = host_.log().entries("AEGP_GetNewEffectForEffect");
    const auto handedOut = std::count_if(obtained.begin(), obtained.end(), [](const auto& e) { return e.err() == 0; });
    ASSERT_EQ(static_cast<std::size_t>(handedOut), host_.log().count("AEGP_DisposeEffect"))
        << "frame " << frame << ": " << what << "\n"
        << host_.report();
    ASSERT_TRUE(host_.hostErrors().empty()) << "frame " << frame << ": " << what << "\n" << host_.report();
    host_.log().clear();
  }
}

INSTANTIATE_TEST_SUITE_P(FailedPreRender, LifetimeTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "HostCallsTheDeleteFunction" : "HostDoesNotCallTheDeleteFunction";
                         });

}  // namespace
}  // namespace render_test
