// The .aex that the Windows build produced, read with our PE reader, and small readers of
// little-endian fields in resource bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PeFile.h"
#include "PeResources.h"

inline pe::PeFile LoadBuiltAex() { return pe::PeFile::Load(PELUND_WINDOWS_AEX); }

// The one resource of that type and id; fails the test when there is not exactly one.
pe::Resource OnlyResource(const pe::PeFile& file, const pe::ResourceKey& type, uint16_t id);

uint16_t LittleU16(const std::vector<uint8_t>& bytes, size_t offset);
uint32_t LittleU32(const std::vector<uint8_t>& bytes, size_t offset);
std::string Characters(const std::vector<uint8_t>& bytes, size_t offset, size_t count);
