#include "PeImports.h"

namespace pelund {
namespace {

constexpr uint32_t DESCRIPTOR_SIZE = 20;
constexpr uint64_t BY_ORDINAL = 1ull << 63;

}  // namespace

std::vector<ImportedDll> ReadImports(const PeFile& file) {
  std::vector<ImportedDll> dlls;
  const uint32_t directory = file.directory(pe::IMPORT_DIRECTORY).rva;
  if (directory == 0) return dlls;
  for (uint32_t descriptor = directory;; descriptor += DESCRIPTOR_SIZE) {
    const std::string what = "import descriptor " + std::to_string(dlls.size());
    const uint32_t lookup = file.u32At(descriptor, what);
    const uint32_t nameRva = file.u32At(descriptor + 12, what);
    const uint32_t addresses = file.u32At(descriptor + 16, what);
    if (nameRva == 0 && lookup == 0 && addresses == 0) return dlls;

    ImportedDll dll{file.cStringAt(nameRva, "name of " + what), {}};
    const std::string thunks = "import lookup table of " + dll.name;
    for (uint32_t thunk = lookup != 0 ? lookup : addresses;; thunk += 8) {
      const uint64_t entry = file.u64At(thunk, thunks);
      if (entry == 0) break;
      dll.functions.push_back((entry & BY_ORDINAL) != 0
                                  ? "#" + std::to_string(entry & 0xFFFF)
                                  : file.cStringAt(static_cast<uint32_t>(entry) + 2, "imported name in " + thunks));
    }
    dlls.push_back(std::move(dll));
  }
}

}  // namespace pelund
