#include "PeExports.h"

namespace pelund {

ExportTable ReadExports(const PeFile& file) {
  const uint32_t directory = file.directory(pe::EXPORT_DIRECTORY).rva;
  if (directory == 0) return {};
  const std::string what = "export directory";
  file.fileOffset(directory, 40, what);
  ExportTable table;
  table.dllName = file.cStringAt(file.u32At(directory + 12, what), "exported DLL name");
  const uint32_t ordinalBase = file.u32At(directory + 16, what);
  const uint32_t addressCount = file.u32At(directory + 20, what);
  const uint32_t nameCount = file.u32At(directory + 24, what);
  const uint32_t addresses = file.u32At(directory + 28, what);
  const uint32_t names = file.u32At(directory + 32, what);
  const uint32_t nameOrdinals = file.u32At(directory + 36, what);
  file.fileOffset(addresses, 4 * addressCount, "export address table");
  file.fileOffset(names, 4 * nameCount, "export name table");
  file.fileOffset(nameOrdinals, 2 * nameCount, "export ordinal table");

  for (uint32_t i = 0; i < addressCount; ++i) {
    table.exports.push_back({"", ordinalBase + i, file.u32At(addresses + 4 * i, "export address table")});
  }
  for (uint32_t i = 0; i < nameCount; ++i) {
    const uint16_t index = file.u16At(nameOrdinals + 2 * i, "export ordinal table");
    if (index >= addressCount) {
      file.fail("export name " + std::to_string(i) + " refers to address " + std::to_string(index) + " of " +
                std::to_string(addressCount));
    }
    table.exports[index].name = file.cStringAt(file.u32At(names + 4 * i, "export name table"), "export name");
  }
  return table;
}

}  // namespace pelund
