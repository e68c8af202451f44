// Reads an After Effects property list (PiPL) in either byte order, checking its padding rules.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "Bytes.h"

namespace pelund {

struct PiplProperty {
  std::string vendor, key;  // four-character codes in natural reading order
  uint32_t id;
  std::vector<uint8_t> data;  // `length` bytes; trailing fill excluded
  size_t offset;              // where the property starts in the list
};

struct Pipl {
  uint16_t reserved;
  uint32_t version;
  std::vector<PiplProperty> properties;

  const PiplProperty* find(const std::string& key) const;
};

Pipl ParsePipl(const ByteReader& bytes, ByteOrder order);

// A property's value with the byte order taken out: numeric fields as numbers (codes as their
// 32-bit value), strings as the bytes stored.
using PiplValue = std::variant<std::vector<uint32_t>, std::string>;
PiplValue DecodePiplValue(const PiplProperty& property, ByteOrder order, const std::string& source);

}  // namespace pelund
