// The property-list encoder in both byte orders: macOS reads the same layout big-endian,
// with four-character codes in their natural order.
#include <gtest/gtest.h>

#include "NamedCases.h"
#include "PelundProperties.h"
#include "PropertyList.h"
#include "ThrowsMentioning.h"

namespace pelund {
namespace {

struct Encoding {
  const char* name;
  ByteOrder order;
  FourCharCode codeDescriptor;
  std::string header;
  std::string firstProperty;  // vendor, key, id, length, the kind value
  std::string codeDescriptorKey;
};

using namespace std::string_literals;

const Encoding ENCODINGS[] = {
    {"Windows", ByteOrder::LITTLE, WINDOWS_X64_CODE_DESCRIPTOR, "\x01\0\0\0\0\0\x0C\0\0\0"s,
     "MIB8dnik\0\0\0\0\x04\0\0\0TKFe"s, "4668"},
    {"MacX64", ByteOrder::BIG, MACOS_X64_CODE_DESCRIPTOR, "\0\x01\0\0\0\0\0\0\0\x0C"s,
     "8BIMkind\0\0\0\0\0\0\0\x04"
     "eFKT"s,
     "mi64"},
    {"MacArm64", ByteOrder::BIG, MACOS_ARM64_CODE_DESCRIPTOR, "\0\x01\0\0\0\0\0\0\0\x0C"s,
     "8BIMkind\0\0\0\0\0\0\0\x04"
     "eFKT"s,
     "ma64"},
};

std::string Text(const std::vector<uint8_t>& bytes, size_t offset, size_t count) {
  return ByteReader("encoded", bytes).chars(offset, count);
}

using pelund::test::PrintTo;

class PropertyListEncoding : public testing::TestWithParam<Encoding> {};

TEST_P(PropertyListEncoding, KeepsOneLayoutInEitherByteOrder) {
  const Encoding& encoding = GetParam();
  const auto bytes = EncodePropertyList(PelundProperties(encoding.codeDescriptor), encoding.order);
  ASSERT_EQ(bytes.size(), 290u);
  EXPECT_EQ(Text(bytes, 0, 10), encoding.header);
  EXPECT_EQ(Text(bytes, 10, 20), encoding.firstProperty);
  EXPECT_EQ(Text(bytes, 86 + 4, 4), encoding.codeDescriptorKey);
  EXPECT_EQ(Text(bytes, 86 + 16, 16), "EntryPointFunc\0\0"s);
}

INSTANTIATE_TEST_SUITE_P(EachPlatform, PropertyListEncoding, testing::ValuesIn(ENCODINGS),
                         pelund::test::CaseName<Encoding>);

TEST(PropertyList, BigEndianNumbersAndPairsSwapWithinTheirWidth) {
  const std::vector<Property> properties{
      {Code("eSVR"), Version16Pair{13, 2}}, {Code("eINF"), Number16{0x0102}}, {Code("eVER"), Number32{0x00080E01}}};
  const auto bytes = EncodePropertyList(properties, ByteOrder::BIG);
  ASSERT_EQ(bytes.size(), 10u + 3 * 16 + 4 + 4 + 4);
  EXPECT_EQ(Text(bytes, 10 + 16, 4), "\0\x0D\0\x02"s);
  EXPECT_EQ(Text(bytes, 30 + 12, 8), "\0\0\0\x02\x01\x02\0\0"s);
  EXPECT_EQ(Text(bytes, 50 + 16, 4), "\0\x08\x0E\x01"s);
}

TEST(PropertyList, CountedStringPaddingIsCountedInTheLength) {
  const auto bytes = EncodePropertyList({{Code("catg"), CountedString{"ab"}}}, ByteOrder::LITTLE);
  ASSERT_EQ(bytes.size(), 10u + 16 + 4);
  EXPECT_EQ(Text(bytes, 10 + 12, 8),
            "\x04\0\0\0\x02"
            "ab\0"s);
}

TEST(PropertyList, RejectsCountedStringsOverLengthByte) {
  EXPECT_THAT(
      [] {
        EncodePropertyList({{Code("name"), CountedString{std::string(256, 'x')}}}, ByteOrder::LITTLE);
      },
      ThrowsMentioning<std::invalid_argument>("longer than 255"));
  EXPECT_NO_THROW(EncodePropertyList({{Code("name"), CountedString{std::string(255, 'x')}}}, ByteOrder::LITTLE));
}

}  // namespace
}  // namespace pelund
