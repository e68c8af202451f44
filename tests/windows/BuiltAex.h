// The .aex that the Windows build produced, read with our PE reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "PeFile.h"
#include "PeResources.h"

namespace pelund {

// Skips the test, naming the file, when the Windows build has not left it.
template <typename Base = testing::Test>
class BuiltAexTest : public Base {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(PELUND_WINDOWS_AEX)) {
      GTEST_SKIP() << PELUND_WINDOWS_AEX << " is missing: `make windows` builds it";
    }
  }
};

inline PeFile LoadBuiltAex() { return PeFile::load(PELUND_WINDOWS_AEX); }

// The one resource of that type and id; fails the test when there is not exactly one.
PeResource OnlyResource(const PeFile& file, const PeResourceKey& type, uint16_t id);

}  // namespace pelund
