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
  const auto resources = ReadResources(LoadBuiltAex());
  ASSERT_EQ(resources.size(), 2U);
  EXPECT_EQ(resources[0].type, PeResourceKey{"PIPL"});
  EXPECT_EQ(resources[0].id, PeResourceKey{uint16_t{16000}});
  EXPECT_EQ(resources[1].type, PeResourceKey{uint16_t{24}});
  EXPECT_EQ(resources[1].id, PeResourceKey{uint16_t{2}});
  for (const PeResource& resource : resources) {
    SCOPED_TRACE(resource.data.size());
    EXPECT_EQ(resource.language, LANGUAGE_US_ENGLISH);
  }
}

TEST_F(AexResources, PropertyListIs290BytesInCodePage1252) {
  const PeResource pipl = OnlyResource(LoadBuiltAex(), "pipl", 16000);
  EXPECT_EQ(pipl.data.size(), 290U);
  EXPECT_EQ(pipl.codePage, CODE_PAGE_WESTERN);
}

TEST_F(AexResources, ManifestIsTheSourceFileAskingForNoElevation) {
  const PeResource manifest = OnlyResource(LoadBuiltAex(), uint16_t{24}, 2);
  EXPECT_EQ(manifest.data, ReadFile(PELUND_MANIFEST_SOURCE));
  const std::string text(manifest.data.begin(), manifest.data.end());
  EXPECT_NE(text.find(R"(level="asInvoker")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"(uiAccess="false")"), std::string::npos) << text;
}

TEST_F(AexResources, DataStartsOnEightByteBoundaries) {
  for (const PeResource& resource : ReadResources(LoadBuiltAex())) {
    SCOPED_TRACE(resource.data.size());
    EXPECT_EQ(resource.dataRva % 8, 0U);
  }
}

TEST(ResourceTypeNames, MatchWithoutRegardToCase) {
  EXPECT_TRUE(SameResourceType(PeResourceKey{"PIPL"}, PeResourceKey{"pIpL"}));
  EXPECT_FALSE(SameResourceType(PeResourceKey{"PIPL"}, PeResourceKey{"PIP"}));
  EXPECT_FALSE(SameResourceType(PeResourceKey{"24"}, PeResourceKey{uint16_t{24}}));
  EXPECT_TRUE(SameResourceType(PeResourceKey{uint16_t{24}}, PeResourceKey{uint16_t{24}}));
}

}  // namespace
}  // namespace pelund
