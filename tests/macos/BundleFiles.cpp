// Reading the built bundle's files, each once, for the bundle checks.
#include "BundleFiles.h"

#include <map>
#include <stdexcept>

#include "Files.h"
#include "ResourceFile.h"

namespace pelund {

const std::filesystem::path& BundleRoot() {
  static const std::filesystem::path root = PELUND_MACOS_BUNDLE;
  return root;
}

const std::vector<uint8_t>& BundleFile(const std::string& pathInContents) {
  static std::map<std::string, std::vector<uint8_t>> files;
  auto found = files.find(pathInContents);
  if (found != files.end()) return found->second;
  const std::filesystem::path path = BundleRoot() / "Contents" / pathInContents;
  return files[pathInContents] = ReadFile(path);
}

std::string BundleText(const std::string& pathInContents) {
  const auto& bytes = BundleFile(pathInContents);
  return std::string(AsText(bytes));
}

const PlistValue& InfoPlist() {
  static const PlistValue plist = ParseXmlPlist("Info.plist", BundleText("Info.plist"));
  return plist;
}

const std::string& ExecutableName() {
  static const std::string name = [] {
    const PlistValue* value = InfoPlist().find("CFBundleExecutable");
    if (value == nullptr) throw std::runtime_error("Info.plist names no CFBundleExecutable");
    return value->text;
  }();
  return name;
}

const std::string& ExecutablePath() {
  static const std::string path = "MacOS/" + ExecutableName();
  return path;
}

const std::vector<uint8_t>& MacPiplBytes() {
  static const std::vector<uint8_t> bytes = [] {
    const std::string path = "Resources/" + ExecutableName() + ".rsrc";
    const ResourceFile file = ParseResourceFile(ByteReader(path, BundleFile(path)));
    const Resource* pipl = file.find("PiPL", 16000);
    if (pipl == nullptr) throw std::runtime_error(path + " has no PiPL 16000");
    return pipl->data;
  }();
  return bytes;
}

Pipl MacPipl() { return ParsePipl(ByteReader("macOS PiPL", MacPiplBytes()), ByteOrder::BIG); }

std::vector<ExpectedSlice> ExpectedSlices() {
  std::vector<ExpectedSlice> slices = {{"x86_64", macho::CPU_X86_64, 0x000a0d00}};
  if (PELUND_MACOS_UNIVERSAL) slices.push_back({"arm64", macho::CPU_ARM64, 0x000b0000});
  return slices;
}

MachOSlice ExecutableSlice(uint32_t cpuType) {
  static const ByteReader reader(ExecutablePath(), BundleFile(ExecutablePath()));
  for (MachOSlice& slice : ParseMachOFile(reader).slices) {
    if (slice.cpuType == cpuType) return slice;
  }
  throw std::runtime_error(ExecutablePath() + " has no slice for CPU type " + std::to_string(cpuType));
}

}  // namespace pelund
