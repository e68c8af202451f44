// Windows resources written as a COFF object for x86-64 whose one .rsrc section holds the
// finished resource directory. GNU ld places a single .rsrc input as it is, so every field
// of the directory, the code page of each data entry included, is the one written here.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace pelund {

struct WindowsResource {
  std::variant<std::string, uint16_t> type;  // a name of ASCII letters, or a number
  uint16_t id;
  uint16_t language;
  uint32_t codePage;
  std::vector<uint8_t> data;
};

// Throws std::invalid_argument when two resources share type, id and language.
std::vector<uint8_t> EncodeResourceObject(const std::vector<WindowsResource>& resources);

}  // namespace pelund
