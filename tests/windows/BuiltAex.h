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

inline pe::PeFile LoadBuiltAex() { return pe::PeFile::load(PELUND_WINDOWS_AEX); }

// The one resource of that type and id; fails the test when there is not exactly one.
pe::Resource OnlyResource(const pe::PeFile& file, const pe::ResourceKey& type, uint16_t id);

}  // namespace pelund
