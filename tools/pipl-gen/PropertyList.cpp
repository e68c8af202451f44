#include "PropertyList.h"

#include <stdexcept>

#include "PelundPlugin.h"

namespace {

constexpr FourCharCode Code(const char (&text)[5]) { return {{text[0], text[1], text[2], text[3]}}; }

constexpr FourCharCode VENDOR = Code("8BIM");
constexpr uint16_t RESERVED_WORD = 1;
constexpr uint32_t LIST_VERSION = 0;
constexpr uint32_t PROPERTY_ID = 0;

// Strings carry their fill inside the data and its length; shorter numbers do not.
struct ValueWriter {
  ByteWriter& data;
  bool fillCounted = false;

  void operator()(const FourCharCode& code) { data.U32(code.Number()); }
  void operator()(const CountedString& text) {
    if (text.text.size() > 255) throw std::invalid_argument("counted string longer than 255 characters: " + text.text);
    data.U8(static_cast<uint8_t>(text.text.size()));
    data.Text(text.text);
    fillCounted = true;
  }
  void operator()(const CString& text) {
    data.Text(text.text);
    data.U8(0);
    fillCounted = true;
  }
  void operator()(const Number32& number) { data.U32(number.value); }
  void operator()(const Number16& number) { data.U16(number.value); }
  void operator()(const Version16Pair& version) {
    data.U16(version.major);
    data.U16(version.minor);
  }
};

}  // namespace

uint32_t FourCharCode::Number() const {
  uint32_t number = 0;
  for (char c : chars) number = number << 8 | static_cast<uint8_t>(c);
  return number;
}

std::vector<Property> PelundProperties(FourCharCode codeDescriptor) {
  return {
      {Code("kind"), Code("eFKT")},
      {Code("name"), CountedString{PELUND_EFFECT_NAME}},
      {Code("catg"), CountedString{PELUND_CATEGORY}},
      {codeDescriptor, CString{PELUND_ENTRY_POINT_NAME}},
      {Code("ePVR"), Version16Pair{PELUND_PIPL_FORMAT_MAJOR, PELUND_PIPL_FORMAT_MINOR}},
      {Code("eSVR"), Version16Pair{PELUND_EFFECT_API_MAJOR, PELUND_EFFECT_API_MINOR}},
      {Code("eVER"), Number32{PELUND_VERSION}},
      {Code("eINF"), Number16{PELUND_INFO_FLAGS}},
      {Code("eGLO"), Number32{static_cast<uint32_t>(PELUND_OUT_FLAGS)}},
      {Code("eGL2"), Number32{static_cast<uint32_t>(PELUND_OUT_FLAGS2)}},
      {Code("eMNA"), CountedString{PELUND_MATCH_NAME}},
      {Code("aeFL"), Number32{PELUND_RESERVED_INFO}},
  };
}

std::vector<uint8_t> EncodePropertyList(const std::vector<Property>& properties, Endian endian) {
  ByteWriter list(endian);
  list.U16(RESERVED_WORD);
  list.U32(LIST_VERSION);
  list.U32(static_cast<uint32_t>(properties.size()));
  for (const Property& property : properties) {
    ByteWriter data(endian);
    ValueWriter writer{data};
    std::visit(writer, property.value);
    if (writer.fillCounted) data.ZerosToMultipleOf(4);

    list.U32(VENDOR.Number());
    list.U32(property.key.Number());
    list.U32(PROPERTY_ID);
    list.U32(static_cast<uint32_t>(data.size()));
    list.Bytes(data.bytes());
    for (size_t fill = data.size(); fill % 4 != 0; ++fill) list.U8(0);
  }
  return list.bytes();
}
