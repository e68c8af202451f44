// Case tables whose rows carry their own `name`: how GoogleTest prints a row, and the test name
// it gets. A test file brings PrintTo in with `using pelund::test::PrintTo;` beside its rows'
// type, where GoogleTest looks for it.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace pelund::test {

template <class Case>
concept NamedCase = requires(const Case& c) {
  std::string(c.name);
};

template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// For INSTANTIATE_TEST_SUITE_P, where the name must be letters, digits and underscores only.
template <NamedCase Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

}  // namespace pelund::test
