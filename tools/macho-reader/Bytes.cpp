#include "Bytes.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace pelund {

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FormatError(path.string() + ": cannot be opened");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw FormatError(path.string() + ": read failed");
  return bytes;
}

void ByteReader::Fail(size_t offset, const std::string& what) const {
  std::ostringstream message;
  message << source_ << ": at offset " << offset << ": " << what;
  throw FormatError(message.str());
}

void ByteReader::Require(size_t offset, size_t length) const {
  if (offset > bytes_.size() || length > bytes_.size() - offset) {
    Fail(offset, "needs " + std::to_string(length) + " bytes but the data ends at " + std::to_string(bytes_.size()));
  }
}

uint8_t ByteReader::U8(size_t offset) const {
  Require(offset, 1);
  return bytes_[offset];
}

uint16_t ByteReader::U16(size_t offset, ByteOrder order) const {
  return static_cast<uint16_t>(U64Bytes(offset, 2, order));
}
uint32_t ByteReader::U32(size_t offset, ByteOrder order) const {
  return static_cast<uint32_t>(U64Bytes(offset, 4, order));
}
uint64_t ByteReader::U64(size_t offset, ByteOrder order) const { return U64Bytes(offset, 8, order); }

uint64_t ByteReader::U64Bytes(size_t offset, size_t width, ByteOrder order) const {
  Require(offset, width);
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) {
    size_t index = order == ByteOrder::Big ? i : width - 1 - i;
    value = (value << 8) | bytes_[offset + index];
  }
  return value;
}

std::string ByteReader::Chars(size_t offset, size_t count) const {
  auto span = Span(offset, count);
  return std::string(span.begin(), span.end());
}

std::string ByteReader::CString(size_t offset, size_t limit) const {
  if (limit > bytes_.size()) limit = bytes_.size();
  for (size_t end = offset; end < limit; ++end) {
    if (bytes_[end] == 0) return Chars(offset, end - offset);
  }
  Fail(offset, "string has no terminating zero");
}

std::span<const uint8_t> ByteReader::Span(size_t offset, size_t length) const {
  Require(offset, length);
  return bytes_.subspan(offset, length);
}

ByteReader ByteReader::Sub(size_t offset, size_t length) const {
  return ByteReader(source_ + " [+" + std::to_string(offset) + "]", Span(offset, length));
}

}  // namespace pelund
