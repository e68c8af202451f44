// Global setup and setdown through the loaded plug-in: version, flags, registration, the
// global handle, and every failure path.
#include <cstring>
#include <functional>
#include <string>

#include "NamedCases.h"
#include "StrictHostTest.h"

namespace simhost {
namespace {

constexpr A_u_long VERSION = 527873;
constexpr PF_OutFlags FLAGS = 0x06000000;
constexpr PF_OutFlags2 FLAGS2 = 0x1400;
constexpr AEGP_PluginID PLUGIN_ID = 0x5EED1234;
constexpr PF_Err REGISTRATION_ERROR = 0x2A2A;

// Bits the host set before the command, outside those the plug-in sets.
PF_OutData PresetOut() {
  PF_OutData out{};
  out.out_flags = 0x1 | 0x100;
  out.out_flags2 = 0x2 | 0x80000;
  return out;
}

void ExpectVersionAndFlags(const PF_OutData& out) {
  const PF_OutData preset = PresetOut();
  EXPECT_EQ(out.my_version, VERSION);
  EXPECT_EQ(out.out_flags, preset.out_flags | FLAGS);
  EXPECT_EQ(out.out_flags2, preset.out_flags2 | FLAGS2);
}

using GlobalSetupTest = StrictHostTest;

TEST_F(GlobalSetupTest, RegistersAndHandsOverAnUnlockedHandleHoldingTheId) {
  host_.setNextPluginId(PLUGIN_ID);
  const CommandResult setup = host_.globalSetup(PresetOut());

  ASSERT_EQ(setup.err, PF_Err_NONE) << host_.report();
  ExpectVersionAndFlags(setup.out);
  ASSERT_EQ(host_.registrations().size(), 1u);
  EXPECT_EQ(host_.registrations()[0].refcon, nullptr);
  EXPECT_EQ(host_.registrations()[0].name, "Error!");

  const std::optional<HandleInfo> global = host_.handleInfo(setup.out.global_data);
  ASSERT_TRUE(global.has_value());
  EXPECT_TRUE(global->live);
  EXPECT_EQ(global->size, 4u);
  EXPECT_EQ(global->lockDepth, 0);
  AEGP_PluginID stored = 0;
  std::memcpy(&stored, global->bytes.data(), sizeof stored);
  EXPECT_EQ(stored, PLUGIN_ID);
  EXPECT_EQ(host_.liveHandleCount(), 1u);

  const SuiteCount handleSuite = host_.suiteCount("PF Handle Suite", 2);
  EXPECT_EQ(handleSuite.acquired, 1);
  EXPECT_EQ(handleSuite.released, 1);
}

struct SetupFailure {
  const char* name;
  std::function<void(Host&)> arm;
  PF_Err expected;
  bool handleCreated;
  std::vector<std::string> handleCalls;  // the handle and registration calls, in order
};

using pelund::test::PrintTo;

const std::vector<std::string> HANDLE_CALLS = {"host_new_handle", "host_lock_handle", "AEGP_RegisterWithAEGP",
                                               "host_unlock_handle", "host_dispose_handle"};

class GlobalSetupFailureTest : public StrictHostTest, public ::testing::WithParamInterface<SetupFailure> {};

TEST_P(GlobalSetupFailureTest, ReturnsTheCodeAndKeepsNoHandle) {
  const SetupFailure& failure = GetParam();
  failure.arm(host_);
  const CommandResult setup = host_.globalSetup(PresetOut());

  EXPECT_EQ(setup.err, failure.expected) << host_.report();
  ExpectVersionAndFlags(setup.out);
  EXPECT_EQ(setup.out.global_data, nullptr);
  EXPECT_EQ(host_.liveHandleCount(), 0u) << host_.report();
  EXPECT_EQ(host_.log().ops(HANDLE_CALLS), failure.handleCalls) << host_.log();
  const std::vector<CallEntry> created = host_.log().entries("host_new_handle");
  const std::vector<CallEntry> disposed = host_.log().entries("host_dispose_handle");
  if (failure.handleCreated) {
    ASSERT_EQ(created.size(), 1u);
    ASSERT_EQ(disposed.size(), 1u);
    EXPECT_EQ(disposed[0].pointer("handle"), created[0].returned());
  } else {
    EXPECT_TRUE(disposed.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, GlobalSetupFailureTest,
    ::testing::Values(
        SetupFailure{"HandleNotCreated",
                     [](Host& h) { h.faults().nullOnCall("host_new_handle", 1); },
                     PF_Err_INTERNAL_STRUCT_DAMAGED,
                     false,
                     {"host_new_handle"}},
        SetupFailure{"HandleNotLockable",
                     [](Host& h) { h.faults().nullOnCall("host_lock_handle", 1); },
                     PF_Err_INTERNAL_STRUCT_DAMAGED,
                     true,
                     {"host_new_handle", "host_lock_handle", "host_dispose_handle"}},
        SetupFailure{"RegistrationFails",
                     [](Host& h) { h.faults().failOnCall("AEGP_RegisterWithAEGP", 1, REGISTRATION_ERROR); },
                     REGISTRATION_ERROR, true, HANDLE_CALLS},
        SetupFailure{"UtilitySuiteUnavailable",
                     [](Host& h) { h.faults().makeSuiteUnavailable("AEGP Utility Suite"); },
                     PF_Err_BAD_CALLBACK_PARAM,
                     true,
                     {"host_new_handle", "host_lock_handle", "host_unlock_handle", "host_dispose_handle"}}),
    [](const ::testing::TestParamInfo<SetupFailure>& info) { return info.param.name; });

TEST_F(GlobalSetupTest, MissingUtilitySuiteStillReleasesTheHandleSuiteOnce) {
  host_.faults().makeSuiteUnavailable("AEGP Utility Suite");
  host_.globalSetup();
  const SuiteCount handleSuite = host_.suiteCount("PF Handle Suite", 2);
  EXPECT_EQ(handleSuite.acquired, 1);
  EXPECT_EQ(handleSuite.released, 1);
  EXPECT_EQ(host_.suiteCount("AEGP Utility Suite", 7).acquired, 0);
}

TEST_F(GlobalSetupTest, NullBasicSuiteGives516AfterVersionAndFlags) {
  PF_InData in = host_.makeInData();
  in.pica_basicP = nullptr;
  PF_OutData out = PresetOut();
  EXPECT_EQ(host_.call(PF_Cmd_GLOBAL_SETUP, in, out), PF_Err_BAD_CALLBACK_PARAM);
  ExpectVersionAndFlags(out);
  EXPECT_EQ(out.global_data, nullptr);
  EXPECT_TRUE(host_.log().empty()) << host_.log();
}

using GlobalSetdownTest = StrictHostTest;

TEST_F(GlobalSetdownTest, DisposesTheGlobalHandleOnce) {
  ASSERT_EQ(host_.globalSetup().err, PF_Err_NONE);
  const PF_Handle global = host_.globalData();
  host_.log().clear();

  EXPECT_EQ(host_.globalSetdown().err, PF_Err_NONE);
  const std::vector<CallEntry> disposed = host_.log().entries("host_dispose_handle");
  ASSERT_EQ(disposed.size(), 1u) << host_.log();
  EXPECT_EQ(disposed[0].pointer("handle"), global);
  EXPECT_EQ(host_.liveHandleCount(), 0u);
}

TEST_F(GlobalSetdownTest, WithoutGlobalDataDisposesNothing) {
  EXPECT_EQ(host_.globalSetdown().err, PF_Err_NONE);
  EXPECT_EQ(host_.log().count("host_dispose_handle"), 0u);
  EXPECT_EQ(host_.log().count("AcquireSuite"), 0u) << host_.log();
}

}  // namespace
}  // namespace simhost
