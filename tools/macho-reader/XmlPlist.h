// Reads the XML property lists of a bundle (Info.plist, CodeResources).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelund {

struct PlistValue {
  enum class Kind { String, Integer, Real, Boolean, Data, Array, Dict };
  Kind kind = Kind::String;
  std::string text;  // String, Integer and Real as written, Data decoded
  bool boolean = false;
  std::vector<PlistValue> items;
  std::vector<std::pair<std::string, PlistValue>> entries;  // in file order

  // The entry of a Dict, or null.
  const PlistValue* Find(std::string_view key) const;
};

// Throws FormatError naming `source` for anything that is not a well-formed property list.
PlistValue ParseXmlPlist(const std::string& source, std::string_view text);
std::string DecodeBase64(const std::string& source, std::string_view text);

}  // namespace pelund
