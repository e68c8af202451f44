// The resource directory of the built .aex: exactly the property list and the manifest.
#include <gtest/gtest.h>

#include "BuiltAex.h"
#include "Files.h"

namespace pelund {
namespace {

constexpr uint16_t LANGUAGE_US_ENGLISH = 1033;
constexpr uint32_t CODE_PAGE_WESTERN = 1252;

using AexResources = BuiltAexTest<>;

TEST_F(AexResources, HoldExactlyThePropertyListAndTheManifest) {
  const auto resources = pe::ReadResources(LoadBuiltAex());
  ASSERT_EQ(resources.size(), 2U);
  EXPECT_EQ(resources[0].type, pe::ResourceKey{"PIPL"});
  EXPECT_EQ(resources[0].id, pe::ResourceKey{uint16_t{16000}});
  EXPECT_EQ(resources[1].type, pe::ResourceKey{uint16_t{24}});
  EXPECT_EQ(resources[1].id, pe::ResourceKey{uint16_t{2}});
  for (const pe::Resource& resource : resources) {
    SCOPED_TRACE(resource.data.size());
    EXPECT_EQ(resource.language, LANGUAGE_US_ENGLISH);
  }
}

TEST_F(AexResources, PropertyListIs290BytesInCodePage1252) {
  const pe::Resource pipl = OnlyResource(LoadBuiltAex(), "pipl", 16000);
  EXPECT_EQ(pipl.data.size(), 290U);
  EXPECT_EQ(pipl.codePage, CODE_PAGE_WESTERN);
}

TEST_F(AexResources, ManifestIsTheSourceFileAskingForNoElevation) {
  const pe::Resource manifest = OnlyResource(LoadBuiltAex(), uint16_t{24}, 2);
  EXPECT_EQ(manifest.data, ReadFile(PELUND_MANIFEST_SOURCE));
  const std::string text(manifest.data.begin(), manifest.data.end());
  EXPECT_NE(text.find(R"(level="asInvoker")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"(uiAccess="false")"), std::string::npos) << text;
}

TEST_F(AexResources, DataStartsOnEightByteBoundaries) {
  for (const pe::Resource& resource : pe::ReadResources(LoadBuiltAex())) {
    SCOPED_TRACE(resource.data.size());
    EXPECT_EQ(resource.dataRva % 8, 0U);
  }
}

TEST(ResourceTypeNames, MatchWithoutRegardToCase) {
  EXPECT_TRUE(pe::SameType(pe::ResourceKey{"PIPL"}, pe::ResourceKey{"pIpL"}));
  EXPECT_FALSE(pe::SameType(pe::ResourceKey{"PIPL"}, pe::ResourceKey{"PIP"}));
  EXPECT_FALSE(pe::SameType(pe::ResourceKey{"24"}, pe::ResourceKey{uint16_t{24}}));
  EXPECT_TRUE(pe::SameType(pe::ResourceKey{uint16_t{24}}, pe::ResourceKey{uint16_t{24}}));
}

}  // namespace
}  // namespace pelund
