// The bundle's property list: stored big-endian in an unnamed PiPL resource, matching the
// Windows list property by property, naming the exported entry point; and the lists of both
// built binaries, this bundle's and the .aex's, agreeing with global setup.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BuiltAex.h"
#include "BundleFiles.h"
#include "PelundPlugin.h"
#include "PelundProperties.h"
#include "PiplReader.h"
#include "PluginReport.h"
#include "PropertyList.h"
#include "ResourceFile.h"

namespace pelund {
namespace {

constexpr int16_t PIPL_ID = 16000;

using MacResourceFile = BuiltBundleTest<>;
using MacPropertyList = BuiltBundleTest<>;

TEST_F(MacResourceFile, HoldsOnlyTheUnnamedPiPL) {
  const std::string path = "Resources/" + ExecutableName() + ".rsrc";
  const ResourceFile file = ParseResourceFile(ByteReader(path, BundleFile(path)));
  ASSERT_EQ(file.resources.size(), 1u);
  EXPECT_EQ(file.resources[0].type, "PiPL");
  EXPECT_EQ(file.resources[0].id, PIPL_ID);
  EXPECT_FALSE(file.resources[0].name.has_value());
  EXPECT_EQ(file.dataOffset, 256u);
  EXPECT_EQ(file.mapOffset, file.dataOffset + file.dataLength);
  EXPECT_EQ(file.mapOffset + file.mapLength, BundleFile(path).size());
}

TEST_F(MacPropertyList, IsStoredBigEndianWithCodesInReadingOrder) {
  const auto& bytes = MacPiplBytes();
  ASSERT_GE(bytes.size(), 30u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10),
            (std::vector<uint8_t>{0, 1, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(PELUND_MACOS_UNIVERSAL ? 13 : 12)}));
  EXPECT_EQ(std::string(bytes.begin() + 10, bytes.begin() + 18), "8BIMkind");
  EXPECT_EQ(std::string(bytes.begin() + 26, bytes.begin() + 30), "eFKT");
  const Pipl mac = MacPipl();
  const PiplProperty* version = mac.find("eVER");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->data, (std::vector<uint8_t>{0x00, 0x08, 0x0e, 0x01}));
}

// Equal to the Windows list but for byte order and the code descriptor, which on macOS is
// mi64 and, in the universal build only, ma64 right after it.
TEST_F(MacPropertyList, MatchesTheWindowsListPropertyByProperty) {
  const std::vector<uint8_t> windowsBytes =
      EncodePropertyList(PelundProperties(WINDOWS_X64_CODE_DESCRIPTOR), ByteOrder::LITTLE);
  const Pipl windows = ParsePipl(ByteReader("Windows PIPL", windowsBytes), ByteOrder::LITTLE);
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
    EXPECT_EQ(DecodePiplValue(got, ByteOrder::BIG, "macOS PiPL"),
              DecodePiplValue(want, ByteOrder::LITTLE, "Windows PIPL"));
  }
}

// The host trusts the list before it loads any code, so it must say what the code says.
// A built binary's property list, or nothing (with the reason) when its build has not left it.
struct BuiltList {
  std::string name;
  ByteOrder order;
  std::optional<Pipl> (*read)(std::string* missing);
};

std::optional<Pipl> BundleList(std::string* missing) {
  if (!std::filesystem::exists(BundleRoot())) {
    *missing = BundleRoot().string() + " is missing: `make macos` builds it";
    return std::nullopt;
  }
  return MacPipl();
}

std::optional<Pipl> AexList(std::string* missing) {
  if (!std::filesystem::exists(PELUND_WINDOWS_AEX)) {
    *missing = std::string(PELUND_WINDOWS_AEX) + " is missing: `make windows` builds it";
    return std::nullopt;
  }
  const std::vector<uint8_t> bytes = OnlyResource(LoadBuiltAex(), "PIPL", PIPL_ID).data;
  return ParsePipl(ByteReader("Windows PIPL", bytes), ByteOrder::LITTLE);
}

using pelund::test::PrintTo;

// The .aex once, in the program of the delivered bundle.
std::vector<BuiltList> BuiltLists() {
  std::vector<BuiltList> lists{{"MacBundle", ByteOrder::BIG, BundleList}};
  if (!PELUND_MACOS_UNIVERSAL) lists.push_back({"WindowsAex", ByteOrder::LITTLE, AexList});
  return lists;
}

class BuiltPropertyList : public testing::TestWithParam<BuiltList> {};

// The host trusts the list before it loads any code, so it must say what the code says.
TEST_P(BuiltPropertyList, AgreesWithWhatGlobalSetupAndAboutReport) {
  std::string missing;
  const std::optional<Pipl> list = GetParam().read(&missing);
  if (!list) GTEST_SKIP() << missing;
  const PluginReport& plugin = ReportOfThePlugin();
  const std::pair<const char*, PiplValue> expected[] = {
      {"eVER", std::vector<uint32_t>{plugin.version}},
      {"eGLO", std::vector<uint32_t>{plugin.outFlags}},
      {"eGL2", std::vector<uint32_t>{plugin.outFlags2}},
      {"name", plugin.name},
      {"eMNA", plugin.name},
  };
  for (const auto& [key, value] : expected) {
    SCOPED_TRACE(key);
    const PiplProperty* property = list->find(key);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(DecodePiplValue(*property, GetParam().order, GetParam().name), value);
  }
}

INSTANTIATE_TEST_SUITE_P(Binaries, BuiltPropertyList, testing::ValuesIn(BuiltLists()),
                         pelund::test::CaseName<BuiltList>);

// Each code descriptor names the symbol that its slice exports, less the leading underscore.
TEST_F(MacPropertyList, CodeDescriptorsNameTheExportedEntryPoint) {
  const Pipl mac = MacPipl();
  EXPECT_EQ(mac.find("8664"), nullptr);
  EXPECT_EQ(mac.find("ma64") != nullptr, PELUND_MACOS_UNIVERSAL);
  const std::pair<const char*, uint32_t> descriptors[] = {{"mi64", macho::CPU_X86_64}, {"ma64", macho::CPU_ARM64}};
  for (const auto& [key, cpuType] : descriptors) {
    const PiplProperty* property = mac.find(key);
    if (property == nullptr) continue;
    SCOPED_TRACE(key);
    const MachOSlice slice = ExecutableSlice(cpuType);
    ASSERT_EQ(slice.exportedSymbols.size(), 1U);
    EXPECT_EQ(DecodePiplValue(*property, ByteOrder::BIG, "macOS PiPL"), PiplValue{slice.exportedSymbols[0].substr(1)});
  }
}

}  // namespace
}  // namespace pelund
