#include "BuiltAex.h"

#include <gtest/gtest.h>

pe::Resource OnlyResource(const pe::PeFile& file, const pe::ResourceKey& type, uint16_t id) {
  std::vector<pe::Resource> found;
  for (pe::Resource& resource : pe::ReadResources(file)) {
    if (pe::SameType(resource.type, type) && resource.id == pe::ResourceKey{id}) found.push_back(std::move(resource));
  }
  EXPECT_EQ(found.size(), 1u) << "resources of id " << id << " and the wanted type in " << file.name();
  return found.empty() ? pe::Resource{} : found.front();
}

uint16_t LittleU16(const std::vector<uint8_t>& bytes, size_t offset) {
  return static_cast<uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

uint32_t LittleU32(const std::vector<uint8_t>& bytes, size_t offset) {
  return LittleU16(bytes, offset) | uint32_t{LittleU16(bytes, offset + 2)} << 16;
}

std::string Characters(const std::vector<uint8_t>& bytes, size_t offset, size_t count) {
  if (offset + count > bytes.size()) return "<past the end>";
  return {bytes.begin() + offset, bytes.begin() + offset + count};
}
