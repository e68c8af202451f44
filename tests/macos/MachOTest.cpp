// The built executable: its slices, each a bundle for the minimum system that exports only the
// entry point and loads only the two system libraries.
#include <gtest/gtest.h>

#include <optional>

#include "BundleFiles.h"
#include "NamedCases.h"
#include "PelundPlugin.h"

namespace pelund {
namespace {

using MacExecutable = BuiltBundleTest<>;

TEST_F(MacExecutable, IsThinUnlessUniversalAndHoldsTheExpectedSlicesInOrder) {
  const ByteReader reader(ExecutablePath(), BundleFile(ExecutablePath()));
  const MachOFile file = ParseMachOFile(reader);
  EXPECT_EQ(file.fatArches.empty(), !PELUND_MACOS_UNIVERSAL);
  const auto expected = ExpectedSlices();
  ASSERT_EQ(file.slices.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(file.slices[i].cpuType, expected[i].cpuType);
  }
}

class MacSlice : public BuiltBundleTest<testing::TestWithParam<ExpectedSlice>> {
 protected:
  void SetUp() override {
    BuiltBundleTest::SetUp();
    if (!IsSkipped()) slice_.emplace(ExecutableSlice(GetParam().cpuType));
  }
  std::optional<MachOSlice> slice_;
};

TEST_P(MacSlice, IsABundleForTheMinimumSystem) {
  EXPECT_EQ(slice_->fileType, macho::FILE_TYPE_BUNDLE);
  EXPECT_EQ(slice_->minimumSystem, GetParam().minimumSystem);
}

TEST_P(MacSlice, ExportsOnlyTheEntryPoint) {
  const std::vector<std::string> expected = {"_" + std::string(PELUND_ENTRY_POINT_NAME)};
  EXPECT_EQ(slice_->exportedSymbols, expected);
  EXPECT_EQ(slice_->externalDefinedSymbols, expected);
}

TEST_P(MacSlice, LoadsOnlyTheTwoSystemLibraries) {
  ASSERT_EQ(slice_->dylibs.size(), 2u);
  const std::vector<std::string> expected = {"/usr/lib/libSystem.B.dylib", "/usr/lib/libc++.1.dylib"};
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected.at(i));
    EXPECT_EQ(slice_->dylibs[i].command, macho::LC_LOAD_DYLIB);
    EXPECT_EQ(slice_->dylibs[i].name, expected.at(i));
  }
}

INSTANTIATE_TEST_SUITE_P(Slices, MacSlice, testing::ValuesIn(ExpectedSlices()), pelund::test::CaseName<ExpectedSlice>);

}  // namespace
}  // namespace pelund
