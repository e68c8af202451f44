// The composite mode that the render hands to the blend: opacity in both forms, the transfer
// mode of every menu item, and where RGB Only applies.
#include <limits>
#include <string>
#include <vector>

#include "NamedCases.h"
#include "RecordingRender.h"
#include "RenderSupport.h"

namespace render_test {
namespace {

class CompositeModeTest : public EffectTest {
 protected:
  // A small frame through the host; its one transfer_rect call shows the composite mode.
  PF_CompositeMode modeOfRender() {
    useScene(Pattern(Depth::U8, 3, 2, 0, 0, 1, true), Pattern(Depth::U8, 2, 2, 1, 0, 2, false), 3, 2);
    const simhost::RenderResult result = preRenderAndRender({0, 0, 3, 2});
    EXPECT_EQ(result.err, PF_Err_NONE) << host_.report();
    const std::vector<simhost::CallEntry> blends = host_.log().entries("transfer_rect");
    if (blends.size() != 1) {
      ADD_FAILURE() << "expected one transfer_rect\n" << host_.report();
      return {};
    }
    return blends[0].compositeMode("mode");
  }
};

struct OpacityCase {
  const char* name;
  PF_Fixed slider;
  int opacity, opacitySu;
};
using pelund::test::PrintTo;

class OpacityTest : public CompositeModeTest, public ::testing::WithParamInterface<OpacityCase> {};

// Recorded from the plug-in's call: a host may refuse a 16-bit opacity above 1.
TEST_P(OpacityTest, IsRoundedIntoBothFormsAndSaturatedOnlyWhereItCannotBeHeld) {
  const OpacityCase& c = GetParam();
  host_.setParamValue(PARAM_OPACITY, c.slider);
  const simhost::PreRenderResult pre = host_.smartPreRender();
  ASSERT_EQ(pre.err, PF_Err_NONE) << host_.report();
  RecordingRender render;
  render.output = StandInWorld(0, 0, 3, 2);
  render.input = StandInWorld(0, 0, 3, 2);
  render.original = StandInWorld(1, 0, 2, 2);
  ASSERT_EQ(render.run(host_, pre.output.pre_render_data), PF_Err_NONE) << host_.report();
  ASSERT_EQ(render.blends.size(), 1u);
  const PF_CompositeMode& mode = render.blends[0].mode;
  EXPECT_EQ(int{mode.opacity}, c.opacity);
  EXPECT_EQ(int{mode.opacitySu}, c.opacitySu);
  EXPECT_EQ(mode.rand_seed, 0);
}

constexpr PF_Fixed PercentFixedHundredths(A_long hundredths) { return FixedFromLong(hundredths) / 100; }

INSTANTIATE_TEST_SUITE_P(
    Sliders, OpacityTest,
    ::testing::Values(
        OpacityCase{"Full", PercentFixed(100), 255, 32768}, OpacityCase{"Half", PercentFixed(50), 128, 16384},
        OpacityCase{"Quarter", PercentFixed(25), 64, 8192}, OpacityCase{"OnePercent", PercentFixed(1), 3, 328},
        OpacityCase{"Zero", 0, 0, 0}, OpacityCase{"JustAboveFull", PercentFixedHundredths(10001), 255, 32771},
        OpacityCase{"OneAndAHalf", PercentFixed(150), 255, 49152},
        OpacityCase{"JustBelowTwo", PercentFixedHundredths(19999), 255, 65533},
        OpacityCase{"Two", PercentFixed(200), 255, 65535}, OpacityCase{"NegativeTenPercent", -PercentFixed(10), 0, 0},
        OpacityCase{"LargestFixed", std::numeric_limits<PF_Fixed>::max(), 255, 65535},
        OpacityCase{"SmallestFixed", std::numeric_limits<PF_Fixed>::min(), 0, 0}),
    CaseName<OpacityCase>);

struct TransferModeCase {
  A_long item;
  PF_TransferMode xfer;
};
void PrintTo(const TransferModeCase& c, std::ostream* out) { *out << "item " << c.item; }

class TransferModeTest : public CompositeModeTest, public ::testing::WithParamInterface<TransferModeCase> {};

// Dividers take the mode of the item after them, unknown items Copy.
TEST_P(TransferModeTest, ItemSelectsItsTransferMode) {
  host_.setParamValue(PARAM_MODE, GetParam().item);
  const PF_CompositeMode mode = modeOfRender();
  EXPECT_EQ(mode.xfer, GetParam().xfer);
  EXPECT_EQ(mode.rand_seed, 0);
}

std::string ItemName(A_long item) { return item < 0 ? "Minus" + std::to_string(-item) : std::to_string(item); }

INSTANTIATE_TEST_SUITE_P(Items, TransferModeTest,
                         ::testing::ValuesIn(std::vector<TransferModeCase>{
                             {1, 0},   {2, 1},   {3, 2},   {4, 10},  {5, 10},  {6, 5},   {7, 30},  {8, 28},  {9, 24},
                             {10, 4},  {11, 4},  {12, 11}, {13, 6},  {14, 29}, {15, 27}, {16, 23}, {17, 7},  {18, 7},
                             {19, 8},  {20, 9},  {21, 31}, {22, 32}, {23, 33}, {24, 34}, {25, 26}, {26, 26}, {27, 12},
                             {28, 25}, {29, 13}, {30, 13}, {31, 14}, {32, 15}, {33, 16}, {34, 17}, {35, 17}, {36, 18},
                             {37, 19}, {38, 20}, {39, 22}, {40, 22}, {41, 21}, {0, 0},   {-1, 0},  {42, 0},  {1000, 0},
                         }),
                         [](const auto& info) { return "Item" + ItemName(info.param.item); });

struct RgbOnlyCase {
  A_long item, checkbox;
  bool rgbOnly;
};
void PrintTo(const RgbOnlyCase& c, std::ostream* out) { *out << "item " << c.item << ", checkbox " << c.checkbox; }

class RgbOnlyTest : public CompositeModeTest, public ::testing::WithParamInterface<RgbOnlyCase> {};

TEST_P(RgbOnlyTest, AppliesToColourModesOnly) {
  host_.setParamValue(PARAM_MODE, GetParam().item);
  host_.setParamValue(PARAM_RGB_ONLY, GetParam().checkbox);
  EXPECT_EQ(modeOfRender().rgb_only, GetParam().rgbOnly ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Items, RgbOnlyTest,
    ::testing::Values(RgbOnlyCase{33, 1, true}, RgbOnlyCase{34, 1, false}, RgbOnlyCase{35, 1, false},
                      RgbOnlyCase{41, 1, false}, RgbOnlyCase{1, 1, true}, RgbOnlyCase{0, 1, true},
                      RgbOnlyCase{-7, 1, true}, RgbOnlyCase{42, 1, false}, RgbOnlyCase{33, 0, false},
                      RgbOnlyCase{1, 0, false}, RgbOnlyCase{41, 0, false}, RgbOnlyCase{12, 2, true}),
    [](const auto& info) {
      return "Item" + ItemName(info.param.item) + "_Checkbox" + std::to_string(info.param.checkbox);
    });

}  // namespace
}  // namespace render_test
