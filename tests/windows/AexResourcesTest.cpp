// The resource directory of the built .aex: exactly the property list and the manifest.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "BuiltAex.h"

namespace {

constexpr uint16_t LANGUAGE_US_ENGLISH = 1033;
constexpr uint32_t CODE_PAGE_WESTERN = 1252;

std::vector<uint8_t> ReadManifestSource() {
  std::ifstream in(PELUND_MANIFEST_SOURCE, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << PELUND_MANIFEST_SOURCE;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AexResources, HoldExactlyThePropertyListAndTheManifest) {
  const auto resources = pe::ReadResources(LoadBuiltAex());
  ASSERT_EQ(resources.size(), 2u);
  EXPECT_EQ(resources[0].type, pe::ResourceKey{"PIPL"});
  EXPECT_EQ(resources[0].id, pe::ResourceKey{uint16_t{16000}});
  EXPECT_EQ(resources[1].type, pe::ResourceKey{uint16_t{24}});
  EXPECT_EQ(resources[1].id, pe::ResourceKey{uint16_t{2}});
  for (const pe::Resource& resource : resources) {
    SCOPED_TRACE(resource.data.size());
    EXPECT_EQ(resource.language, LANGUAGE_US_ENGLISH);
  }
}

TEST(AexResources, PropertyListIs290BytesInCodePage1252) {
  const pe::Resource pipl = OnlyResource(LoadBuiltAex(), "pipl", 16000);
  EXPECT_EQ(pipl.data.size(), 290u);
  EXPECT_EQ(pipl.codePage, CODE_PAGE_WESTERN);
}

TEST(AexResources, ManifestIsTheSourceFileAskingForNoElevation) {
  const pe::Resource manifest = OnlyResource(LoadBuiltAex(), uint16_t{24}, 2);
  EXPECT_EQ(manifest.data, ReadManifestSource());
  const std::string text(manifest.data.begin(), manifest.data.end());
  EXPECT_NE(text.find(R"(level="asInvoker")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"(uiAccess="false")"), std::string::npos) << text;
}

TEST(AexResources, DataStartsOnEightByteBoundaries) {
  for (const pe::Resource& resource : pe::ReadResources(LoadBuiltAex())) {
    SCOPED_TRACE(resource.data.size());
    EXPECT_EQ(resource.dataRva % 8, 0u);
  }
}

TEST(ResourceTypeNames, MatchWithoutRegardToCase) {
  EXPECT_TRUE(pe::SameType(pe::ResourceKey{"PIPL"}, pe::ResourceKey{"pIpL"}));
  EXPECT_FALSE(pe::SameType(pe::ResourceKey{"PIPL"}, pe::ResourceKey{"PIP"}));
  EXPECT_FALSE(pe::SameType(pe::ResourceKey{"24"}, pe::ResourceKey{uint16_t{24}}));
  EXPECT_TRUE(pe::SameType(pe::ResourceKey{uint16_t{24}}, pe::ResourceKey{uint16_t{24}}));
}

}  // namespace
