#include "PeFile.h"

#include <array>
#include <charconv>

#include "Files.h"

namespace pelund {
namespace {

constexpr ByteOrder LE = ByteOrder::LITTLE;
constexpr uint16_t DOS_SIGNATURE = 0x5A4D;  // "MZ"
constexpr uint32_t DOS_HEADER_SIZE = 64;
constexpr uint32_t PE_HEADER_OFFSET_FIELD = 0x3C;
constexpr uint32_t PE_SIGNATURE = 0x00004550;  // "PE\0\0"
constexpr uint16_t PE32_PLUS_MAGIC = 0x20B;
constexpr uint32_t DIRECTORY_COUNT_FIELD = 108;  // in the PE32+ optional header
constexpr uint32_t FIRST_DIRECTORY_FIELD = 112;

std::string Hex(uint64_t value) {
  std::array<char, 16> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value, 16).ptr;
  return "0x" + std::string(digits.data(), end);
}

}  // namespace

PeFile PeFile::load(const std::filesystem::path& path) { return {path.string(), ReadFile(path)}; }

PeFile::PeFile(std::string name, std::vector<uint8_t> bytes)
    : bytes_(std::move(bytes)), reader_(std::move(name), bytes_) {
  reader_.require(0, DOS_HEADER_SIZE, "DOS header");
  if (reader_.u16(0, LE) != DOS_SIGNATURE) fail("no MZ signature at the start");
  const uint32_t pe = reader_.u32(PE_HEADER_OFFSET_FIELD, LE);
  reader_.require(pe, 4, "PE signature");
  if (reader_.u32(pe, LE) != PE_SIGNATURE) fail("no PE signature at offset " + Hex(pe));

  const size_t fileHeader = size_t{pe} + 4;
  reader_.require(fileHeader, pe::FILE_HEADER_SIZE, "file header");
  machine_ = reader_.u16(fileHeader, LE);
  const uint16_t sectionCount = reader_.u16(fileHeader + 2, LE);
  const uint16_t optionalSize = reader_.u16(fileHeader + 16, LE);
  characteristics_ = reader_.u16(fileHeader + 18, LE);

  const size_t optional = fileHeader + pe::FILE_HEADER_SIZE;
  reader_.require(optional, optionalSize, "optional header");
  const uint16_t magic = reader_.u16(optional, LE);
  if (magic != PE32_PLUS_MAGIC) fail("optional header magic " + Hex(magic) + " is not PE32+ (64-bit)");
  if (optionalSize < FIRST_DIRECTORY_FIELD)
    fail("optional header of " + std::to_string(optionalSize) + " bytes is too short");
  const uint32_t directoryCount = reader_.u32(optional + DIRECTORY_COUNT_FIELD, LE);
  if (FIRST_DIRECTORY_FIELD + 8ULL * directoryCount > optionalSize) {
    fail(std::to_string(directoryCount) + " data directories do not fit the optional header");
  }
  for (uint32_t i = 0; i < directoryCount; ++i) {
    const size_t entry = optional + FIRST_DIRECTORY_FIELD + size_t{8} * i;
    directories_.push_back({reader_.u32(entry, LE), reader_.u32(entry + 4, LE)});
  }

  const size_t sectionTable = optional + optionalSize;
  reader_.require(sectionTable, size_t{pe::SECTION_HEADER_SIZE} * sectionCount, "section table");
  for (uint16_t i = 0; i < sectionCount; ++i) {
    const size_t header = sectionTable + size_t{pe::SECTION_HEADER_SIZE} * i;
    PeSection section;
    const std::string rawName = reader_.chars(header, 8);
    section.name = rawName.substr(0, rawName.find('\0'));
    section.virtualSize = reader_.u32(header + 8, LE);
    section.virtualAddress = reader_.u32(header + 12, LE);
    section.rawSize = reader_.u32(header + 16, LE);
    section.rawOffset = reader_.u32(header + 20, LE);
    section.characteristics = reader_.u32(header + 36, LE);
    reader_.require(section.rawOffset, section.rawSize, "raw data of section " + section.name);
    sections_.push_back(std::move(section));
  }
}

DataDirectory PeFile::directory(pe::DirectoryIndex index) const {
  return index < directories_.size() ? directories_[index] : DataDirectory{};
}

const PeSection* PeFile::sectionAt(uint32_t rva) const {
  for (const PeSection& section : sections_) {
    if (rva >= section.virtualAddress && rva - section.virtualAddress < section.rawSize) return &section;
  }
  return nullptr;
}

uint32_t PeFile::fileOffset(uint32_t rva, uint32_t size, const std::string& what) const {
  const PeSection* section = sectionAt(rva);
  if (section == nullptr) fail(what + " at RVA " + Hex(rva) + " lies in no section's data");
  const uint64_t inSection = rva - section->virtualAddress;
  if (inSection + size > section->rawSize) {
    fail(what + " at RVA " + Hex(rva) + " runs " + std::to_string(inSection + size - section->rawSize) +
         " bytes past the end of section " + section->name);
  }
  return static_cast<uint32_t>(section->rawOffset + inSection);
}

uint16_t PeFile::u16At(uint32_t rva, const std::string& what) const {
  return reader_.u16(fileOffset(rva, 2, what), LE);
}

uint32_t PeFile::u32At(uint32_t rva, const std::string& what) const {
  return reader_.u32(fileOffset(rva, 4, what), LE);
}

uint64_t PeFile::u64At(uint32_t rva, const std::string& what) const {
  return reader_.u64(fileOffset(rva, 8, what), LE);
}

std::vector<uint8_t> PeFile::bytesAt(uint32_t rva, uint32_t size, const std::string& what) const {
  const auto span = reader_.span(fileOffset(rva, size, what), size);
  return {span.begin(), span.end()};
}

std::string PeFile::cStringAt(uint32_t rva, const std::string& what) const {
  const uint32_t start = fileOffset(rva, 1, what);
  const PeSection* section = sectionAt(rva);
  const size_t end = size_t{section->rawOffset} + section->rawSize;
  for (size_t at = start; at < end; ++at) {
    if (bytes_[at] == 0) return reader_.chars(start, at - start);
  }
  fail(what + " at RVA " + Hex(rva) + " has no terminating zero in section " + section->name);
}

}  // namespace pelund
