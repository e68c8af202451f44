#include "ResourceFile.h"

namespace pelund {
namespace {

constexpr ByteOrder kBE = ByteOrder::Big;
constexpr size_t kMapHeaderSize = 28;
constexpr size_t kTypeEntrySize = 8;
constexpr size_t kReferenceSize = 12;
constexpr uint16_t kNoName = 0xffff;

Resource ReadReference(const ByteReader& map, const ByteReader& data, size_t reference, size_t nameList,
                       const std::string& type) {
  Resource resource{type, static_cast<int16_t>(map.U16(reference, kBE)), std::nullopt, map.U8(reference + 4), {}};
  uint16_t nameOffset = map.U16(reference + 2, kBE);
  if (nameOffset != kNoName) {
    size_t name = nameList + nameOffset;
    resource.name = map.Chars(name + 1, map.U8(name));
  }
  uint32_t dataOffset = map.U32(reference + 4, kBE) & 0x00ffffff;
  uint32_t length = data.U32(dataOffset, kBE);
  auto bytes = data.Span(dataOffset + 4, length);
  resource.data.assign(bytes.begin(), bytes.end());
  return resource;
}

}  // namespace

const Resource* ResourceFile::Find(const std::string& type, int16_t id) const {
  for (const Resource& resource : resources) {
    if (resource.type == type && resource.id == id) return &resource;
  }
  return nullptr;
}

ResourceFile ParseResourceFile(const ByteReader& bytes) {
  ResourceFile file{bytes.U32(0, kBE), bytes.U32(4, kBE), bytes.U32(8, kBE), bytes.U32(12, kBE), {}};
  ByteReader data = bytes.Sub(file.dataOffset, file.dataLength);
  ByteReader map = bytes.Sub(file.mapOffset, file.mapLength);
  if (map.size() < kMapHeaderSize + 2) map.Fail(0, "resource map is too short for its header");
  for (size_t i = 0; i < 16; ++i) {
    if (map.U8(i) != bytes.U8(i) && map.U8(i) != 0) map.Fail(i, "resource map's copy of the file header differs");
  }
  size_t typeList = map.U16(24, kBE), nameList = map.U16(26, kBE);
  size_t typeCount = size_t{map.U16(typeList, kBE)} + 1;
  if (map.U16(typeList, kBE) == 0xffff) typeCount = 0;
  for (size_t t = 0; t < typeCount; ++t) {
    size_t entry = typeList + 2 + t * kTypeEntrySize;
    std::string type = map.Chars(entry, 4);
    size_t referenceCount = size_t{map.U16(entry + 4, kBE)} + 1;
    size_t references = typeList + map.U16(entry + 6, kBE);
    for (size_t r = 0; r < referenceCount; ++r) {
      file.resources.push_back(ReadReference(map, data, references + r * kReferenceSize, nameList, type));
    }
  }
  return file;
}

}  // namespace pelund
