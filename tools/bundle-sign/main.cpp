// pelund-bundle-sign BUNDLE: seals a macOS bundle ad hoc. Writes the resource seal
// Contents/_CodeSignature/CodeResources, then replaces the executable's signature with one
// whose CodeDirectory binds Info.plist and that seal.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "Bytes.h"
#include "EmbeddedSignature.h"
#include "Files.h"
#include "ResourceSeal.h"
#include "XmlPlist.h"

namespace {

using pelund::AsBytes;
using pelund::ReadFile;
using pelund::WriteFile;

std::string RequiredString(const pelund::PlistValue& plist, const char* key, const std::filesystem::path& source) {
  const pelund::PlistValue* value = plist.find(key);
  if (value == nullptr || value->kind != pelund::PlistValue::Kind::STRING || value->text.empty()) {
    throw pelund::FormatError(source.string() + ": has no string " + key);
  }
  return value->text;
}

void SignBundle(const std::filesystem::path& bundle) {
  const std::filesystem::path infoPath = bundle / "Contents" / "Info.plist";
  const std::vector<uint8_t> info = ReadFile(infoPath);
  const pelund::PlistValue plist = pelund::ParseXmlPlist(infoPath.string(), pelund::AsText(info));
  const std::string executable = RequiredString(plist, "CFBundleExecutable", infoPath);

  const std::filesystem::path sealPath = bundle / "Contents" / "_CodeSignature" / "CodeResources";
  std::filesystem::create_directories(sealPath.parent_path());
  const std::string seal = pelund::EncodeCodeResources(bundle, executable);
  WriteFile(sealPath, AsBytes(seal));

  const std::filesystem::path codePath = bundle / "Contents" / "MacOS" / executable;
  const pelund::BundleSeal bundleSeal{RequiredString(plist, "CFBundleIdentifier", infoPath), pelund::Sha256(info),
                                      pelund::Sha256(AsBytes(seal))};
  const std::vector<uint8_t> signedCode = pelund::SignMachO(codePath.string(), ReadFile(codePath), bundleSeal);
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
