// Parameter UI update: the enabled state of "RGB Only", what else the update leaves alone,
// the effect reference's life and the error combinations.
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Faults.h"
#include "NamedCases.h"
#include "RenderSupport.h"

namespace render_test {
namespace {

using simhost::CommandResult;

constexpr PF_OutFlags HOST_OUT_FLAGS = 0x0005;  // bits the host had set before the command

class ParamsUiTest : public EffectTest {
 protected:
  CommandResult update() {
    PF_OutData start{};
    start.out_flags = HOST_OUT_FLAGS;
    return host_.updateParamsUI(start);
  }
  // Disposes of a reference the plug-in could not, so the strict teardown sees only what it should.
  void disposeLeftReference(const void* effect) {
    host_.runInCommand([&](PF_InData& in, PF_OutData&) {
      const void* suite = nullptr;
      ASSERT_EQ(in.pica_basicP->AcquireSuite(kAEGPEffectSuite, kAEGPEffectSuiteVersion2, &suite), 0);
      // The log keeps addresses read-only; this one is the host's own reference, handed back.
      // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast)
      auto* reference = static_cast<AEGP_EffectRefH>(const_cast<void*>(effect));
      static_cast<const AEGP_EffectSuite2*>(suite)->AEGP_DisposeEffect(reference);
      in.pica_basicP->ReleaseSuite(kAEGPEffectSuite, kAEGPEffectSuiteVersion2);
    });
  }
};

// A mode item, the ui_flags the host passes for the checkbox, and the checkbox's value.
using UiStateCase = std::tuple<std::pair<A_long, bool>, PF_ParamUIFlags, A_long>;

// Other bits of ui_flags, with the disabled bit both ways, so that each state is a change once.
constexpr PF_ParamUIFlags OTHER_UI_FLAGS = 0x0001 | 0x0040 | 0x0100;

class RgbOnlyStateTest : public ParamsUiTest, public ::testing::WithParamInterface<UiStateCase> {};

TEST_P(RgbOnlyStateTest, IsGreyedOutExactlyForTheMatteAndAlphaGroup) {
  const auto& [itemCase, incoming, checked] = GetParam();
  const auto& [item, disabled] = itemCase;
  const AEGP_PluginID pluginId = host_.registrations().at(0).id;
  host_.setParamValue(PARAM_MODE, item);
  host_.setParamValue(PARAM_RGB_ONLY, checked);
  host_.setParamUiFlags(PARAM_RGB_ONLY, incoming);
  const CommandResult result = update();
  ASSERT_EQ(result.err, PF_Err_NONE) << host_.report();
  EXPECT_EQ(result.out.out_flags, HOST_OUT_FLAGS | PF_OutFlag_REFRESH_UI);

  ASSERT_EQ(host_.paramUiUpdates().size(), 1u);
  const simhost::ParamUiUpdate& update = host_.paramUiUpdates().back();
  EXPECT_EQ(update.index, PARAM_RGB_ONLY);
  const PF_ParamDef& sent = update.def;
  const PF_ParamDef& declared = host_.params().at(PARAM_RGB_ONLY);
  EXPECT_EQ(sent.ui_flags, disabled ? (incoming | PF_PUI_DISABLED) : (incoming & ~PF_PUI_DISABLED));
  EXPECT_EQ(sent.u.bd.value, checked) << "the value is not the handler's to change";
  EXPECT_EQ(sent.u.bd.dephault, declared.u.bd.dephault);
  EXPECT_EQ(sent.uu.id, declared.uu.id);
  EXPECT_EQ(sent.param_type, declared.param_type);
  EXPECT_EQ(sent.flags, declared.flags);
  EXPECT_EQ(sent.ui_width, declared.ui_width);
  EXPECT_EQ(sent.ui_height, declared.ui_height);
  EXPECT_EQ(0, std::memcmp(sent.name, declared.name, sizeof sent.name));
  EXPECT_EQ(sent.u.bd.u.nameptr, declared.u.bd.u.nameptr);

  const std::vector<simhost::CallEntry> got = host_.log().entries("AEGP_GetNewEffectForEffect");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].integer("plugin_id"), pluginId);
  const std::vector<simhost::CallEntry> disposed = host_.log().entries("AEGP_DisposeEffect");
  ASSERT_EQ(disposed.size(), 1u);
  EXPECT_EQ(disposed[0].pointer("effect"), got[0].pointer("effect"));
  EXPECT_TRUE(host_.log().inOrder({"AEGP_GetNewEffectForEffect", "PF_UpdateParamUI", "AEGP_DisposeEffect"}));
  // The host itself reports any write into the records it passed in.
  EXPECT_TRUE(host_.hostErrors().empty()) << host_.report();
}

std::string ItemName(A_long item) { return item < 0 ? "Minus" + std::to_string(-item) : std::to_string(item); }

// Each item with whether it greys the checkbox out.
const std::vector<std::pair<A_long, bool>> ITEMS = {{33, false}, {34, true},  {35, true}, {36, true},   {37, true},
                                                    {38, true},  {39, true},  {40, true}, {41, true},   {1, false},
                                                    {0, false},  {-5, false}, {42, true}, {1000, true}, {32, false}};

std::string UiStateName(const ::testing::TestParamInfo<UiStateCase>& info) {
  const A_long item = std::get<0>(info.param).first;
  const bool wasDisabled = (std::get<1>(info.param) & PF_PUI_DISABLED) != 0;
  return "Item" + ItemName(item) + (wasDisabled ? "_WasDisabled" : "_WasEnabled") +
         (std::get<2>(info.param) != 0 ? "_Checked" : "_Unchecked");
}

INSTANTIATE_TEST_SUITE_P(Items, RgbOnlyStateTest,
                         ::testing::Combine(::testing::ValuesIn(ITEMS),
                                            ::testing::Values(OTHER_UI_FLAGS, OTHER_UI_FLAGS | PF_PUI_DISABLED),
                                            ::testing::Values(0, 1)),
                         UiStateName);

struct UiFaultCase {
  const char* name;
  std::function<void(simhost::Faults&)> arm;
  PF_Err err;
  std::size_t updates, disposals;
  bool refresh;
  bool referenceLeft;  // a missing effect suite leaves nothing to dispose of it with
};
using pelund::test::PrintTo;

class UiFaultTest : public ParamsUiTest, public ::testing::WithParamInterface<UiFaultCase> {};

TEST_P(UiFaultTest, ErrorsCombineByTheFirstFailureAndTheReferenceIsAlwaysReleased) {
  const UiFaultCase& c = GetParam();
  host_.setParamValue(PARAM_MODE, 36);
  c.arm(host_.faults());
  const CommandResult result = update();
  host_.faults().clear();
  const simhost::CallLog& log = host_.log();
  EXPECT_EQ(result.err, c.err) << host_.report();
  // The host's records only count an update it accepted; the log counts the attempts.
  EXPECT_EQ(log.count("PF_UpdateParamUI"), c.updates);
  EXPECT_EQ(log.count("AEGP_DisposeEffect"), c.disposals);
  if (c.updates == 1 && c.err != ERR_E) {
    ASSERT_EQ(host_.paramUiUpdates().size(), 1u);
    EXPECT_TRUE(host_.paramUiUpdates().back().def.ui_flags & PF_PUI_DISABLED);
  }
  EXPECT_EQ(result.out.out_flags, c.refresh ? (HOST_OUT_FLAGS | PF_OutFlag_REFRESH_UI) : HOST_OUT_FLAGS);
  const auto got = log.entries("AEGP_GetNewEffectForEffect");
  if (c.referenceLeft) {
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(LiveEffectReferences(host_), 1u) << host_.report();
    disposeLeftReference(got[0].pointer("effect"));
  }
  EXPECT_EQ(LiveEffectReferences(host_), 0u) << host_.report();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UiFaultTest,
    ::testing::Values(UiFaultCase{"ReferenceRefused",
                                  [](auto& f) { f.failOnCall("AEGP_GetNewEffectForEffect", 1, ERR_E); }, ERR_E, 0, 0,
                                  true, false},
                      UiFaultCase{"UpdateAndDisposeFail",
                                  [](auto& f) {
                                    f.failOnCall("PF_UpdateParamUI", 1, ERR_E);
                                    f.failOnCall("AEGP_DisposeEffect", 1, ERR_F);
                                  },
                                  ERR_E, 1, 1, true, false},
                      UiFaultCase{"UpdateFails", [](auto& f) { f.failOnCall("PF_UpdateParamUI", 1, ERR_E); }, ERR_E, 1,
                                  1, true, false},
                      UiFaultCase{"OnlyDisposeFails", [](auto& f) { f.failOnCall("AEGP_DisposeEffect", 1, ERR_F); },
                                  ERR_F, 1, 1, true, false},
                      UiFaultCase{"InterfaceSuiteMissing",
                                  [](auto& f) { f.makeSuiteUnavailable(kAEGPPFInterfaceSuite); },
                                  PF_Err_BAD_CALLBACK_PARAM, 0, 0, false, false},
                      UiFaultCase{"ParamUtilsSuiteMissing", [](auto& f) { f.makeSuiteUnavailable(kPFParamUtilsSuite); },
                                  PF_Err_BAD_CALLBACK_PARAM, 0, 1, false, false},
                      UiFaultCase{"ParamUtilsSuiteNull",
                                  [](auto& f) { f.nullOnCall(simhost::Faults::acquireOp(kPFParamUtilsSuite), 1); },
                                  PF_Err_BAD_CALLBACK_PARAM, 0, 1, false, false},
                      UiFaultCase{"EffectSuiteMissing", [](auto& f) { f.makeSuiteUnavailable(kAEGPEffectSuite); },
                                  PF_Err_BAD_CALLBACK_PARAM, 1, 0, false, true}),
    CaseName<UiFaultCase>);

class NoGlobalDataTest : public ParamsUiTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NoGlobalDataTest, TheStateIsStillSent) {
  const PF_Handle global = host_.globalData();
  void* noMemory = nullptr;
  host_.setGlobalData(GetParam() ? &noMemory : nullptr);
  host_.setParamValue(PARAM_MODE, 40);
  const CommandResult result = update();
  host_.setGlobalData(global);
  EXPECT_EQ(result.err, PF_Err_NONE) << host_.report();
  EXPECT_EQ(result.out.out_flags, HOST_OUT_FLAGS | PF_OutFlag_REFRESH_UI);
  EXPECT_EQ(host_.log().count("AEGP_GetNewEffectForEffect"), 0u);
  EXPECT_EQ(host_.log().count("AEGP_DisposeEffect"), 0u);
  ASSERT_EQ(host_.paramUiUpdates().size(), 1u);
  EXPECT_TRUE(host_.paramUiUpdates().back().def.ui_flags & PF_PUI_DISABLED);
}

INSTANTIATE_TEST_SUITE_P(GlobalData, NoGlobalDataTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "HandleWithoutMemory" : "NoHandle"; });

}  // namespace
}  // namespace render_test
