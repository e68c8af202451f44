#include "MacResources.h"

#include <stdexcept>

#include "Bytes.h"
#include "PelundPlugin.h"
#include "PelundProperties.h"
#include "XmlPlist.h"

namespace pelund {
namespace {

// The host's creator code, under which it looks for its plug-ins.
constexpr char HOST_CREATOR[] = "FXTC";

std::string KindCode() {
  for (const Property& property : PelundProperties(MACOS_X64_CODE_DESCRIPTOR)) {
    if (property.key.number() == Code("kind").number()) return std::get<FourCharCode>(property.value).text();
  }
  throw std::logic_error("the property list has no kind");
}

std::vector<uint8_t> Bytes(std::string_view text) {
  const auto bytes = AsBytes(text);
  return {bytes.begin(), bytes.end()};
}

std::vector<std::pair<std::string, std::string>> InfoPlistEntries() {
  const std::string version = std::to_string(PELUND_MAJOR_VERSION) + "." + std::to_string(PELUND_MINOR_VERSION) + "." +
                              std::to_string(PELUND_BUG_VERSION);
  return {
      {"CFBundleDevelopmentRegion", "en"},
      {"CFBundleExecutable", PELUND_EFFECT_NAME},
      {"CFBundleIdentifier", PELUND_BUNDLE_IDENTIFIER},
      {"CFBundleInfoDictionaryVersion", "6.0"},
      {"CFBundleName", PELUND_EFFECT_NAME},
      {"CFBundlePackageType", KindCode()},
      {"CFBundleShortVersionString", version},
      {"CFBundleSignature", HOST_CREATOR},
      {"CFBundleVersion", version},
      {"NSHumanReadableCopyright", PELUND_NOTICE},
  };
}

}  // namespace

std::vector<uint8_t> EncodeInfoPlist() {
  std::string text = std::string(PLIST_HEADER) + "<dict>\n";
  for (const auto& [key, value] : InfoPlistEntries()) {
    text += "\t<key>" + XmlEscaped(key) + "</key>\n\t<string>" + XmlEscaped(value) + "</string>\n";
  }
  text += "</dict>\n" + std::string(PLIST_FOOTER);
  return Bytes(text);
}

std::vector<uint8_t> EncodePkgInfo() { return Bytes(KindCode() + HOST_CREATOR); }

// Mach-O symbols carry a leading underscore before the C name.
std::vector<uint8_t> EncodeExportedSymbols() { return Bytes("_" + std::string(PELUND_ENTRY_POINT_NAME) + "\n"); }

}  // namespace pelund
