/*
 * Reads and writes classic resource files, which hold a header, a data area and a map listing each
 * resource by type. ParseResourceFile follows the offsets from the header to the map, from its
 * type list to the references, and from each reference to the data. EncodeResourceFile builds the
 * parts in separate buffers, because the header and the map need sizes and offsets before the
 * parts are joined. Numbers are big-endian in both directions.
 */
#include "ResourceFile.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace pelund {
namespace {

constexpr ByteOrder BE = ByteOrder::BIG;
constexpr size_t FILE_HEADER_SIZE = 16;
constexpr uint32_t HEADER_AND_RESERVED_SIZE = 256;  // header, then space the system and application reserve
constexpr uint16_t MAP_HEADER_SIZE = 28;
constexpr size_t MAP_TYPE_LIST_FIELD = 24;
constexpr size_t MAP_NAME_LIST_FIELD = 26;
constexpr size_t TYPE_ENTRY_SIZE = 8;
constexpr size_t REFERENCE_SIZE = 12;
constexpr uint16_t NO_NAME = 0xffff;
constexpr uint32_t DATA_OFFSET_MASK = 0x00ffffff;

// A reference is 12 bytes: id, name offset, one byte of attributes, a 24-bit data offset and a
// handle. `reference` counts from the start of the map, the data offset from the start of the data
// area.
Resource ReadReference(const ByteReader& map, const ByteReader& data, size_t reference, size_t nameList,
                       const std::string& type) {
  Resource resource{type, static_cast<int16_t>(map.u16(reference, BE)), std::nullopt, map.u8(reference + 4), {}};
  const uint16_t nameOffset = map.u16(reference + 2, BE);
  if (nameOffset != NO_NAME) {
    // A name is stored as a length byte followed by its characters.
    const size_t name = nameList + nameOffset;
    resource.name = map.chars(name + 1, map.u8(name));
  }
  // Attributes and offset share one 32-bit word: 0x20000100 means attributes 0x20 and offset
  // 0x100.
  const uint32_t dataOffset = map.u32(reference + 4, BE) & DATA_OFFSET_MASK;
  // Each data block starts with its own 32-bit length, which the 4 below steps over.
  const uint32_t length = data.u32(dataOffset, BE);
  const auto bytes = data.span(size_t{dataOffset} + 4, length);
  resource.data.assign(bytes.begin(), bytes.end());
  return resource;
}

void CheckWritable(const Resource& resource) {
  if (resource.type.size() != 4)
    throw std::invalid_argument("resource type '" + resource.type + "' is not 4 characters");
  // Refuses what the encoder cannot store instead of dropping it silently. The test is whether a
  // name is present, so even an empty one is refused.
  if (resource.name || resource.attributes != 0) {
    throw std::invalid_argument("the resource writer carries no names or attributes");
  }
}

}  // namespace

const Resource* ResourceFile::find(const std::string& type, int16_t id) const {
  for (const Resource& resource : resources) {
    if (resource.type == type && resource.id == id) return &resource;
  }
  return nullptr;
}

ResourceFile ParseResourceFile(const ByteReader& bytes) {
  ResourceFile file{bytes.u32(0, BE), bytes.u32(4, BE), bytes.u32(8, BE), bytes.u32(12, BE), {}};
  // Separate readers for data and map let the code below use offsets exactly as stored, relative
  // to their own area.
  const ByteReader data = bytes.sub(file.dataOffset, file.dataLength);
  const ByteReader map = bytes.sub(file.mapOffset, file.mapLength);
  // The 2 extra bytes are for the type count, which follows the header in the smallest possible
  // map.
  if (map.size() < MAP_HEADER_SIZE + 2) map.fail(0, "resource map is too short for its header");
  for (size_t i = 0; i < FILE_HEADER_SIZE; ++i) {
    // Each byte of the copy may match the file header or be zero.
    if (map.u8(i) != bytes.u8(i) && map.u8(i) != 0) map.fail(i, "resource map's copy of the file header differs");
  }
  const size_t typeList = map.u16(MAP_TYPE_LIST_FIELD, BE);
  const size_t nameList = map.u16(MAP_NAME_LIST_FIELD, BE);
  std::set<size_t> listed;  // each reference once, so the resources are at most what the map holds
  // Counts are stored minus one, so 0xffff stands for no types at all. Adding in size_t keeps it
  // from wrapping to 0 before the test below.
  size_t typeCount = size_t{map.u16(typeList, BE)} + 1;
  if (map.u16(typeList, BE) == 0xffff) typeCount = 0;
  for (size_t t = 0; t < typeCount; ++t) {
    const size_t entry = typeList + 2 + t * TYPE_ENTRY_SIZE;
    const std::string type = map.chars(entry, 4);
    const size_t referenceCount = size_t{map.u16(entry + 4, BE)} + 1;
    // Measured from the start of the type list, not of the map.
    const size_t references = typeList + map.u16(entry + 6, BE);
    for (size_t r = 0; r < referenceCount; ++r) {
      const size_t reference = references + r * REFERENCE_SIZE;
      if (!listed.insert(reference).second) map.fail(reference, "reference of type '" + type + "' is listed twice");
      file.resources.push_back(ReadReference(map, data, reference, nameList, type));
    }
  }
  return file;
}

// Types are listed in the order in which they first appear, and the data blocks keep the order of
// `resources`, so dataOffsets[i] belongs to resources[i].
std::vector<uint8_t> EncodeResourceFile(const std::vector<Resource>& resources) {
  std::vector<std::string> types;
  for (const Resource& resource : resources) {
    CheckWritable(resource);
    if (std::find(types.begin(), types.end(), resource.type) == types.end()) types.push_back(resource.type);
  }
  // An empty list must stop here, because the type count is written minus one.
  if (types.empty()) throw std::invalid_argument("a resource file needs at least one resource");

  ByteWriter data(BE);
  std::vector<uint32_t> dataOffsets;
  for (const Resource& resource : resources) {
    // Tests where the block starts, since that is what the 24-bit field stores; the last block may
    // reach beyond the limit.
    if (data.size() > DATA_OFFSET_MASK) throw std::invalid_argument("resource data exceeds the map's 24-bit offsets");
    dataOffsets.push_back(static_cast<uint32_t>(data.size()));
    data.u32(static_cast<uint32_t>(resource.data.size()));
    data.bytes(resource.data);
  }

  // One type with one resource of 100 bytes gives a type list of 10 bytes and a map of 28 + 10 +
  // 12 = 50. The data area is 104 bytes with the length field, so the map starts at 256 + 104 =
  // 360.
  const auto typeListSize = static_cast<uint16_t>(2 + TYPE_ENTRY_SIZE * types.size());
  const auto mapSize = static_cast<uint32_t>(MAP_HEADER_SIZE + typeListSize + REFERENCE_SIZE * resources.size());
  ByteWriter header(BE);
  // Field order is data offset, map offset, data length, map length, as ParseResourceFile reads
  // them.
  header.u32(HEADER_AND_RESERVED_SIZE);
  header.u32(HEADER_AND_RESERVED_SIZE + static_cast<uint32_t>(data.size()));
  header.u32(static_cast<uint32_t>(data.size()));
  header.u32(mapSize);

  ByteWriter typeList(BE);
  ByteWriter references(BE);
  typeList.u16(static_cast<uint16_t>(types.size() - 1));
  for (const std::string& type : types) {
    uint16_t count = 0;
    // Taken before this type's references are added. The references follow the type list directly,
    // so with two types, the first having one resource, the offsets are 18 and 30.
    const auto firstReference = static_cast<uint16_t>(typeListSize + references.size());
    for (size_t i = 0; i < resources.size(); ++i) {
      if (resources[i].type != type) continue;
      references.u16(static_cast<uint16_t>(resources[i].id));
      references.u16(NO_NAME);
      references.u32(dataOffsets[i]);  // attributes in the top byte, none
      references.u32(0);               // handle, filled by the Resource Manager when loaded
      ++count;
    }
    typeList.text(type);
    // Cannot wrap below zero, because each type was taken from a resource and so has at least one
    // reference.
    typeList.u16(static_cast<uint16_t>(count - 1));
    typeList.u16(firstReference);
  }

  ByteWriter file(BE);
  file.bytes(header.bytes());
  // Fills the reserved space so that the data really starts at the offset given in the header.
  file.zerosTo(HEADER_AND_RESERVED_SIZE);
  file.bytes(data.bytes());
  // These 16 bytes and the next five fields, 4 + 2 + 2 + 2 + 2, make up MAP_HEADER_SIZE. The type
  // list has to follow directly, since its offset is written as that size.
  file.bytes(header.bytes());  // the map starts with a copy of the header
  file.u32(0);                 // handle to the next map
  file.u16(0);                 // file reference number
  file.u16(0);                 // map attributes
  file.u16(MAP_HEADER_SIZE);
  file.u16(static_cast<uint16_t>(mapSize));  // no names: the name list starts and ends at the map's end
  file.bytes(typeList.bytes());
  file.bytes(references.bytes());
  return file.take();
}

}  // namespace pelund
