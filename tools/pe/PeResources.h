// The resource directory of a PE file, flattened to one record per type, id and language.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "PeFile.h"

namespace pelund {

// A resource type or id: a name (UTF-8 here, UTF-16 in the file) or a number.
using PeResourceKey = std::variant<std::string, uint16_t>;

struct PeResource {
  PeResourceKey type;
  PeResourceKey id;
  uint16_t language = 0;
  uint32_t dataRva = 0;
  uint32_t codePage = 0;
  std::vector<uint8_t> data;
};

// In directory order; empty when the file has no resource directory.
std::vector<PeResource> ReadResources(const PeFile& file);

// Resource type names match without regard to case.
bool SameResourceType(const PeResourceKey& type, const PeResourceKey& wanted);

}  // namespace pelund
