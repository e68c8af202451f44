#include "MacResources.h"

#include <stdexcept>
#include <string>

#include "PelundPlugin.h"

namespace {

// The host's creator code, under which it looks for its plug-ins.
constexpr char HOST_CREATOR[] = "FXTC";
constexpr uint32_t HEADER_AND_RESERVED_SIZE = 256;  // header, then space the system and application reserve
constexpr uint16_t MAP_HEADER_SIZE = 28;
constexpr uint16_t NO_NAME = 0xffff;

std::string CodeText(FourCharCode code) { return std::string(code.chars, 4); }

FourCharCode KindCode() {
  for (const Property& property : PelundProperties(MACOS_X64_CODE_DESCRIPTOR)) {
    if (CodeText(property.key) == "kind") return std::get<FourCharCode>(property.value);
  }
  throw std::logic_error("the property list has no kind");
}

std::string EscapedXml(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

std::vector<Property> MacProperties(bool withArm64) {
  std::vector<Property> properties = PelundProperties(MACOS_X64_CODE_DESCRIPTOR);
  if (!withArm64) return properties;
  for (auto at = properties.begin(); at != properties.end(); ++at) {
    if (at->key.Number() == MACOS_X64_CODE_DESCRIPTOR.Number()) {
      properties.insert(at + 1, {MACOS_ARM64_CODE_DESCRIPTOR, at->value});
      return properties;
    }
  }
  throw std::logic_error("the property list has no x86-64 code descriptor");
}

std::vector<uint8_t> EncodeResourceFile(const std::vector<MacResource>& resources) {
  std::vector<FourCharCode> types;
  for (const MacResource& resource : resources) {
    bool known = false;
    for (FourCharCode type : types) known = known || type.Number() == resource.type.Number();
    if (!known) types.push_back(resource.type);
  }
  if (types.empty()) throw std::invalid_argument("a resource file needs at least one resource");

  ByteWriter data(Endian::Big);
  std::vector<uint32_t> dataOffsets;
  for (const MacResource& resource : resources) {
    dataOffsets.push_back(static_cast<uint32_t>(data.size()));
    if (data.size() > 0xffffff) throw std::invalid_argument("resource data exceeds the map's 24-bit offsets");
    data.U32(static_cast<uint32_t>(resource.data.size()));
    data.Bytes(resource.data);
  }

  const uint16_t typeListSize = static_cast<uint16_t>(2 + 8 * types.size());
  const uint32_t mapSize = MAP_HEADER_SIZE + typeListSize + 12 * static_cast<uint32_t>(resources.size());
  ByteWriter header(Endian::Big);
  header.U32(HEADER_AND_RESERVED_SIZE);
  header.U32(HEADER_AND_RESERVED_SIZE + static_cast<uint32_t>(data.size()));
  header.U32(static_cast<uint32_t>(data.size()));
  header.U32(mapSize);

  ByteWriter typeList(Endian::Big), references(Endian::Big);
  typeList.U16(static_cast<uint16_t>(types.size() - 1));
  for (FourCharCode type : types) {
    uint16_t count = 0;
    const uint16_t firstReference = static_cast<uint16_t>(typeListSize + references.size());
    for (size_t i = 0; i < resources.size(); ++i) {
      if (resources[i].type.Number() != type.Number()) continue;
      references.U16(static_cast<uint16_t>(resources[i].id));
      references.U16(NO_NAME);
      references.U8(0);  // attributes
      references.U8(static_cast<uint8_t>(dataOffsets[i] >> 16));
      references.U16(static_cast<uint16_t>(dataOffsets[i]));
      references.U32(0);  // handle, filled by the Resource Manager when loaded
      ++count;
    }
    typeList.U32(type.Number());
    typeList.U16(static_cast<uint16_t>(count - 1));
    typeList.U16(firstReference);
  }

  ByteWriter file(Endian::Big);
  file.Bytes(header.bytes());
  file.ZerosToMultipleOf(HEADER_AND_RESERVED_SIZE);
  file.Bytes(data.bytes());
  file.Bytes(header.bytes());  // the map starts with a copy of the header
  file.U32(0);                 // handle to the next map
  file.U16(0);                 // file reference number
  file.U16(0);                 // map attributes
  file.U16(MAP_HEADER_SIZE);
  file.U16(static_cast<uint16_t>(mapSize));  // no names: the name list starts and ends at the map's end
  file.Bytes(typeList.bytes());
  file.Bytes(references.bytes());
  return file.bytes();
}

std::vector<uint8_t> EncodeInfoPlist() {
  const std::string version = std::to_string(PELUND_MAJOR_VERSION) + "." + std::to_string(PELUND_MINOR_VERSION) + "." +
                              std::to_string(PELUND_BUG_VERSION);
  const std::pair<const char*, std::string> entries[] = {
      {"CFBundleDevelopmentRegion", "en"},
      {"CFBundleExecutable", PELUND_EFFECT_NAME},
      {"CFBundleIdentifier", PELUND_BUNDLE_IDENTIFIER},
      {"CFBundleInfoDictionaryVersion", "6.0"},
      {"CFBundleName", PELUND_EFFECT_NAME},
      {"CFBundlePackageType", CodeText(KindCode())},
      {"CFBundleShortVersionString", version},
      {"CFBundleSignature", HOST_CREATOR},
      {"CFBundleVersion", version},
      {"NSHumanReadableCopyright", PELUND_NOTICE},
  };
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n<dict>\n";
  for (const auto& [key, value] : entries) {
    text += "\t<key>" + std::string(key) + "</key>\n\t<string>" + EscapedXml(value) + "</string>\n";
  }
  text += "</dict>\n</plist>\n";
  return Bytes(text);
}

std::vector<uint8_t> EncodePkgInfo() { return Bytes(CodeText(KindCode()) + HOST_CREATOR); }

// Mach-O symbols carry a leading underscore before the C name.
std::vector<uint8_t> EncodeExportedSymbols() { return Bytes("_" + std::string(PELUND_ENTRY_POINT_NAME) + "\n"); }
