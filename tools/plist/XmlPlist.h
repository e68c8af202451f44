// The XML property lists of a bundle (Info.plist, CodeResources): the reader, and the pieces
// that writers share.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelund {

struct PlistEntry;

struct PlistValue {
  enum class Kind { STRING, INTEGER, REAL, BOOLEAN, DATA, ARRAY, DICT };
  Kind kind = Kind::STRING;
  std::string text;  // String, Integer and Real as written, Data decoded
  bool boolean = false;
  std::vector<PlistValue> items;
  std::vector<PlistEntry> entries;  // in file order

  // The entry of a Dict, or null.
  const PlistValue* find(std::string_view key) const;
};

struct PlistEntry {
  std::string key;
  PlistValue value;
};

// Deep enough for any real property list; a crafted one must not exhaust the stack.
inline constexpr size_t PLIST_MAX_DEPTH = 256;

// Throws FormatError naming `source` for anything that is not a well-formed property list, or
// one whose arrays and dictionaries nest deeper than PLIST_MAX_DEPTH.
PlistValue ParseXmlPlist(const std::string& source, std::string_view text);
std::string DecodeBase64(const std::string& source, std::string_view text);

// What every property list starts with, up to the opening of its root value.
inline constexpr std::string_view PLIST_HEADER =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";
inline constexpr std::string_view PLIST_FOOTER = "</plist>\n";

// Text with the characters that XML reserves in element content written as entities.
std::string XmlEscaped(std::string_view text);
std::string Base64(std::span<const uint8_t> data);

}  // namespace pelund
