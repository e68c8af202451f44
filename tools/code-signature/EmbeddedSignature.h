// Replaces the code signature of a thin or fat Mach-O file with an ad-hoc one of ours that
// binds the bundle's Info.plist and resource seal through the CodeDirectory's special slots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Hashes.h"

namespace pelund {

struct BundleSeal {
  std::string identifier;
  Sha256Digest infoPlist;
  Sha256Digest codeResources;
};

// Every slice must already carry an LC_CODE_SIGNATURE at the end of its __LINKEDIT, as
// ld64.lld writes with -adhoc_codesign; it is resized in place.
std::vector<uint8_t> SignMachO(const std::string& source, const std::vector<uint8_t>& file, const BundleSeal& seal);

}  // namespace pelund
