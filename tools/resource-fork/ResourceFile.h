// A classic Macintosh resource file (the format of a resource fork, here in a data fork):
// its reader and its writer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Bytes.h"

namespace pelund {

struct Resource {
  std::string type;  // four characters as stored
  int16_t id = 0;
  std::optional<std::string> name;
  uint8_t attributes = 0;
  std::vector<uint8_t> data;
};

struct ResourceFile {
  uint32_t dataOffset, mapOffset, dataLength, mapLength;
  std::vector<Resource> resources;  // in type-list order, then reference-list order

  const Resource* find(const std::string& type, int16_t id) const;
};

ResourceFile ParseResourceFile(const ByteReader& bytes);

// Header, data, then the map with type and reference lists; resources of one type are listed
// together, in the order given. Throws std::invalid_argument for no resources, a type that is
// not four characters, a name or attributes (which the writer does not carry), or data past
// the map's 24-bit offsets.
std::vector<uint8_t> EncodeResourceFile(const std::vector<Resource>& resources);

}  // namespace pelund
