// The export table of a PE file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PeFile.h"

namespace pelund {

struct Export {
  std::string name;  // empty for an export by ordinal only
  uint32_t ordinal = 0;
  uint32_t rva = 0;
};

struct ExportTable {
  std::string dllName;
  std::vector<Export> exports;  // in ordinal order
};

// Empty when the file has no export directory.
ExportTable ReadExports(const PeFile& file);

}  // namespace pelund
