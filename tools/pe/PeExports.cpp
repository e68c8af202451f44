#include "PeExports.h"

namespace pelund::pe {

ExportTable ReadExports(const PeFile& file) {
  const uint32_t directory = file.directory(EXPORT_DIRECTORY).rva;
  if (directory == 0) return {};
  const std::string what = "export directory";
  file.FileOffset(directory, 40, what);
  ExportTable table;
  table.dllName = file.CStringAt(file.U32At(directory + 12, what), "exported DLL name");
  const uint32_t ordinalBase = file.U32At(directory + 16, what);
  const uint32_t addressCount = file.U32At(directory + 20, what);
  const uint32_t nameCount = file.U32At(directory + 24, what);
  const uint32_t addresses = file.U32At(directory + 28, what);
  const uint32_t names = file.U32At(directory + 32, what);
  const uint32_t nameOrdinals = file.U32At(directory + 36, what);
  file.FileOffset(addresses, 4 * addressCount, "export address table");
  file.FileOffset(names, 4 * nameCount, "export name table");
  file.FileOffset(nameOrdinals, 2 * nameCount, "export ordinal table");

  for (uint32_t i = 0; i < addressCount; ++i) {
    table.exports.push_back({"", ordinalBase + i, file.U32At(addresses + 4 * i, "export address table")});
  }
  for (uint32_t i = 0; i < nameCount; ++i) {
    const uint16_t index = file.U16At(nameOrdinals + 2 * i, "export ordinal table");
    if (index >= addressCount) {
      file.Fail("export name " + std::to_string(i) + " refers to address " + std::to_string(index) + " of " +
                std::to_string(addressCount));
    }
    table.exports[index].name = file.CStringAt(file.U32At(names + 4 * i, "export name table"), "export name");
  }
  return table;
}

}  // namespace pelund::pe
