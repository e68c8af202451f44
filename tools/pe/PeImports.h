// The import table of a PE file: each DLL named and what is taken from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PeFile.h"

namespace pelund {

struct ImportedDll {
  std::string name;
  std::vector<std::string> functions;  // "#<ordinal>" for imports by ordinal
};

// Empty when the file has no import directory.
std::vector<ImportedDll> ReadImports(const PeFile& file);

}  // namespace pelund
