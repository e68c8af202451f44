// The PIPL resource of the built .aex, byte for byte, and its code descriptor. Its agreement
// with global setup is held with the macOS bundle's, in tests/macos/PropertyListTest.cpp.
#include <gtest/gtest.h>

#include "BuiltAex.h"
#include "Bytes.h"
#include "PeExports.h"

namespace pelund {
namespace {

constexpr ByteOrder LE = ByteOrder::LITTLE;

constexpr size_t PIPL_SIZE = 290;
constexpr size_t HEADER_SIZE = 10;
constexpr size_t PROPERTY_HEADER_SIZE = 16;

struct PropertyRow {
  size_t offset;
  const char* storedKey;
  uint32_t length;
  std::string data;
};

using namespace std::string_literals;

// The layout the host reads; the data of each row as the bytes of the file.
const std::vector<PropertyRow> ROWS = {
    {10, "dnik", 4, "TKFe"s},
    {30, "eman", 16,
     "\x0F"
     "PelundComposite"s},
    {62, "gtac", 8,
     "\x06"
     "Pelund\0"s},
    {86, "4668", 16, "EntryPointFunc\0\0"s},
    {118, "RVPe", 4, "\x02\0\0\0"s},
    {138, "RVSe", 4, "\x0D\0\0\0"s},
    {158, "REVe", 4, "\x01\x0E\x08\0"s},
    {178, "FNIe", 2, "\0\0"s},
    {198, "OLGe", 4, "\0\0\0\x06"s},
    {218, "2LGe", 4, "\0\x14\0\0"s},
    {238, "ANMe", 16,
     "\x0F"
     "PelundComposite"s},
    {270, "LFea", 4, "\x08\0\0\0"s},
};
const size_t PROPERTY_COUNT = ROWS.size();

// The PIPL resource's bytes and a reader over them.
class AexPipl : public BuiltAexTest<> {
 protected:
  void SetUp() override {
    BuiltAexTest::SetUp();
    if (IsSkipped()) return;
    bytes_ = OnlyResource(LoadBuiltAex(), "PIPL", 16000).data;
  }
  ByteReader pipl() const { return {"PIPL", bytes_}; }
  uint32_t propertyNumber(size_t row) const { return pipl().u32(ROWS.at(row).offset + PROPERTY_HEADER_SIZE, LE); }

  std::vector<uint8_t> bytes_;
};

TEST_F(AexPipl, HeaderCountsTwelveProperties) {
  ASSERT_EQ(pipl().size(), PIPL_SIZE);
  EXPECT_EQ(pipl().u16(0, LE), 1);
  EXPECT_EQ(pipl().u32(2, LE), 0U);
  EXPECT_EQ(pipl().u32(6, LE), PROPERTY_COUNT);
  EXPECT_EQ(ROWS.at(0).offset, HEADER_SIZE);
}

class AexPiplProperty : public BuiltAexTest<testing::TestWithParam<size_t>> {};

TEST_P(AexPiplProperty, MatchesTheLayoutTable) {
  const PropertyRow& row = ROWS.at(GetParam());
  const std::vector<uint8_t> bytes = OnlyResource(LoadBuiltAex(), "PIPL", 16000).data;
  const ByteReader pipl("PIPL", bytes);
  ASSERT_EQ(pipl.size(), PIPL_SIZE);
  EXPECT_EQ(pipl.chars(row.offset, 4), "MIB8");
  EXPECT_EQ(pipl.chars(row.offset + 4, 4), row.storedKey);
  EXPECT_EQ(pipl.u32(row.offset + 8, LE), 0U) << "property id";
  EXPECT_EQ(pipl.u32(row.offset + 12, LE), row.length);
  EXPECT_EQ(pipl.chars(row.offset + PROPERTY_HEADER_SIZE, row.data.size()), row.data);

  // Whatever lies between the declared data and the next property is zero fill, fewer than four bytes.
  const size_t next = GetParam() + 1 < PROPERTY_COUNT ? ROWS.at(GetParam() + 1).offset : PIPL_SIZE;
  const size_t dataEnd = row.offset + PROPERTY_HEADER_SIZE + row.length;
  ASSERT_LE(dataEnd, next);
  EXPECT_LT(next - dataEnd, 4U);
  EXPECT_EQ((next - row.offset - PROPERTY_HEADER_SIZE) % 4, 0U);
  EXPECT_EQ(pipl.chars(dataEnd, next - dataEnd), std::string(next - dataEnd, '\0'));
}

INSTANTIATE_TEST_SUITE_P(EachProperty, AexPiplProperty, testing::Range(size_t{0}, PROPERTY_COUNT),
                         [](const auto& info) { return std::string(ROWS.at(info.param).storedKey); });

TEST_F(AexPipl, InformationFlagsFillIsNotCounted) {
  constexpr size_t EINF_ROW = 7;
  EXPECT_EQ(pipl().u32(ROWS.at(EINF_ROW).offset + 12, LE), 2U);
  EXPECT_EQ(ROWS.at(EINF_ROW + 1).offset - ROWS.at(EINF_ROW).offset, PROPERTY_HEADER_SIZE + 4);
}

TEST_F(AexPipl, CodeDescriptorNamesTheExportedFunction) {
  const auto exports = ReadExports(LoadBuiltAex()).exports;
  ASSERT_EQ(exports.size(), 1U);
  constexpr size_t CODE_DESCRIPTOR_ROW = 3;
  EXPECT_EQ(pipl().chars(ROWS.at(CODE_DESCRIPTOR_ROW).offset + PROPERTY_HEADER_SIZE, exports[0].name.size() + 1),
            exports[0].name + '\0');
}

}  // namespace
}  // namespace pelund
