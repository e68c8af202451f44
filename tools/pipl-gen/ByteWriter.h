// Appends numbers of a chosen byte order to a growing byte buffer.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

enum class Endian { Little, Big };

class ByteWriter {
 public:
  explicit ByteWriter(Endian endian) : endian_(endian) {}

  void U8(uint8_t value) { bytes_.push_back(value); }
  void U16(uint16_t value) { Number(value, 2); }
  void U32(uint32_t value) { Number(value, 4); }
  void Text(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  void Bytes(const std::vector<uint8_t>& bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
  void ZerosToMultipleOf(size_t alignment) {
    while (bytes_.size() % alignment != 0) bytes_.push_back(0);
  }
  // Overwrites a 32-bit number written earlier, for offsets known only later.
  void PatchU32(size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_[offset + i] = ByteOf(value, i, 4);
  }

  size_t size() const { return bytes_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  void Number(uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes_.push_back(ByteOf(value, i, width));
  }
  uint8_t ByteOf(uint32_t value, int index, int width) const {
    const int shift = 8 * (endian_ == Endian::Little ? index : width - 1 - index);
    return static_cast<uint8_t>(value >> shift);
  }

  Endian endian_;
  std::vector<uint8_t> bytes_;
};
