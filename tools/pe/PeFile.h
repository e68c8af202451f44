// A 64-bit Portable Executable file read into memory: its headers, sections and data
// directories, with bounds-checked reads by relative virtual address. Every error is a
// FormatError whose message starts with the file's name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Bytes.h"
#include "PeFormat.h"

namespace pelund {

struct DataDirectory {
  uint32_t rva = 0;
  uint32_t size = 0;
};

struct PeSection {
  std::string name;
  uint32_t virtualAddress = 0;
  uint32_t virtualSize = 0;
  uint32_t rawOffset = 0;
  uint32_t rawSize = 0;
  uint32_t characteristics = 0;
};

class PeFile {
 public:
  static PeFile load(const std::filesystem::path& path);
  // `name` stands for the file in error messages.
  PeFile(std::string name, std::vector<uint8_t> bytes);
  PeFile(const PeFile&) = delete;
  PeFile(PeFile&& other) noexcept = default;
  PeFile& operator=(const PeFile&) = delete;
  PeFile& operator=(PeFile&&) = delete;
  ~PeFile() = default;

  const std::string& name() const { return reader_.source(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  uint16_t machine() const { return machine_; }
  uint16_t characteristics() const { return characteristics_; }
  const std::vector<PeSection>& sections() const { return sections_; }
  // An absent directory reads as zero.
  DataDirectory directory(pe::DirectoryIndex index) const;

  // The section whose raw data holds `rva`, or null.
  const PeSection* sectionAt(uint32_t rva) const;
  // File offset of `size` bytes at `rva`, all inside one section's raw data; `what` names
  // the structure for the error otherwise.
  uint32_t fileOffset(uint32_t rva, uint32_t size, const std::string& what) const;
  uint16_t u16At(uint32_t rva, const std::string& what) const;
  uint32_t u32At(uint32_t rva, const std::string& what) const;
  uint64_t u64At(uint32_t rva, const std::string& what) const;
  std::vector<uint8_t> bytesAt(uint32_t rva, uint32_t size, const std::string& what) const;
  std::string cStringAt(uint32_t rva, const std::string& what) const;

  [[noreturn]] void fail(const std::string& what) const { reader_.fail(what); }

 private:
  std::vector<uint8_t> bytes_;
  ByteReader reader_;  // over bytes_, which a move keeps in place
  uint16_t machine_ = 0;
  uint16_t characteristics_ = 0;
  std::vector<DataDirectory> directories_;
  std::vector<PeSection> sections_;
};

}  // namespace pelund
