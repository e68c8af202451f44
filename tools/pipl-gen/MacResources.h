// The files of the macOS bundle that carry the plug-in's identity besides the resource file:
// Info.plist, PkgInfo and the linker's exported-symbols list.
#pragma once

#include <cstdint>
#include <vector>

namespace pelund {

std::vector<uint8_t> EncodeInfoPlist();
std::vector<uint8_t> EncodePkgInfo();
std::vector<uint8_t> EncodeExportedSymbols();

}  // namespace pelund
