// Damaged copies of the built .aex: the reader names the file and what is wrong with it.
#include <gtest/gtest.h>

#include <functional>

#include "BuiltAex.h"
#include "NamedCases.h"
#include "PeExports.h"
#include "PeImports.h"
#include "ThrowsMentioning.h"

namespace pelund {
namespace {

constexpr char DAMAGED_NAME[] = "damaged.aex";
constexpr uint32_t HIGH_BIT = 0x80000000;

void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<uint8_t>(value >> 8 * i);
}

uint32_t LittleU32(const std::vector<uint8_t>& bytes, size_t offset) {
  return ByteReader("", bytes).u32(offset, ByteOrder::LITTLE);
}
uint16_t LittleU16(const std::vector<uint8_t>& bytes, size_t offset) {
  return ByteReader("", bytes).u16(offset, ByteOrder::LITTLE);
}
uint32_t PeHeader(const std::vector<uint8_t>& bytes) { return LittleU32(bytes, 0x3C); }
uint32_t OptionalHeader(const std::vector<uint8_t>& bytes) { return PeHeader(bytes) + 24; }

// File offset of the first entry of the directory reached by following first entries `depth` levels down.
uint32_t FirstEntry(const PeFile& file, int depth) {
  const uint32_t root = file.directory(pe::RESOURCE_DIRECTORY).rva;
  uint32_t directory = root;
  for (int level = 0; level < depth; ++level) directory = root + (file.u32At(directory + 20, "") & ~HIGH_BIT);
  return file.fileOffset(directory + 16, 8, "");
}

struct Damage {
  const char* name;
  std::function<void(std::vector<uint8_t>&, const PeFile&)> apply;
  const char* expected;
};

const Damage DAMAGES[] = {
    {"Empty", [](auto& bytes, auto&) { bytes.clear(); },
     "at offset 0: DOS header needs 64 bytes but the data ends at 0"},
    {"NoMz", [](auto& bytes, auto&) { bytes[0] = 'X'; }, "no MZ signature"},
    {"PeOffsetPastEnd", [](auto& bytes, auto&) { PutU32(bytes, 0x3C, bytes.size()); }, "PE signature needs 4 bytes"},
    {"NoPeSignature", [](auto& bytes, auto&) { bytes[PeHeader(bytes)] = 'X'; }, "no PE signature at offset"},
    {"Pe32Magic",
     [](auto& bytes, auto&) { bytes[OptionalHeader(bytes)] = 0x0B, bytes[OptionalHeader(bytes) + 1] = 0x01; },
     "optional header magic 0x10b is not PE32+"},
    {"SectionTableCut",
     [](auto& bytes, auto&) { bytes.resize(OptionalHeader(bytes) + LittleU16(bytes, PeHeader(bytes) + 20) + 8); },
     "section table needs 480 bytes"},
    {"SectionDataCut", [](auto& bytes, auto&) { bytes.resize(bytes.size() - 1); }, "raw data of section"},
    {"TooManyResourceTypes",
     [](auto& bytes, const PeFile& file) {
       bytes[file.fileOffset(file.directory(pe::RESOURCE_DIRECTORY).rva, 16, "") + 14] = 0xFF;
     },
     "past the end of section .rsrc"},
    {"LanguageEntryIsADirectory",
     [](auto& bytes, const PeFile& file) { PutU32(bytes, FirstEntry(file, 2) + 4, HIGH_BIT); },
     "nests deeper than type, id and language"},
    {"IdDirectoryLoopsToTheRoot",
     [](auto& bytes, const PeFile& file) { PutU32(bytes, FirstEntry(file, 1) + 4, HIGH_BIT); },
     "directory at resource offset 0 is reached twice"},
    // Shared subdirectories multiply: N entries on each level would give N^3 resources.
    {"TypesShareAnIdDirectory",
     [](auto& bytes, const PeFile& file) {
       PutU32(bytes, FirstEntry(file, 0) + 8 + 4, LittleU32(bytes, FirstEntry(file, 0) + 4));
     },
     "is reached twice"},
    {"DataAboveLanguage", [](auto& bytes, const PeFile& file) { PutU32(bytes, FirstEntry(file, 0) + 4, 0); },
     "is data above the language level"},
    {"ResourceDataNowhere",
     [](auto& bytes, const PeFile& file) {
       const uint32_t root = file.directory(pe::RESOURCE_DIRECTORY).rva;
       PutU32(bytes, file.fileOffset(root + LittleU32(bytes, FirstEntry(file, 2) + 4), 4, ""), 0xFFFFFF00);
     },
     "lies in no section's data"},
    {"ExportOrdinalOutOfRange",
     [](auto& bytes, const PeFile& file) {
       const uint32_t directory = file.directory(pe::EXPORT_DIRECTORY).rva;
       bytes[file.fileOffset(file.u32At(directory + 36, ""), 2, "")] = 5;
     },
     "export name 0 refers to address 5 of 1"},
    {"ImportNameNowhere",
     [](auto& bytes, const PeFile& file) {
       PutU32(bytes, file.fileOffset(file.directory(pe::IMPORT_DIRECTORY).rva + 12, 4, ""), 0x7FFFFFF0);
     },
     "name of import descriptor 0 at RVA 0x7ffffff0 lies in no section's data"},
};

using pelund::test::PrintTo;

class PeReaderDamage : public BuiltAexTest<testing::TestWithParam<Damage>> {};

TEST_P(PeReaderDamage, NamesTheFileAndTheFault) {
  const PeFile intact = LoadBuiltAex();
  std::vector<uint8_t> bytes = intact.bytes();
  GetParam().apply(bytes, intact);
  const auto readAll = [&] {
    const PeFile damaged(DAMAGED_NAME, bytes);
    ReadResources(damaged);
    ReadExports(damaged);
    ReadImports(damaged);
  };
  EXPECT_THAT(readAll, ThrowsMentioning<FormatError>(std::string(DAMAGED_NAME) + ": ", GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(EachDamage, PeReaderDamage, testing::ValuesIn(DAMAGES), pelund::test::CaseName<Damage>);

TEST(PeReader, MissingFileIsNamed) {
  EXPECT_THAT([] { PeFile::load("/nonexistent/PelundComposite.aex"); },
              ThrowsMentioning<FormatError>("/nonexistent/PelundComposite.aex: cannot be opened: No such file"));
}

}  // namespace
}  // namespace pelund
