// Reads a classic Macintosh resource file (the format of a resource fork, here in a data fork).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Bytes.h"

namespace pelund {

struct Resource {
  std::string type;  // four characters as stored
  int16_t id;
  std::optional<std::string> name;
  uint8_t attributes;
  std::vector<uint8_t> data;
};

struct ResourceFile {
  uint32_t dataOffset, mapOffset, dataLength, mapLength;
  std::vector<Resource> resources;  // in type-list order, then reference-list order

  const Resource* Find(const std::string& type, int16_t id) const;
};

ResourceFile ParseResourceFile(const ByteReader& bytes);

}  // namespace pelund
