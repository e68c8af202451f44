// Selectors the plug-in does not handle, and About, through the loaded plug-in.
#include <cstring>
#include <string>

#include "PelundPlugin.h"
#include "StrictHostTest.h"

namespace simhost {
namespace {

constexpr unsigned char kSentinel = 0xA5;

class UnhandledSelectorTest : public StrictHostTest, public ::testing::WithParamInterface<PF_Cmd> {};

TEST_P(UnhandledSelectorTest, ReturnsZeroAndTouchesNothing) {
  PF_InData in = host.makeInData();
  PF_InData inBefore;
  std::memcpy(&inBefore, &in, sizeof in);
  PF_OutData out;
  std::memset(&out, kSentinel, sizeof out);
  PF_OutData sentinel;
  std::memset(&sentinel, kSentinel, sizeof sentinel);

  EXPECT_EQ(host.call(GetParam(), in, out), PF_Err_NONE);
  // Byte for byte, padding included: not one byte of either record may be written.
  // NOLINTBEGIN(bugprone-suspicious-memory-comparison)
  EXPECT_EQ(std::memcmp(&out, &sentinel, sizeof out), 0) << "out_data was written";
  EXPECT_EQ(std::memcmp(&in, &inBefore, sizeof in), 0) << "in_data was written";
  // NOLINTEND(bugprone-suspicious-memory-comparison)
  EXPECT_TRUE(host.log().empty()) << host.log();
}

INSTANTIATE_TEST_SUITE_P(Selectors, UnhandledSelectorTest,
                         ::testing::Values(2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 25,
                                           0x7FFFFFFF));

using AboutTest = StrictHostTest;

TEST_F(AboutTest, WritesNameVersionCarriageReturnAndNotice) {
  PF_OutData start;
  std::memset(&start, kSentinel, sizeof start);
  const CommandResult about = host.about(start);

  const std::string expected = std::string("PelundComposite, v1.01\r") + PELUND_NOTICE;
  ASSERT_LT(expected.size(), sizeof about.out.return_msg);
  EXPECT_EQ(about.err, PF_Err_NONE);
  EXPECT_EQ(std::string(about.out.return_msg), expected);
  EXPECT_EQ(host.log().ops(), std::vector<std::string>{"sprintf"}) << host.log();

  // Nothing but the message and its terminator changes.
  PF_OutData untouched = about.out;
  std::memset(untouched.return_msg, kSentinel, expected.size() + 1);
  EXPECT_EQ(std::memcmp(&untouched, &start, sizeof start), 0);  // NOLINT(bugprone-suspicious-memory-comparison)
}

}  // namespace
}  // namespace simhost
