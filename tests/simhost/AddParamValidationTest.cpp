// add_param accepts only what a real host would, with a reason for every refusal.
#include <cstring>
#include <functional>
#include <string>

#include "HostFixture.h"
#include "NamedCases.h"

namespace simhost {
namespace {

constexpr PF_Fixed ONE = FIXED_ONE;

PF_ParamDef Slider() {
  PF_ParamDef def{};
  def.param_type = PF_Param_FIX_SLIDER;
  std::strcpy(def.name, "Amount");
  def.uu.id = 1;
  def.u.fd.valid_min = def.u.fd.slider_min = 0;
  def.u.fd.valid_max = def.u.fd.slider_max = 10 * ONE;
  def.u.fd.dephault = def.u.fd.value = 5 * ONE;
  return def;
}

PF_ParamDef Popup() {
  PF_ParamDef def{};
  def.param_type = PF_Param_POPUP;
  def.uu.id = 1;
  def.u.pd.num_choices = 3;
  def.u.pd.dephault = 2;
  def.u.pd.value = 2;
  def.u.pd.u.namesptr = "A|B|C";
  return def;
}

PF_ParamDef Checkbox() {
  PF_ParamDef def{};
  def.param_type = PF_Param_CHECKBOX;
  def.uu.id = 1;
  def.u.bd.u.nameptr = "On";
  return def;
}

struct Rejected {
  const char* name;
  std::function<PF_ParamDef()> make;
  PF_ParamIndex index;
  PF_Err code;
  const char* reason;
};

using pelund::test::PrintTo;

class AddParamRejectionTest : public HostFixture, public ::testing::WithParamInterface<Rejected> {};

TEST_P(AddParamRejectionTest, RefusesWithCodeAndReason) {
  const Rejected& c = GetParam();
  host_.runInCommand([&](PF_InData& in, PF_OutData&) {
    PF_ParamDef def = c.make();
    EXPECT_EQ(in.inter.add_param(in.effect_ref, c.index, &def), c.code);
  });
  expectOneHostError(c.reason);
  EXPECT_EQ(host_.params().size(), 1u) << "a refused parameter was kept";
}

template <typename Edit>
std::function<PF_ParamDef()> Edited(PF_ParamDef (*make)(), Edit edit) {
  return [make, edit] {
    PF_ParamDef def = make();
    edit(def);
    return def;
  };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddParamRejectionTest,
    ::testing::Values(
        Rejected{"IndexNotAppend", Slider, 0, PF_Err_INVALID_INDEX, "not -1"},
        Rejected{"IdZero", Edited(Slider, [](PF_ParamDef& d) { d.uu.id = 0; }), -1, PF_Err_BAD_CALLBACK_PARAM,
                 "not positive"},
        Rejected{"IdSkipsAhead", Edited(Slider, [](PF_ParamDef& d) { d.uu.id = 2; }), -1, PF_Err_BAD_CALLBACK_PARAM,
                 "differs from its index"},
        Rejected{"UnknownType", Edited(Slider, [](PF_ParamDef& d) { d.param_type = 99; }), -1,
                 PF_Err_UNRECOGNIZED_PARAM_TYPE, "type 99"},
        Rejected{"NameUnterminated", Edited(Slider, [](PF_ParamDef& d) { std::memset(d.name, 'n', sizeof d.name); }),
                 -1, PF_Err_BAD_CALLBACK_PARAM, "NUL"},
        Rejected{"SliderRangeCrossed", Edited(Slider, [](PF_ParamDef& d) { d.u.fd.slider_min = -ONE; }), -1,
                 PF_Err_BAD_CALLBACK_PARAM, "range"},
        Rejected{"SliderMaxBeyondValid", Edited(Slider, [](PF_ParamDef& d) { d.u.fd.slider_max = 11 * ONE; }), -1,
                 PF_Err_BAD_CALLBACK_PARAM, "range"},
        Rejected{"SliderDefaultOutside", Edited(Slider, [](PF_ParamDef& d) { d.u.fd.dephault = 11 * ONE; }), -1,
                 PF_Err_BAD_CALLBACK_PARAM, "default"},
        Rejected{"SliderValueOutside", Edited(Slider, [](PF_ParamDef& d) { d.u.fd.value = -1; }), -1,
                 PF_Err_BAD_CALLBACK_PARAM, "value"},
        Rejected{"PopupCountMismatch", Edited(Popup, [](PF_ParamDef& d) { d.u.pd.num_choices = 4; }), -1,
                 PF_Err_BAD_CALLBACK_PARAM, "num_choices"},
        Rejected{"PopupNoText", Edited(Popup, [](PF_ParamDef& d) { d.u.pd.u.namesptr = nullptr; }), -1,
                 PF_Err_BAD_CALLBACK_PARAM, "item texts"},
        Rejected{"PopupDefaultZero", Edited(Popup, [](PF_ParamDef& d) { d.u.pd.dephault = 0; }), -1,
                 PF_Err_BAD_CALLBACK_PARAM, "default"},
        Rejected{"PopupValueBeyond", Edited(Popup, [](PF_ParamDef& d) { d.u.pd.value = 4; }), -1,
                 PF_Err_BAD_CALLBACK_PARAM, "value"},
        Rejected{"CheckboxNoLabel", Edited(Checkbox, [](PF_ParamDef& d) { d.u.bd.u.nameptr = nullptr; }), -1,
                 PF_Err_BAD_CALLBACK_PARAM, "label"}),
    [](const ::testing::TestParamInfo<Rejected>& info) { return info.param.name; });

using AddParamTest = HostFixture;

TEST_F(AddParamTest, AcceptsInOrderAndKeepsItsOwnCopyOfTexts) {
  char menu[] = "A|B|C";
  host_.runInCommand([&](PF_InData& in, PF_OutData&) {
    PF_ParamDef slider = Slider();
    PF_ParamDef popup = Popup();
    popup.uu.id = 2;
    popup.u.pd.u.namesptr = menu;
    PF_ParamDef boundary = Slider();
    boundary.uu.id = 3;
    std::memset(boundary.name, 'n', sizeof boundary.name - 1);
    boundary.name[sizeof boundary.name - 1] = '\0';
    boundary.u.fd.dephault = boundary.u.fd.value = boundary.u.fd.valid_max;
    for (PF_ParamDef* def : {&slider, &popup, &boundary}) {
      EXPECT_EQ(in.inter.add_param(in.effect_ref, -1, def), PF_Err_NONE);
    }
  });
  std::memcpy(menu, "X|Y|Z", sizeof menu);
  ASSERT_EQ(host_.params().size(), 4u);
  EXPECT_STREQ(host_.params()[2].u.pd.u.namesptr, "A|B|C");
  EXPECT_EQ(host_.params()[3].uu.id, 3);
  EXPECT_TRUE(host_.hostErrors().empty()) << host_.report();
}

TEST_F(AddParamTest, RefusesAnIdAlreadyUsed) {
  host_.runInCommand([](PF_InData& in, PF_OutData&) {
    PF_ParamDef def = Slider();
    ASSERT_EQ(in.inter.add_param(in.effect_ref, -1, &def), PF_Err_NONE);
    EXPECT_EQ(in.inter.add_param(in.effect_ref, -1, &def), PF_Err_BAD_CALLBACK_PARAM);
  });
  expectOneHostError("already used");
  EXPECT_EQ(host_.params().size(), 2u);
}

}  // namespace
}  // namespace simhost
