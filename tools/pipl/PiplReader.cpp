/*
 * Reads the bytes of a property list into records and decodes single values from them. ParsePipl
 * walks the list by offset and keeps each property's data undecoded; DecodePiplValue later picks a
 * layout by the property's key and turns that data into numbers or a string. The records do not
 * store the byte order, so the caller must pass the same one to both steps.
 */
#include "PiplReader.h"

#include <map>

#include "PropertyList.h"

namespace pelund {
namespace {

enum class Layout { CODE32, NUMBER32, NUMBER16, TWO_NUMBERS16, COUNTED_STRING, TERMINATED_STRING };

// Built on the first call and shared after that. A key that is not listed here can still be
// parsed, but DecodePiplValue refuses it.
const std::map<std::string, Layout>& KnownLayouts() {
  static const std::map<std::string, Layout> layouts = {{"kind", Layout::CODE32},
                                                        {"name", Layout::COUNTED_STRING},
                                                        {"catg", Layout::COUNTED_STRING},
                                                        {"eMNA", Layout::COUNTED_STRING},
                                                        {"8664", Layout::TERMINATED_STRING},
                                                        {"mi64", Layout::TERMINATED_STRING},
                                                        {"ma64", Layout::TERMINATED_STRING},
                                                        {"ePVR", Layout::TWO_NUMBERS16},
                                                        {"eSVR", Layout::TWO_NUMBERS16},
                                                        {"eVER", Layout::NUMBER32},
                                                        {"eGLO", Layout::NUMBER32},
                                                        {"eGL2", Layout::NUMBER32},
                                                        {"aeFL", Layout::NUMBER32},
                                                        {"eINF", Layout::NUMBER16}};
  return layouts;
}

// The outer remainder turns a fill of 4 into 0: length 5 needs 3 bytes, length 8 none.
size_t FillTo4(size_t length) { return (4 - length % 4) % 4; }

}  // namespace

// Gives the first match, or null. The pointer leads into `properties`, so changing that vector can
// invalidate it.
const PiplProperty* Pipl::find(const std::string& key) const {
  for (const PiplProperty& property : properties) {
    if (property.key == key) return &property;
  }
  return nullptr;
}

Pipl ParsePipl(const ByteReader& bytes, ByteOrder order) {
  Pipl pipl{bytes.u16(0, order), bytes.u32(2, order), {}};
  uint32_t count = bytes.u32(6, order);
  // The list header is 2 + 4 + 4 bytes: reserved word, version and count.
  size_t offset = 10;
  for (uint32_t i = 0; i < count; ++i) {
    // Each property starts with four 32-bit fields, vendor, key, id and length, so its data begins
    // 16 bytes in. Reading the codes as numbers and converting them back gives the same text for
    // either byte order.
    PiplProperty property{FourCharCode::fromNumber(bytes.u32(offset, order)).text(),
                          FourCharCode::fromNumber(bytes.u32(offset + 4, order)).text(),
                          bytes.u32(offset + 8, order),
                          {},
                          offset};
    uint32_t length = bytes.u32(offset + 12, order);
    auto data = bytes.span(offset + 16, length);
    property.data.assign(data.begin(), data.end());
    size_t fill = offset + 16 + length;
    // The fill depends on the length, not on the position in the list. A property at 10 with
    // length 5 has data from 26, fill from 31, and the next property at 34.
    offset = fill + FillTo4(length);
    for (size_t at = fill; at < offset; ++at) {
      if (bytes.u8(at) != 0) bytes.fail(at, "fill after property '" + property.key + "' is not zero");
    }
    pipl.properties.push_back(std::move(property));
  }
  // The count and the lengths together must account for the input to the last byte.
  if (offset != bytes.size()) bytes.fail(offset, "property list has bytes after its last property");
  return pipl;
}

PiplValue DecodePiplValue(const PiplProperty& property, ByteOrder order, const std::string& source) {
  auto layout = KnownLayouts().find(property.key);
  if (layout == KnownLayouts().end()) throw FormatError(source + ": unknown property key '" + property.key + "'");
  ByteReader data(source + " property '" + property.key + "'", property.data);
  // Numeric layouts demand an exact length, so neither a short value nor extra bytes pass
  // unnoticed.
  auto requireLength = [&](size_t length) {
    if (data.size() != length)
      data.fail(0, "length is " + std::to_string(data.size()) + ", not " + std::to_string(length));
  };
  switch (layout->second) {
    case Layout::CODE32:
    case Layout::NUMBER32:
      requireLength(4);
      return std::vector<uint32_t>{data.u32(0, order)};
    case Layout::NUMBER16:
      requireLength(2);
      return std::vector<uint32_t>{data.u16(0, order)};
    case Layout::TWO_NUMBERS16:
      requireLength(4);
      return std::vector<uint32_t>{data.u16(0, order), data.u16(2, order)};
    case Layout::COUNTED_STRING:
      // The emptiness test comes first so that the count byte exists when it is read. Data longer
      // than the string is accepted, because strings are stored with their fill: count 5 needs 6
      // bytes and may sit in 8.
      if (data.size() == 0 || data.u8(0) + 1u > data.size()) data.fail(0, "counted string overruns its data");
      return data.chars(1, data.u8(0));
    case Layout::TERMINATED_STRING:
      return data.cString(0, data.size());
  }
  return {};
}

}  // namespace pelund
