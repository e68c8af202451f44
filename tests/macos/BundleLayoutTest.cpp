// The bundle's layout: exactly its five files, an Info.plist agreeing with the plug-in, PkgInfo
// and a resource seal over every resource.
#include <gtest/gtest.h>

#include <set>

#include "BundleFiles.h"
#include "Hashes.h"
#include "PelundPlugin.h"
#include "PluginReport.h"
#include "XmlPlist.h"

namespace pelund {
namespace {

using MacBundle = BuiltBundleTest<>;

TEST_F(MacBundle, HoldsExactlyItsFiveFiles) {
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(BundleRoot())) {
    if (!entry.is_directory()) found.insert(entry.path().lexically_relative(BundleRoot()).generic_string());
  }
  const std::set<std::string> expected = {"Contents/Info.plist", "Contents/PkgInfo", "Contents/" + ExecutablePath(),
                                          "Contents/Resources/" + ExecutableName() + ".rsrc",
                                          "Contents/_CodeSignature/CodeResources"};
  EXPECT_EQ(found, expected);
}

// Info.plist says what the plug-in says of itself at run time, what its property list and
// PkgInfo say, and names the executable that is there.
TEST_F(MacBundle, InfoPlistAgreesWithThePluginAndTheBundle) {
  const PluginReport& plugin = ReportOfThePlugin();
  const std::string pkgInfo = BundleText("PkgInfo");
  ASSERT_EQ(pkgInfo.size(), 8U);
  std::vector<std::string> executables;
  for (const auto& entry : std::filesystem::directory_iterator(BundleRoot() / "Contents" / "MacOS")) {
    executables.push_back(entry.path().filename().string());
  }
  ASSERT_EQ(executables.size(), 1U);
  const std::pair<std::string, std::string> expected[] = {
      {"CFBundleDevelopmentRegion", "en"},
      {"CFBundleExecutable", executables[0]},
      {"CFBundleIdentifier", PELUND_BUNDLE_IDENTIFIER},
      {"CFBundleInfoDictionaryVersion", "6.0"},
      {"CFBundleName", plugin.name},
      {"CFBundlePackageType", pkgInfo.substr(0, 4)},
      {"CFBundleShortVersionString", VersionText(plugin.version)},
      {"CFBundleSignature", pkgInfo.substr(4)},
      {"CFBundleVersion", VersionText(plugin.version)},
      {"NSHumanReadableCopyright", plugin.notice},
  };
  const PlistValue& plist = InfoPlist();
  ASSERT_EQ(plist.kind, PlistValue::Kind::DICT);
  EXPECT_EQ(plist.entries.size(), std::size(expected));
  for (const auto& [key, value] : expected) {
    SCOPED_TRACE(key);
    const PlistValue* found = plist.find(key);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->kind, PlistValue::Kind::STRING);
    EXPECT_EQ(found->text, value);
  }
}

// The package type is the property list's kind; the creator is the host's.
TEST_F(MacBundle, PkgInfoIsTheKindThenTheHostCreator) {
  const Pipl pipl = MacPipl();
  const PiplProperty* kind = pipl.find("kind");
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(BundleText("PkgInfo"), std::string(kind->data.begin(), kind->data.end()) + "FXTC");
}

TEST_F(MacBundle, ResourceSealListsEveryResourceWithBothHashes) {
  const PlistValue seal = ParseXmlPlist("CodeResources", BundleText("_CodeSignature/CodeResources"));
  const PlistValue* files = seal.find("files");
  const PlistValue* files2 = seal.find("files2");
  ASSERT_TRUE(files && files2 && seal.find("rules") && seal.find("rules2"));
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
    const PlistValue* legacy = files->find(path);
    const PlistValue* current = files2->find(path);
    ASSERT_TRUE(legacy && current && current->find("hash") && current->find("hash2"));
    EXPECT_EQ(legacy->text, text(Sha1(bytes)));
    EXPECT_EQ(current->find("hash")->text, text(Sha1(bytes)));
    EXPECT_EQ(current->find("hash2")->text, text(Sha256(bytes)));
  }
}

}  // namespace
}  // namespace pelund
