// The files of the macOS bundle that carry the plug-in's identity: the property list in a
// classic resource file, Info.plist, PkgInfo and the linker's exported-symbols list.
#pragma once

#include <cstdint>
#include <vector>

#include "PropertyList.h"

struct MacResource {
  FourCharCode type;
  int16_t id;
  std::vector<uint8_t> data;
};

// The x86-64 code descriptor, and with `withArm64` the arm64 one right after it.
std::vector<Property> MacProperties(bool withArm64);

// A resource file in the layout of a resource fork: header, data, map with type and reference
// lists; resources of one type are listed together, in the order given.
std::vector<uint8_t> EncodeResourceFile(const std::vector<MacResource>& resources);

std::vector<uint8_t> EncodeInfoPlist();
std::vector<uint8_t> EncodePkgInfo();
std::vector<uint8_t> EncodeExportedSymbols();
