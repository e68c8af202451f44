// Parameter setup through the loaded plug-in: the four declarations as the host receives them.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "StrictHostTest.h"

namespace simhost {
namespace {

constexpr PF_Fixed HUNDRED = 0x640000;  // 100 in 16.16

const std::vector<std::string> MODE_ITEMS = {"Copy",
                                             "Behind",
                                             "In Front",
                                             "(-",
                                             "Darken",
                                             "Multiply",
                                             "Linear Burn",
                                             "Color Burn",
                                             "Classic Color Burn",
                                             "(-",
                                             "Add",
                                             "Lighten",
                                             "Screen",
                                             "Linear Dodge",
                                             "Color Dodge",
                                             "Classic Color Dodge",
                                             "(-",
                                             "Overlay",
                                             "Soft Light",
                                             "Hard Light",
                                             "Linear Light",
                                             "Vivid Light",
                                             "Pin Light",
                                             "Hard Mix",
                                             "(-",
                                             "Difference",
                                             "Classic Difference",
                                             "Exclution",
                                             "(-",
                                             "Hue",
                                             "Saturation",
                                             "Color",
                                             "Luminosity",
                                             "(-",
                                             "Stencil Alpha",
                                             "Stencil Luma",
                                             "Silhouette Alpha",
                                             "Silhouette Luma",
                                             "(-",
                                             "Add Alpha",
                                             "Luminescent Premul"};

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> items;
  std::string item;
  std::istringstream in(text);
  while (std::getline(in, item, '|')) items.push_back(item);
  return items;
}

class ParamsSetupTest : public StrictHostTest {
 protected:
  // The records as the plug-in passed them to add_param, in call order.
  std::vector<PF_ParamDef> added() {
    std::vector<PF_ParamDef> defs;
    for (const CallEntry& entry : host_.log().entries("add_param")) defs.push_back(entry.paramDef("def"));
    return defs;
  }
};

TEST_F(ParamsSetupTest, AddsFourParametersInOrderThenReportsFive) {
  PF_OutData start{};
  start.num_params = 1;
  const CommandResult setup = host_.paramsSetup(start);
  ASSERT_EQ(setup.err, PF_Err_NONE) << host_.report();
  EXPECT_EQ(setup.out.num_params, 5);

  const std::vector<CallEntry> adds = host_.log().entries("add_param");
  ASSERT_EQ(adds.size(), 4u);
  for (std::size_t i = 0; i < adds.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(adds[i].integer("index"), -1);
    EXPECT_EQ(adds[i].integer("id"), static_cast<std::int64_t>(i + 1));
  }
  EXPECT_EQ(host_.params().size(), 5u);
}

TEST_F(ParamsSetupTest, CommonFieldsOfEachRecord) {
  ASSERT_EQ(host_.paramsSetup().err, PF_Err_NONE);
  struct Expected {
    const char* name;
    PF_ParamType type;
    PF_ParamFlags flags;
  };
  const std::vector<Expected> expected = {{"Opacity", PF_Param_FIX_SLIDER, 0x20},
                                          {"Composite Original", PF_Param_POPUP, 0x20},
                                          {"Original", PF_Param_POPUP, 0x20},
                                          {"", PF_Param_CHECKBOX, 0}};
  const std::vector<PF_ParamDef> defs = added();
  ASSERT_EQ(defs.size(), expected.size());
  for (std::size_t i = 0; i < defs.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_STREQ(defs[i].name, expected[i].name);
    EXPECT_EQ(defs[i].param_type, expected[i].type);
    EXPECT_EQ(defs[i].flags, expected[i].flags);
    EXPECT_EQ(defs[i].ui_flags, 0);
    EXPECT_EQ(defs[i].ui_width, 0);
    EXPECT_EQ(defs[i].ui_height, 0);
  }
}

TEST_F(ParamsSetupTest, OpacitySliderInFixedPoint) {
  ASSERT_EQ(host_.paramsSetup().err, PF_Err_NONE);
  const PF_FixedSliderDef fd = added().at(0).u.fd;
  EXPECT_EQ(fd.valid_min, 0);
  EXPECT_EQ(fd.valid_max, HUNDRED);
  EXPECT_EQ(fd.slider_min, 0);
  EXPECT_EQ(fd.slider_max, HUNDRED);
  EXPECT_EQ(fd.dephault, HUNDRED);
  EXPECT_EQ(fd.value, HUNDRED);
  EXPECT_EQ(fd.precision, 1);
  EXPECT_EQ(fd.display_flags, PF_ValueDisplayFlag_PERCENT);
  EXPECT_STREQ(fd.value_str, "");
  EXPECT_STREQ(fd.value_desc, "");
}

TEST_F(ParamsSetupTest, PopupsCountDefaultAndText) {
  ASSERT_EQ(host_.paramsSetup().err, PF_Err_NONE);
  struct Expected {
    std::size_t index;
    A_short count;
    A_short dephault;
    const char* text;
  };
  // The mode menu's text is checked item by item below.
  for (const Expected& expected : {Expected{1, 41, 3, nullptr}, Expected{2, 2, 2, "On Top|Behind"}}) {
    SCOPED_TRACE(expected.index + 1);
    const PF_PopupDef pd = added().at(expected.index).u.pd;
    EXPECT_EQ(pd.num_choices, expected.count);
    EXPECT_EQ(pd.dephault, expected.dephault);
    EXPECT_EQ(pd.value, expected.dephault);
    ASSERT_NE(pd.u.namesptr, nullptr);
    EXPECT_EQ(static_cast<A_short>(Split(pd.u.namesptr).size()), expected.count);
    if (expected.text != nullptr) {
      EXPECT_STREQ(pd.u.namesptr, expected.text);
    }
  }
}

TEST_F(ParamsSetupTest, ModeMenuAsDeclared) {
  ASSERT_EQ(host_.paramsSetup().err, PF_Err_NONE);
  const std::string menu = host_.params().at(2).u.pd.u.namesptr;
  EXPECT_EQ(menu.size(), 398u);
  const std::vector<std::string> items = Split(menu);
  EXPECT_EQ(items, MODE_ITEMS);
  std::vector<std::size_t> dividers;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == "(-") dividers.push_back(i + 1);
  }
  EXPECT_EQ(dividers, (std::vector<std::size_t>{4, 10, 17, 25, 29, 34, 39}));
}

TEST_F(ParamsSetupTest, CheckboxOnWithLabelAndEmptyName) {
  ASSERT_EQ(host_.paramsSetup().err, PF_Err_NONE);
  const PF_ParamDef def = added().at(3);
  EXPECT_EQ(def.u.bd.value, 1);
  EXPECT_EQ(def.u.bd.dephault, 1);
  ASSERT_NE(def.u.bd.u.nameptr, nullptr);
  EXPECT_STREQ(def.u.bd.u.nameptr, "RGB Only");
  EXPECT_EQ(def.name[0], '\0');
  const std::vector<CallEntry> copies = host_.log().entries("strcpy");
  ASSERT_EQ(copies.size(), 4u);
  EXPECT_EQ(copies[3].text("text"), "");
}

class FailedAddTest : public ParamsSetupTest, public ::testing::WithParamInterface<int> {};

// The nth declaration fails: nothing after it is declared and num_params stays the host's.
TEST_P(FailedAddTest, StopsAndLeavesNumParams) {
  constexpr PF_Err INJECTED_ERROR = 0x3C3C;
  constexpr A_long HOST_COUNT = 77;
  const int failing = GetParam();
  host_.faults().failOnCall("add_param", failing, INJECTED_ERROR);
  PF_OutData start{};
  start.num_params = HOST_COUNT;

  const CommandResult setup = host_.paramsSetup(start);
  EXPECT_EQ(setup.err, INJECTED_ERROR);
  EXPECT_EQ(host_.log().count("add_param"), static_cast<std::size_t>(failing));
  EXPECT_EQ(setup.out.num_params, HOST_COUNT);
  EXPECT_EQ(host_.params().size(), static_cast<std::size_t>(failing)) << "the host's input layer and those before";
}

INSTANTIATE_TEST_SUITE_P(Declarations, FailedAddTest, ::testing::Values(1, 2, 3, 4),
                         [](const auto& info) { return "Declaration" + std::to_string(info.param); });

}  // namespace
}  // namespace simhost
