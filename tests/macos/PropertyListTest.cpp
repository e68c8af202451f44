#include <gtest/gtest.h>

#include "BundleFiles.h"
#include "PelundPlugin.h"
#include "PiplReader.h"
#include "PropertyList.h"
#include "ResourceFile.h"

namespace pelund {
namespace {

constexpr int16_t kPiplId = 16000;

const std::vector<uint8_t>& MacPiplBytes() {
  static const std::vector<uint8_t> bytes = [] {
    const std::string path = "Resources/" + ExecutableName() + ".rsrc";
    const ResourceFile file = ParseResourceFile(ByteReader(path, BundleFile(path)));
    const Resource* pipl = file.Find("PiPL", kPiplId);
    if (pipl == nullptr) throw std::runtime_error(path + " has no PiPL 16000");
    return pipl->data;
  }();
  return bytes;
}

Pipl MacPipl() { return ParsePipl(ByteReader("macOS PiPL", MacPiplBytes()), ByteOrder::Big); }

TEST(MacResourceFile, HoldsOnlyTheUnnamedPiPL) {
  const std::string path = "Resources/" + ExecutableName() + ".rsrc";
  const ResourceFile file = ParseResourceFile(ByteReader(path, BundleFile(path)));
  ASSERT_EQ(file.resources.size(), 1u);
  EXPECT_EQ(file.resources[0].type, "PiPL");
  EXPECT_EQ(file.resources[0].id, kPiplId);
  EXPECT_FALSE(file.resources[0].name.has_value());
  EXPECT_EQ(file.dataOffset, 256u);
  EXPECT_EQ(file.mapOffset, file.dataOffset + file.dataLength);
  EXPECT_EQ(file.mapOffset + file.mapLength, BundleFile(path).size());
}

TEST(MacPropertyList, IsStoredBigEndianWithCodesInReadingOrder) {
  const auto& bytes = MacPiplBytes();
  ASSERT_GE(bytes.size(), 30u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10),
            (std::vector<uint8_t>{0, 1, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(PELUND_MACOS_UNIVERSAL ? 13 : 12)}));
  EXPECT_EQ(std::string(bytes.begin() + 10, bytes.begin() + 18), "8BIMkind");
  EXPECT_EQ(std::string(bytes.begin() + 26, bytes.begin() + 30), "eFKT");
  const Pipl mac = MacPipl();
  const PiplProperty* version = mac.Find("eVER");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->data, (std::vector<uint8_t>{0x00, 0x08, 0x0e, 0x01}));
}

// Equal to the Windows list but for byte order and the code descriptor, which on macOS is
// mi64 and, in the universal build only, ma64 right after it.
TEST(MacPropertyList, MatchesTheWindowsListPropertyByProperty) {
  const std::vector<uint8_t> windowsBytes =
      EncodePropertyList(PelundProperties(WINDOWS_X64_CODE_DESCRIPTOR), Endian::Little);
  const Pipl windows = ParsePipl(ByteReader("Windows PIPL", windowsBytes), ByteOrder::Little);
  const Pipl mac = MacPipl();
  EXPECT_EQ(mac.reserved, windows.reserved);
  EXPECT_EQ(mac.version, windows.version);
  std::vector<PiplProperty> expected;
  for (const PiplProperty& property : windows.properties) {
    if (property.key != "8664") {
      expected.push_back(property);
      continue;
    }
    for (const char* key : {"mi64", "ma64"}) {
      if (std::string(key) == "ma64" && !PELUND_MACOS_UNIVERSAL) continue;
      expected.push_back(property);
      expected.back().key = key;
    }
  }
  ASSERT_EQ(mac.properties.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const PiplProperty& want = expected[i];
    const PiplProperty& got = mac.properties[i];
    SCOPED_TRACE(want.key);
    EXPECT_EQ(got.vendor, want.vendor);
    EXPECT_EQ(got.key, want.key);
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.data.size(), want.data.size());
    EXPECT_EQ(DecodePiplValue(got, ByteOrder::Big, "macOS PiPL"),
              DecodePiplValue(want, ByteOrder::Little, "Windows PIPL"));
  }
}

TEST(MacPropertyList, AgreesWithWhatGlobalSetupReports) {
  const Pipl mac = MacPipl();
  const std::pair<const char*, PiplValue> expected[] = {
      {"eVER", std::vector<uint32_t>{PELUND_VERSION}},
      {"eGLO", std::vector<uint32_t>{static_cast<uint32_t>(PELUND_OUT_FLAGS)}},
      {"eGL2", std::vector<uint32_t>{static_cast<uint32_t>(PELUND_OUT_FLAGS2)}},
      {"name", std::string(PELUND_EFFECT_NAME)},
      {"eMNA", std::string(PELUND_MATCH_NAME)},
      {"mi64", std::string(PELUND_ENTRY_POINT_NAME)},
  };
  for (const auto& [key, value] : expected) {
    SCOPED_TRACE(key);
    const PiplProperty* property = mac.Find(key);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(DecodePiplValue(*property, ByteOrder::Big, "macOS PiPL"), value);
  }
  EXPECT_EQ(mac.Find("8664"), nullptr);
  EXPECT_EQ(mac.Find("ma64") != nullptr, PELUND_MACOS_UNIVERSAL);
}

}  // namespace
}  // namespace pelund
