// The host's 16.16 fixed point, against values worked out by hand: 0x10000 is one whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "HostTypes.h"
#include "NamedCases.h"

namespace {

struct FixedCase {
  const char* name;
  double value;
  PF_Fixed fixed;
};

using pelund::test::PrintTo;

constexpr double STEP = 1.0 / 65536;

// Values that PF_Fixed holds exactly, and the rounding of those between two steps.
const FixedCase FIXED_CASES[] = {
    {"Zero", 0.0, 0},
    {"Hundred", 100.0, 0x640000},
    {"MinusOne", -1.0, -0x10000},
    {"ThirtySevenAndAHalf", 37.5, 0x258000},
    {"OneStep", STEP, 1},
    {"JustUnderHalfAStepIsZero", 0.49 * STEP, 0},
    {"HalfAStepRoundsUp", 0.5 * STEP, 1},
    {"MinusHalfAStepRoundsDown", -0.5 * STEP, -1},
    {"NearestStepOfATenth", 0.1, 6554},
    {"LargestWhole", 32767.0, 0x7fff0000},
    {"Smallest", -32768.0, std::numeric_limits<PF_Fixed>::min()},
};

class FixedPoint : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedPoint, FromDoubleIsTheNearestStep) { EXPECT_EQ(FixedFromDouble(GetParam().value), GetParam().fixed); }

TEST_P(FixedPoint, ToDoubleIsTheValueOfTheStep) {
  const FixedCase& c = GetParam();
  EXPECT_NEAR(DoubleFromFixed(c.fixed), c.value, 0.5 * STEP);
}

INSTANTIATE_TEST_SUITE_P(Values, FixedPoint, ::testing::ValuesIn(FIXED_CASES), pelund::test::CaseName<FixedCase>);

TEST(FixedPoint, FromLongIsTheWhole) {
  EXPECT_EQ(FixedFromLong(0), 0);
  EXPECT_EQ(FixedFromLong(100), 0x640000);
  EXPECT_EQ(FixedFromLong(-10), -0xa0000);
  EXPECT_EQ(FixedFromLong(32767), 0x7fff0000);
}

}  // namespace
