// The files of the built macOS bundle, read once for all tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "Bytes.h"
#include "MachOFile.h"
#include "MachOFormat.h"
#include "XmlPlist.h"

namespace pelund {

const std::filesystem::path& BundleRoot();
// A file of the bundle by its path below Contents; fails the test run if it is missing.
const std::vector<uint8_t>& BundleFile(const std::string& pathInContents);
std::string BundleText(const std::string& pathInContents);
const PlistValue& InfoPlist();
const std::string& ExecutableName();  // as Info.plist gives it
const std::string& ExecutablePath();  // below Contents

struct ExpectedSlice {
  const char* name;
  uint32_t cpuType;
  uint32_t minimumSystem;  // packed xxxx.yy.zz
};
std::vector<ExpectedSlice> ExpectedSlices();
inline void PrintTo(const ExpectedSlice& slice, std::ostream* out) { *out << slice.name; }
// The slice of the bundle's executable for `cpuType`; fails if there is none.
MachOSlice ExecutableSlice(uint32_t cpuType);

}  // namespace pelund
