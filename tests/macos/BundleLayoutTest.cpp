#include <gtest/gtest.h>

#include <set>

#include "BundleFiles.h"
#include "Hashes.h"
#include "PelundPlugin.h"

namespace pelund {
namespace {

std::string Version() {
  return std::to_string(PELUND_MAJOR_VERSION) + "." + std::to_string(PELUND_MINOR_VERSION) + "." +
         std::to_string(PELUND_BUG_VERSION);
}

TEST(MacBundle, HoldsExactlyItsFiveFiles) {
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(BundleRoot())) {
    if (!entry.is_directory()) found.insert(entry.path().lexically_relative(BundleRoot()).generic_string());
  }
  const std::set<std::string> expected = {"Contents/Info.plist", "Contents/PkgInfo", "Contents/" + ExecutablePath(),
                                          "Contents/Resources/" + ExecutableName() + ".rsrc",
                                          "Contents/_CodeSignature/CodeResources"};
  EXPECT_EQ(found, expected);
}

TEST(MacBundle, InfoPlistHoldsExactlyTheIdentityOfThePlugin) {
  const std::pair<std::string, std::string> expected[] = {
      {"CFBundleDevelopmentRegion", "en"},
      {"CFBundleExecutable", PELUND_EFFECT_NAME},
      {"CFBundleIdentifier", PELUND_BUNDLE_IDENTIFIER},
      {"CFBundleInfoDictionaryVersion", "6.0"},
      {"CFBundleName", PELUND_EFFECT_NAME},
      {"CFBundlePackageType", "eFKT"},
      {"CFBundleShortVersionString", Version()},
      {"CFBundleSignature", "FXTC"},
      {"CFBundleVersion", Version()},
      {"NSHumanReadableCopyright", PELUND_NOTICE},
  };
  const PlistValue& plist = InfoPlist();
  ASSERT_EQ(plist.kind, PlistValue::Kind::Dict);
  EXPECT_EQ(plist.entries.size(), std::size(expected));
  for (const auto& [key, value] : expected) {
    SCOPED_TRACE(key);
    const PlistValue* found = plist.Find(key);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->kind, PlistValue::Kind::String);
    EXPECT_EQ(found->text, value);
  }
}

TEST(MacBundle, PkgInfoIsTypeThenCreator) { EXPECT_EQ(BundleText("PkgInfo"), "eFKTFXTC"); }

TEST(MacBundle, ResourceSealListsEveryResourceWithBothHashes) {
  const PlistValue seal = ParseXmlPlist("CodeResources", BundleText("_CodeSignature/CodeResources"));
  const PlistValue* files = seal.Find("files");
  const PlistValue* files2 = seal.Find("files2");
  ASSERT_TRUE(files && files2 && seal.Find("rules") && seal.Find("rules2"));
  std::set<std::string> onDisk;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(BundleRoot() / "Contents" / "Resources")) {
    if (entry.is_regular_file())
      onDisk.insert(entry.path().lexically_relative(BundleRoot() / "Contents").generic_string());
  }
  ASSERT_FALSE(onDisk.empty());
  EXPECT_EQ(files->entries.size(), onDisk.size());
  EXPECT_EQ(files2->entries.size(), onDisk.size());
  auto text = [](const auto& digest) { return std::string(digest.begin(), digest.end()); };
  for (const std::string& path : onDisk) {
    SCOPED_TRACE(path);
    const auto& bytes = BundleFile(path);
    const PlistValue* legacy = files->Find(path);
    const PlistValue* current = files2->Find(path);
    ASSERT_TRUE(legacy && current && current->Find("hash") && current->Find("hash2"));
    EXPECT_EQ(legacy->text, text(Sha1(bytes)));
    EXPECT_EQ(current->Find("hash")->text, text(Sha1(bytes)));
    EXPECT_EQ(current->Find("hash2")->text, text(Sha256(bytes)));
  }
}

}  // namespace
}  // namespace pelund
