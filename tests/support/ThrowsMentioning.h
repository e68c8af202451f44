// A matcher for "throws Error with a message that mentions each fragment":
//   EXPECT_THAT([&] { Parse(bytes); }, ThrowsMentioning<FormatError>("broken.pipl", "fill"));
// On failure it prints the message that was thrown, or that nothing was.
#pragma once

#include <gmock/gmock.h>

#include <string>

template <typename Error, typename... Fragments>
auto ThrowsMentioning(const Fragments&... fragments) {
  return testing::ThrowsMessage<Error>(testing::AllOf(testing::HasSubstr(std::string(fragments))...));
}
