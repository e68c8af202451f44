// pelund-bundle-sign BUNDLE: seals a macOS bundle ad hoc. Writes the resource seal
// Contents/_CodeSignature/CodeResources, then replaces the executable's signature with one
// whose CodeDirectory binds Info.plist and that seal.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include "Bytes.h"
#include "EmbeddedSignature.h"
#include "ResourceSeal.h"
#include "XmlPlist.h"

namespace {

void WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  // Written beside the target and renamed, so a failed run leaves no half-signed file.
  const std::filesystem::path temporary = path.string() + ".signing";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw pelund::FormatError(temporary.string() + ": cannot be written");
  }
  std::filesystem::rename(temporary, path);
}

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string RequiredString(const pelund::PlistValue& plist, const char* key, const std::filesystem::path& source) {
  const pelund::PlistValue* value = plist.Find(key);
  if (value == nullptr || value->kind != pelund::PlistValue::Kind::String || value->text.empty()) {
    throw pelund::FormatError(source.string() + ": has no string " + key);
  }
  return value->text;
}

void SignBundle(const std::filesystem::path& bundle) {
  const std::filesystem::path infoPath = bundle / "Contents" / "Info.plist";
  const std::vector<uint8_t> info = pelund::ReadWholeFile(infoPath);
  const pelund::PlistValue plist = pelund::ParseXmlPlist(
      infoPath.string(), std::string_view(reinterpret_cast<const char*>(info.data()), info.size()));
  const std::string executable = RequiredString(plist, "CFBundleExecutable", infoPath);

  const std::filesystem::path sealPath = bundle / "Contents" / "_CodeSignature" / "CodeResources";
  std::filesystem::create_directories(sealPath.parent_path());
  const std::string seal = pelund::EncodeCodeResources(bundle, executable);
  WriteFile(sealPath, Bytes(seal));

  const std::filesystem::path codePath = bundle / "Contents" / "MacOS" / executable;
  const pelund::BundleSeal bundleSeal{RequiredString(plist, "CFBundleIdentifier", infoPath), pelund::Sha256(info),
                                      pelund::Sha256(Bytes(seal))};
  const std::vector<uint8_t> signedCode =
      pelund::SignMachO(codePath.string(), pelund::ReadWholeFile(codePath), bundleSeal);
  WriteFile(codePath, signedCode);
  std::filesystem::permissions(
      codePath,
      std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
      std::filesystem::perm_options::add);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pelund-bundle-sign BUNDLE\n");
    return 2;
  }
  try {
    SignBundle(argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pelund-bundle-sign: %s\n", error.what());
    return 1;
  }
  return 0;
}
