#include "BundleFiles.h"

#include <map>
#include <stdexcept>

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
  if (!std::filesystem::exists(path)) throw std::runtime_error(path.string() + " is missing; run `make macos` first");
  return files[pathInContents] = ReadWholeFile(path);
}

std::string BundleText(const std::string& pathInContents) {
  const auto& bytes = BundleFile(pathInContents);
  return {bytes.begin(), bytes.end()};
}

const PlistValue& InfoPlist() {
  static const PlistValue plist = ParseXmlPlist("Info.plist", BundleText("Info.plist"));
  return plist;
}

const std::string& ExecutableName() {
  static const std::string name = [] {
    const PlistValue* value = InfoPlist().Find("CFBundleExecutable");
    if (value == nullptr) throw std::runtime_error("Info.plist names no CFBundleExecutable");
    return value->text;
  }();
  return name;
}

const std::string& ExecutablePath() {
  static const std::string path = "MacOS/" + ExecutableName();
  return path;
}

std::vector<ExpectedSlice> ExpectedSlices() {
  std::vector<ExpectedSlice> slices = {{"x86_64", macho::kCpuX86_64, 0x000a0d00}};
  if (PELUND_MACOS_UNIVERSAL) slices.push_back({"arm64", macho::kCpuArm64, 0x000b0000});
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
