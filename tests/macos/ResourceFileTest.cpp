// The resource-file writer and reader: round trips grouped by type, and every malformed file
// refused naming it.
#include <gtest/gtest.h>

#include "ResourceFile.h"
#include "ThrowsMentioning.h"

namespace pelund {
namespace {

// Two types, one with resources on both sides of the other's, and an empty resource.
const std::vector<Resource> MIXED = {{"PiPL", 16000, std::nullopt, 0, {1, 2, 3}},
                                     {"STR ", -1, std::nullopt, 0, {}},
                                     {"PiPL", 16001, std::nullopt, 0, {4, 5, 6, 7, 8}}};

TEST(ResourceFileEncoding, ReadsBackGroupedByTypeInOrder) {
  const std::vector<uint8_t> bytes = EncodeResourceFile(MIXED);
  const ResourceFile file = ParseResourceFile(ByteReader("mixed.rsrc", bytes));
  const std::vector<std::tuple<std::string, int16_t, std::vector<uint8_t>>> expected = {
      {"PiPL", 16000, {1, 2, 3}}, {"PiPL", 16001, {4, 5, 6, 7, 8}}, {"STR ", -1, {}}};
  ASSERT_EQ(file.resources.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(file.resources[i].type, std::get<0>(expected.at(i)));
    EXPECT_EQ(file.resources[i].id, std::get<1>(expected.at(i)));
    EXPECT_EQ(file.resources[i].data, std::get<2>(expected.at(i)));
    EXPECT_FALSE(file.resources[i].name.has_value());
  }
  EXPECT_EQ(file.mapLength, 28u + 2 + 2 * 8 + 3 * 12);
}

TEST(ResourceFileEncoding, RefusesWhatItCannotWrite) {
  EXPECT_THAT([] { EncodeResourceFile({}); }, ThrowsMentioning<std::invalid_argument>("at least one resource"));
  EXPECT_THAT(
      [] {
        EncodeResourceFile({{"PiP", 0, std::nullopt, 0, {}}});
      },
      ThrowsMentioning<std::invalid_argument>("'PiP'"));
  EXPECT_THAT(
      [] {
        EncodeResourceFile({{"PiPL", 0, "named", 0, {}}});
      },
      ThrowsMentioning<std::invalid_argument>("no names"));
}

// Every cut lands in the header, the data or the map, and each must be reported by file name.
TEST(ResourceFileReader, NamesTheFileOfEveryTruncation) {
  const std::vector<uint8_t> bytes = EncodeResourceFile(MIXED);
  for (size_t length : {size_t{0}, size_t{15}, size_t{200}, size_t{260}, bytes.size() - 40, bytes.size() - 1}) {
    SCOPED_TRACE(length);
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_THAT([&] { ParseResourceFile(ByteReader("cut.rsrc", cut)); }, ThrowsMentioning<FormatError>("cut.rsrc"));
  }
}

// Types sharing references would list each resource again, up to 65536 times 65536 in all.
TEST(ResourceFileReader, RejectsTypesThatShareAReferenceList) {
  std::vector<uint8_t> bytes = EncodeResourceFile(MIXED);
  const size_t typeList = ByteReader("", bytes).u32(4, ByteOrder::BIG) + 28;
  const size_t firstListField = typeList + 2 + 6;
  const size_t secondListField = firstListField + 8;
  bytes.at(secondListField) = bytes.at(firstListField);
  bytes.at(secondListField + 1) = bytes.at(firstListField + 1);
  EXPECT_THAT([&bytes] { ParseResourceFile(ByteReader("shared.rsrc", bytes)); },
              ThrowsMentioning<FormatError>("shared.rsrc", "listed twice"));
}

TEST(ResourceFileReader, RejectsAReferenceToDataOutsideTheDataArea) {
  std::vector<uint8_t> bytes = EncodeResourceFile({{"PiPL", 16000, std::nullopt, 0, {9}}});
  const size_t reference = bytes.size() - 12;
  bytes[reference + 5] = 0x40;  // 24-bit data offset far past the data
  EXPECT_THAT([&] { ParseResourceFile(ByteReader("bad.rsrc", bytes)); },
              ThrowsMentioning<FormatError>("bad.rsrc", "needs 4 bytes"));
}

}  // namespace
}  // namespace pelund
