#include "PeFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace pe {
namespace {

constexpr uint16_t DOS_SIGNATURE = 0x5A4D;  // "MZ"
constexpr uint32_t DOS_HEADER_SIZE = 64;
constexpr uint32_t PE_HEADER_OFFSET_FIELD = 0x3C;
constexpr uint32_t PE_SIGNATURE = 0x00004550;  // "PE\0\0"
constexpr uint32_t FILE_HEADER_SIZE = 20;
constexpr uint16_t PE32_PLUS_MAGIC = 0x20B;
constexpr uint32_t DIRECTORY_COUNT_FIELD = 108;  // in the PE32+ optional header
constexpr uint32_t FIRST_DIRECTORY_FIELD = 112;
constexpr uint32_t SECTION_HEADER_SIZE = 40;

std::string Hex(uint64_t value) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), digits[value % 16]);
    value /= 16;
  } while (value != 0);
  return "0x" + text;
}

}  // namespace

PeFile PeFile::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PeError(path + ": cannot open file: " + std::strerror(errno));
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw PeError(path + ": cannot read file");
  return PeFile(path, std::move(bytes));
}

PeFile::PeFile(std::string name, std::vector<uint8_t> bytes) : name_(std::move(name)), bytes_(std::move(bytes)) {
  Need(0, DOS_HEADER_SIZE, "DOS header");
  if (FileU16(0, "DOS signature") != DOS_SIGNATURE) Fail("no MZ signature at the start");
  const uint32_t pe = FileU32(PE_HEADER_OFFSET_FIELD, "PE header offset");
  if (FileU32(pe, "PE signature") != PE_SIGNATURE) Fail("no PE signature at offset " + Hex(pe));

  const uint64_t fileHeader = uint64_t{pe} + 4;
  machine_ = FileU16(fileHeader, "machine");
  const uint16_t sectionCount = FileU16(fileHeader + 2, "section count");
  const uint16_t optionalSize = FileU16(fileHeader + 16, "optional header size");
  characteristics_ = FileU16(fileHeader + 18, "characteristics");

  const uint64_t optional = fileHeader + FILE_HEADER_SIZE;
  Need(optional, optionalSize, "optional header");
  const uint16_t magic = FileU16(optional, "optional header magic");
  if (magic != PE32_PLUS_MAGIC) Fail("optional header magic " + Hex(magic) + " is not PE32+ (64-bit)");
  if (optionalSize < FIRST_DIRECTORY_FIELD)
    Fail("optional header of " + std::to_string(optionalSize) + " bytes is too short");
  const uint32_t directoryCount = FileU32(optional + DIRECTORY_COUNT_FIELD, "data directory count");
  if (FIRST_DIRECTORY_FIELD + 8ull * directoryCount > optionalSize) {
    Fail(std::to_string(directoryCount) + " data directories do not fit the optional header");
  }
  for (uint32_t i = 0; i < directoryCount; ++i) {
    const uint64_t entry = optional + FIRST_DIRECTORY_FIELD + 8ull * i;
    directories_.push_back({FileU32(entry, "data directory"), FileU32(entry + 4, "data directory")});
  }

  const uint64_t sectionTable = optional + optionalSize;
  Need(sectionTable, uint64_t{SECTION_HEADER_SIZE} * sectionCount, "section table");
  for (uint16_t i = 0; i < sectionCount; ++i) {
    const uint64_t header = sectionTable + uint64_t{SECTION_HEADER_SIZE} * i;
    Section section;
    const char* rawName = reinterpret_cast<const char*>(&bytes_[header]);
    section.name.assign(rawName, strnlen(rawName, 8));
    section.virtualSize = FileU32(header + 8, "section header");
    section.virtualAddress = FileU32(header + 12, "section header");
    section.rawSize = FileU32(header + 16, "section header");
    section.rawOffset = FileU32(header + 20, "section header");
    section.characteristics = FileU32(header + 36, "section header");
    Need(section.rawOffset, section.rawSize, ("raw data of section " + section.name).c_str());
    sections_.push_back(std::move(section));
  }
}

DataDirectory PeFile::directory(DirectoryIndex index) const {
  return index < directories_.size() ? directories_[index] : DataDirectory{};
}

const Section* PeFile::SectionAt(uint32_t rva) const {
  for (const Section& section : sections_) {
    if (rva >= section.virtualAddress && rva - section.virtualAddress < section.rawSize) return &section;
  }
  return nullptr;
}

uint32_t PeFile::FileOffset(uint32_t rva, uint32_t size, const std::string& what) const {
  const Section* section = SectionAt(rva);
  if (section == nullptr) Fail(what + " at RVA " + Hex(rva) + " lies in no section's data");
  const uint64_t inSection = rva - section->virtualAddress;
  if (inSection + size > section->rawSize) {
    Fail(what + " at RVA " + Hex(rva) + " runs " + std::to_string(inSection + size - section->rawSize) +
         " bytes past the end of section " + section->name);
  }
  return static_cast<uint32_t>(section->rawOffset + inSection);
}

uint16_t PeFile::U16At(uint32_t rva, const std::string& what) const {
  return FileU16(FileOffset(rva, 2, what), what.c_str());
}

uint32_t PeFile::U32At(uint32_t rva, const std::string& what) const {
  return FileU32(FileOffset(rva, 4, what), what.c_str());
}

uint64_t PeFile::U64At(uint32_t rva, const std::string& what) const {
  const uint32_t offset = FileOffset(rva, 8, what);
  return FileU32(offset, what.c_str()) | uint64_t{FileU32(offset + 4, what.c_str())} << 32;
}

std::vector<uint8_t> PeFile::BytesAt(uint32_t rva, uint32_t size, const std::string& what) const {
  const uint32_t offset = FileOffset(rva, size, what);
  return {bytes_.begin() + offset, bytes_.begin() + offset + size};
}

std::string PeFile::CStringAt(uint32_t rva, const std::string& what) const {
  const Section* section = SectionAt(rva);
  if (section == nullptr) Fail(what + " at RVA " + Hex(rva) + " lies in no section's data");
  const uint32_t start = FileOffset(rva, 1, what);
  const uint32_t end = section->rawOffset + section->rawSize;
  const auto* first = reinterpret_cast<const char*>(&bytes_[start]);
  const size_t length = strnlen(first, end - start);
  if (start + length == end)
    Fail(what + " at RVA " + Hex(rva) + " has no terminating zero in section " + section->name);
  return {first, length};
}

void PeFile::Fail(const std::string& what) const { throw PeError(name_ + ": " + what); }

void PeFile::Need(uint64_t offset, uint64_t size, const char* what) const {
  if (offset + size > bytes_.size()) {
    Fail(std::string(what) + " at offset " + Hex(offset) + " runs past the end of the file (" +
         std::to_string(bytes_.size()) + " bytes)");
  }
}

uint16_t PeFile::FileU16(uint64_t offset, const char* what) const {
  Need(offset, 2, what);
  return static_cast<uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
}

uint32_t PeFile::FileU32(uint64_t offset, const char* what) const {
  Need(offset, 4, what);
  return FileU16(offset, what) | uint32_t{FileU16(offset + 2, what)} << 16;
}

}  // namespace pe
