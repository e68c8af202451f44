#include <gtest/gtest.h>

#include "MacResources.h"
#include "ResourceFile.h"

namespace pelund {
namespace {

constexpr ::FourCharCode kPipl{{'P', 'i', 'P', 'L'}};
constexpr ::FourCharCode kString{{'S', 'T', 'R', ' '}};

// Two types, one with resources on both sides of the other's, and an empty resource.
const std::vector<MacResource> kMixed = {{kPipl, 16000, {1, 2, 3}}, {kString, -1, {}}, {kPipl, 16001, {4, 5, 6, 7, 8}}};

TEST(ResourceFileEncoding, ReadsBackGroupedByTypeInOrder) {
  const std::vector<uint8_t> bytes = EncodeResourceFile(kMixed);
  const ResourceFile file = ParseResourceFile(ByteReader("mixed.rsrc", bytes));
  const std::tuple<std::string, int16_t, std::vector<uint8_t>> expected[] = {
      {"PiPL", 16000, {1, 2, 3}}, {"PiPL", 16001, {4, 5, 6, 7, 8}}, {"STR ", -1, {}}};
  ASSERT_EQ(file.resources.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(file.resources[i].type, std::get<0>(expected[i]));
    EXPECT_EQ(file.resources[i].id, std::get<1>(expected[i]));
    EXPECT_EQ(file.resources[i].data, std::get<2>(expected[i]));
    EXPECT_FALSE(file.resources[i].name.has_value());
  }
  EXPECT_EQ(file.mapLength, 28u + 2 + 2 * 8 + 3 * 12);
}

TEST(ResourceFileEncoding, RefusesAnEmptyFile) { EXPECT_THROW(EncodeResourceFile({}), std::invalid_argument); }

// Every cut lands in the header, the data or the map, and each must be reported by file name.
TEST(ResourceFileReader, NamesTheFileOfEveryTruncation) {
  const std::vector<uint8_t> bytes = EncodeResourceFile(kMixed);
  for (size_t length : {size_t{0}, size_t{15}, size_t{200}, size_t{260}, bytes.size() - 40, bytes.size() - 1}) {
    SCOPED_TRACE(length);
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + length);
    try {
      ParseResourceFile(ByteReader("cut.rsrc", cut));
      ADD_FAILURE() << "accepted a truncated file";
    } catch (const FormatError& error) {
      EXPECT_NE(std::string(error.what()).find("cut.rsrc"), std::string::npos) << error.what();
    }
  }
}

TEST(ResourceFileReader, RejectsAReferenceToDataOutsideTheDataArea) {
  std::vector<uint8_t> bytes = EncodeResourceFile({{kPipl, 16000, {9}}});
  const size_t reference = bytes.size() - 12;
  bytes[reference + 5] = 0x40;  // 24-bit data offset far past the data
  EXPECT_THROW(ParseResourceFile(ByteReader("bad.rsrc", bytes)), FormatError);
}

}  // namespace
}  // namespace pelund
