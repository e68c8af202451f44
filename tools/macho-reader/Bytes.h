// Bounds-checked reads from a file's bytes; every failure names the file and the offset.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelund {

enum class ByteOrder { Little, Big };

// A file that cannot be read or does not hold what its reader expects.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path);

class ByteReader {
 public:
  ByteReader(std::string source, std::span<const uint8_t> bytes) : source_(std::move(source)), bytes_(bytes) {}

  size_t size() const { return bytes_.size(); }
  const std::string& source() const { return source_; }
  std::span<const uint8_t> bytes() const { return bytes_; }

  uint8_t U8(size_t offset) const;
  uint16_t U16(size_t offset, ByteOrder order) const;
  uint32_t U32(size_t offset, ByteOrder order) const;
  uint64_t U64(size_t offset, ByteOrder order) const;
  // Characters in file order, as they stand.
  std::string Chars(size_t offset, size_t count) const;
  // A zero-terminated string that must end before `limit`.
  std::string CString(size_t offset, size_t limit) const;
  std::span<const uint8_t> Span(size_t offset, size_t length) const;
  // A reader over part of this one, for nested structures whose offsets are relative.
  ByteReader Sub(size_t offset, size_t length) const;

  [[noreturn]] void Fail(size_t offset, const std::string& what) const;

 private:
  void Require(size_t offset, size_t length) const;
  uint64_t U64Bytes(size_t offset, size_t width, ByteOrder order) const;

  std::string source_;
  std::span<const uint8_t> bytes_;
};

}  // namespace pelund
