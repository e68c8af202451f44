// Selectors the plug-in does not handle, and About, through the loaded plug-in.
#include <cstring>
#include <string>

#include "PelundPlugin.h"
#include "StrictHostTest.h"

namespace simhost {
namespace {

constexpr unsigned char SENTINEL = 0xA5;

class UnhandledSelectorTest : public StrictHostTest, public ::testing::WithParamInterface<PF_Cmd> {};

TEST_P(UnhandledSelectorTest, ReturnsZeroAndTouchesNothing) {
  PF_InData in = host_.makeInData();
  PF_InData inBefore;
  std::memcpy(&inBefore, &in, sizeof in);
  PF_OutData out;
  std::memset(&out, SENTINEL, sizeof out);
  PF_OutData sentinel;
  std::memset(&sentinel, SENTINEL, sizeof sentinel);

  EXPECT_EQ(host_.call(GetParam(), in, out), PF_Err_NONE);
  // Byte for byte, padding included: not one byte of either record may be written.
  // NOLINTBEGIN(bugprone-suspicious-memory-comparison)
  EXPECT_EQ(std::memcmp(&out, &sentinel, sizeof out), 0) << "out_data was written";
  EXPECT_EQ(std::memcmp(&in, &inBefore, sizeof in), 0) << "in_data was written";
  // NOLINTEND(bugprone-suspicious-memory-comparison)
  EXPECT_TRUE(host_.log().empty()) << host_.log();
}

INSTANTIATE_TEST_SUITE_P(Selectors, UnhandledSelectorTest,
                         ::testing::Values(2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 25,
                                           0x7FFFFFFF));

using AboutTest = StrictHostTest;

TEST_F(AboutTest, WritesNameVersionCarriageReturnAndNotice) {
  PF_OutData start;
  std::memset(&start, SENTINEL, sizeof start);
  const CommandResult about = host_.about(start);

  const std::string expected = std::string("PelundComposite, v1.01\r") + PELUND_NOTICE;
  ASSERT_LT(expected.size(), sizeof about.out.return_msg);
  EXPECT_EQ(about.err, PF_Err_NONE);
  EXPECT_EQ(std::string(about.out.return_msg), expected);
  EXPECT_EQ(host_.log().ops(), std::vector<std::string>{"sprintf"}) << host_.log();

  // Nothing but the message and its terminator changes.
  PF_OutData untouched = about.out;
  std::memset(untouched.return_msg, SENTINEL, expected.size() + 1);
  EXPECT_EQ(std::memcmp(&untouched, &start, sizeof start), 0);  // NOLINT(bugprone-suspicious-memory-comparison)
}

}  // namespace
}  // namespace simhost
