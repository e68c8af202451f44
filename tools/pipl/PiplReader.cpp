#include "PiplReader.h"

#include <map>

#include "PropertyList.h"

namespace pelund {
namespace {

enum class Layout { Code32, Number32, Number16, TwoNumbers16, CountedString, TerminatedString };

const std::map<std::string, Layout>& KnownLayouts() {
  static const std::map<std::string, Layout> layouts = {
      {"kind", Layout::Code32},           {"name", Layout::CountedString},    {"catg", Layout::CountedString},
      {"eMNA", Layout::CountedString},    {"8664", Layout::TerminatedString}, {"mi64", Layout::TerminatedString},
      {"ma64", Layout::TerminatedString}, {"ePVR", Layout::TwoNumbers16},     {"eSVR", Layout::TwoNumbers16},
      {"eVER", Layout::Number32},         {"eGLO", Layout::Number32},         {"eGL2", Layout::Number32},
      {"aeFL", Layout::Number32},         {"eINF", Layout::Number16}};
  return layouts;
}

size_t FillTo4(size_t length) { return (4 - length % 4) % 4; }

}  // namespace

const PiplProperty* Pipl::Find(const std::string& key) const {
  for (const PiplProperty& property : properties) {
    if (property.key == key) return &property;
  }
  return nullptr;
}

Pipl ParsePipl(const ByteReader& bytes, ByteOrder order) {
  Pipl pipl{bytes.U16(0, order), bytes.U32(2, order), {}};
  uint32_t count = bytes.U32(6, order);
  size_t offset = 10;
  for (uint32_t i = 0; i < count; ++i) {
    PiplProperty property{FourCharCode::FromNumber(bytes.U32(offset, order)).Text(),
                          FourCharCode::FromNumber(bytes.U32(offset + 4, order)).Text(),
                          bytes.U32(offset + 8, order),
                          {},
                          offset};
    uint32_t length = bytes.U32(offset + 12, order);
    auto data = bytes.Span(offset + 16, length);
    property.data.assign(data.begin(), data.end());
    size_t fill = offset + 16 + length;
    offset = fill + FillTo4(length);
    for (size_t at = fill; at < offset; ++at) {
      if (bytes.U8(at) != 0) bytes.Fail(at, "fill after property '" + property.key + "' is not zero");
    }
    pipl.properties.push_back(std::move(property));
  }
  if (offset != bytes.size()) bytes.Fail(offset, "property list has bytes after its last property");
  return pipl;
}

PiplValue DecodePiplValue(const PiplProperty& property, ByteOrder order, const std::string& source) {
  auto layout = KnownLayouts().find(property.key);
  if (layout == KnownLayouts().end()) throw FormatError(source + ": unknown property key '" + property.key + "'");
  ByteReader data(source + " property '" + property.key + "'", property.data);
  auto requireLength = [&](size_t length) {
    if (data.size() != length)
      data.Fail(0, "length is " + std::to_string(data.size()) + ", not " + std::to_string(length));
  };
  switch (layout->second) {
    case Layout::Code32:
    case Layout::Number32:
      requireLength(4);
      return std::vector<uint32_t>{data.U32(0, order)};
    case Layout::Number16:
      requireLength(2);
      return std::vector<uint32_t>{data.U16(0, order)};
    case Layout::TwoNumbers16:
      requireLength(4);
      return std::vector<uint32_t>{data.U16(0, order), data.U16(2, order)};
    case Layout::CountedString:
      if (data.size() == 0 || data.U8(0) + 1u > data.size()) data.Fail(0, "counted string overruns its data");
      return data.Chars(1, data.U8(0));
    case Layout::TerminatedString:
      return data.CString(0, data.size());
  }
  return {};
}

}  // namespace pelund
