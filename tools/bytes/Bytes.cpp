#include "Bytes.h"

#include <algorithm>

namespace pelund {
namespace {

uint8_t ByteOf(uint64_t value, size_t index, size_t width, ByteOrder order) {
  const size_t shift = 8 * (order == ByteOrder::LITTLE ? index : width - 1 - index);
  return static_cast<uint8_t>(value >> shift);
}

}  // namespace

void ByteReader::fail(size_t offset, const std::string& what) const {
  throw FormatError(source_ + ": at offset " + std::to_string(offset) + ": " + what);
}

void ByteReader::fail(const std::string& what) const { throw FormatError(source_ + ": " + what); }

void ByteReader::require(size_t offset, size_t length, std::string_view what) const {
  if (offset > bytes_.size() || length > bytes_.size() - offset) {
    fail(offset, std::string(what) + (what.empty() ? "" : " ") + "needs " + std::to_string(length) +
                     " bytes but the data ends at " + std::to_string(bytes_.size()));
  }
}

uint8_t ByteReader::u8(size_t offset) const {
  require(offset, 1);
  return bytes_[offset];
}

uint16_t ByteReader::u16(size_t offset, ByteOrder order) const {
  return static_cast<uint16_t>(number(offset, 2, order));
}
uint32_t ByteReader::u32(size_t offset, ByteOrder order) const {
  return static_cast<uint32_t>(number(offset, 4, order));
}
uint64_t ByteReader::u64(size_t offset, ByteOrder order) const { return number(offset, 8, order); }

uint64_t ByteReader::number(size_t offset, size_t width, ByteOrder order) const {
  require(offset, width);
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) {
    const size_t index = order == ByteOrder::BIG ? i : width - 1 - i;
    value = (value << 8) | bytes_[offset + index];
  }
  return value;
}

std::string ByteReader::chars(size_t offset, size_t count) const {
  const auto range = span(offset, count);
  return {range.begin(), range.end()};
}

std::string ByteReader::cString(size_t offset, size_t limit) const {
  limit = std::min(limit, bytes_.size());
  for (size_t end = offset; end < limit; ++end) {
    if (bytes_[end] == 0) return chars(offset, end - offset);
  }
  fail(offset, "string has no terminating zero");
}

std::span<const uint8_t> ByteReader::span(size_t offset, size_t length) const {
  require(offset, length);
  return bytes_.subspan(offset, length);
}

ByteReader ByteReader::sub(size_t offset, size_t length) const {
  return {source_ + " [+" + std::to_string(offset) + "]", span(offset, length)};
}

void ByteWriter::number(uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes_.push_back(ByteOf(value, i, width, order_));
}

void ByteWriter::zerosTo(size_t size) {
  if (size < bytes_.size()) throw std::logic_error("zero fill to " + std::to_string(size) + " would cut written bytes");
  bytes_.resize(size);
}

void ByteWriter::patch(size_t offset, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes_.at(offset + i) = ByteOf(value, i, width, order_);
}

}  // namespace pelund
