// The files of the built macOS bundle, read once for all tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "Bytes.h"
#include "CodeSigningFormat.h"
#include "MachOFile.h"
#include "MachOFormat.h"
#include "NamedCases.h"
#include "PiplReader.h"
#include "XmlPlist.h"

namespace pelund {

const std::filesystem::path& BundleRoot();

// Skips the test, naming the bundle, when the macOS build has not left it.
template <typename Base = testing::Test>
class BuiltBundleTest : public Base {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(BundleRoot())) {
      GTEST_SKIP() << BundleRoot().string() << " is missing: `make macos` builds it";
    }
  }
};

// A file of the bundle by its path below Contents; throws if it is missing.
const std::vector<uint8_t>& BundleFile(const std::string& pathInContents);
std::string BundleText(const std::string& pathInContents);
const PlistValue& InfoPlist();
const std::string& ExecutableName();  // as Info.plist gives it
const std::string& ExecutablePath();  // below Contents
// The PiPL resource of the bundle's resource file.
const std::vector<uint8_t>& MacPiplBytes();
Pipl MacPipl();

struct ExpectedSlice {
  const char* name;
  uint32_t cpuType;
  uint32_t minimumSystem;  // packed xxxx.yy.zz
};
std::vector<ExpectedSlice> ExpectedSlices();
using pelund::test::PrintTo;
// The slice of the bundle's executable for `cpuType`; fails if there is none.
MachOSlice ExecutableSlice(uint32_t cpuType);

}  // namespace pelund
