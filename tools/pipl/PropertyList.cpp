/*
 * Encodes typed properties as a property list in the chosen byte order. EncodePropertyList writes
 * the list header, then lets ValueWriter put each value in a buffer of its own, because the length
 * has to be written before the data. Whether the zero fill counts towards that length depends on
 * the type of the value.
 */
#include "PropertyList.h"

#include <stdexcept>

namespace pelund {
namespace {

constexpr FourCharCode VENDOR = Code("8BIM");
constexpr uint16_t RESERVED_WORD = 1;
constexpr uint32_t LIST_VERSION = 0;
constexpr uint32_t PROPERTY_ID = 0;

// Strings carry their fill inside the data and its length; shorter numbers do not.
struct ValueWriter {
  ByteWriter& data;
  // Set by the string overloads and read after std::visit, which therefore has to work on the
  // writer itself and not on a copy.
  bool fillCounted = false;

  void operator()(const FourCharCode& code) { data.u32(code.number()); }
  void operator()(const CountedString& text) {
    if (text.text.size() > 255) throw std::invalid_argument("counted string longer than 255 characters: " + text.text);
    data.u8(static_cast<uint8_t>(text.text.size()));
    data.text(text.text);
    fillCounted = true;
  }
  void operator()(const CString& text) {
    data.text(text.text);
    data.u8(0);
    fillCounted = true;
  }
  void operator()(const Number32& number) { data.u32(number.value); }
  void operator()(const Number16& number) { data.u16(number.value); }
  void operator()(const Version16Pair& version) {
    data.u16(version.major);
    data.u16(version.minor);
  }
};

}  // namespace

uint32_t FourCharCode::number() const {
  uint32_t number = 0;
  // The cast keeps characters above 0x7f from being sign-extended over the earlier ones. "8BIM"
  // gives 0x3842494d.
  for (char c : chars) number = number << 8 | static_cast<uint8_t>(c);
  return number;
}

FourCharCode FourCharCode::fromNumber(uint32_t number) {
  FourCharCode code{};
  int shift = 24;
  for (char& c : code.chars) {
    c = static_cast<char>(number >> shift & 0xff);
    shift -= 8;
  }
  return code;
}

std::vector<uint8_t> EncodePropertyList(const std::vector<Property>& properties, ByteOrder order) {
  ByteWriter list(order);
  list.u16(RESERVED_WORD);
  list.u32(LIST_VERSION);
  list.u32(static_cast<uint32_t>(properties.size()));
  for (const Property& property : properties) {
    ByteWriter data(order);
    ValueWriter writer{data};
    std::visit(writer, property.value);
    // A CString "abcd" is 5 bytes with its terminator and is stored as 8 with length 8. A Number16
    // keeps length 2, and the loop below adds two zeros that the length leaves out.
    if (writer.fillCounted) data.zerosToMultipleOf(4);

    list.u32(VENDOR.number());
    list.u32(property.key.number());
    list.u32(PROPERTY_ID);
    list.u32(static_cast<uint32_t>(data.size()));
    list.bytes(data.bytes());
    for (size_t fill = data.size(); fill % 4 != 0; ++fill) list.u8(0);
  }
  return list.bytes();
}

}  // namespace pelund
