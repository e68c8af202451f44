// Bounds-checked reads from a file's bytes, and appends to a growing buffer, in either byte
// order. Every read failure names the source and the offset.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pelund {

enum class ByteOrder { LITTLE, BIG };

// A file that cannot be read or does not hold what its reader expects.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ByteReader {
 public:
  ByteReader(std::string source, std::span<const uint8_t> bytes) : source_(std::move(source)), bytes_(bytes) {}

  size_t size() const { return bytes_.size(); }
  const std::string& source() const { return source_; }
  std::span<const uint8_t> bytes() const { return bytes_; }

  uint8_t u8(size_t offset) const;
  uint16_t u16(size_t offset, ByteOrder order) const;
  uint32_t u32(size_t offset, ByteOrder order) const;
  uint64_t u64(size_t offset, ByteOrder order) const;
  // Characters in file order, as they stand.
  std::string chars(size_t offset, size_t count) const;
  // A zero-terminated string that must end before `limit`.
  std::string cString(size_t offset, size_t limit) const;
  std::span<const uint8_t> span(size_t offset, size_t length) const;
  // A reader over part of this one, for nested structures whose offsets are relative.
  ByteReader sub(size_t offset, size_t length) const;
  // Fails naming `what` unless `length` bytes stand at `offset`.
  void require(size_t offset, size_t length, std::string_view what = "") const;

  [[noreturn]] void fail(size_t offset, const std::string& what) const;
  [[noreturn]] void fail(const std::string& what) const;

 private:
  uint64_t number(size_t offset, size_t width, ByteOrder order) const;

  std::string source_;
  std::span<const uint8_t> bytes_;
};

class ByteWriter {
 public:
  explicit ByteWriter(ByteOrder order) : order_(order) {}

  void u8(uint8_t value) { bytes_.push_back(value); }
  void u16(uint16_t value) { number(value, 2); }
  void u32(uint32_t value) { number(value, 4); }
  void u64(uint64_t value) { number(value, 8); }
  void text(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  void bytes(std::span<const uint8_t> bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
  void zerosToMultipleOf(size_t alignment) { bytes_.resize((bytes_.size() + alignment - 1) / alignment * alignment); }
  // Zeros up to `size`, which must not be less than what is written.
  void zerosTo(size_t size);
  // Overwrites a number written earlier, for offsets and sizes known only later.
  void patchU32(size_t offset, uint32_t value) { patch(offset, value, 4); }
  void patchU64(size_t offset, uint64_t value) { patch(offset, value, 8); }

  size_t size() const { return bytes_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t> take() { return std::move(bytes_); }

 private:
  void number(uint64_t value, size_t width);
  void patch(size_t offset, uint64_t value, size_t width);

  ByteOrder order_;
  std::vector<uint8_t> bytes_;
};

// Text as the bytes that stand for it.
inline std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
inline std::string_view AsText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace pelund
