// The PiPL reader: both byte orders, the arm64 descriptor's place, broken lists refused naming
// their source.
#include <gtest/gtest.h>

#include "PelundProperties.h"
#include "PiplReader.h"
#include "ThrowsMentioning.h"

namespace pelund {
namespace {

std::vector<uint8_t> Encoded(bool withArm64, ByteOrder order) {
  return EncodePropertyList(MacProperties(withArm64), order);
}

TEST(MacProperties, Arm64AddsItsDescriptorRightAfterTheX86One) {
  const auto thin = MacProperties(false);
  const auto universal = MacProperties(true);
  ASSERT_EQ(universal.size(), thin.size() + 1);
  const Pipl pipl = ParsePipl(ByteReader("universal", Encoded(true, ByteOrder::BIG)), ByteOrder::BIG);
  ASSERT_EQ(pipl.properties.size(), 13u);
  EXPECT_EQ(pipl.properties[3].key, "mi64");
  EXPECT_EQ(pipl.properties[4].key, "ma64");
  EXPECT_EQ(pipl.properties[4].data, pipl.properties[3].data);
}

// The reader and the encoder agree in both byte orders, and byte order changes no value.
TEST(PiplReader, ReadsBothByteOrdersToTheSameValues) {
  for (bool withArm64 : {false, true}) {
    SCOPED_TRACE(withArm64 ? "universal" : "x86-64");
    const auto little = Encoded(withArm64, ByteOrder::LITTLE);
    const auto big = Encoded(withArm64, ByteOrder::BIG);
    ASSERT_EQ(little.size(), big.size());
    EXPECT_NE(little, big);
    const Pipl a = ParsePipl(ByteReader("little", little), ByteOrder::LITTLE);
    const Pipl b = ParsePipl(ByteReader("big", big), ByteOrder::BIG);
    ASSERT_EQ(a.properties.size(), b.properties.size());
    for (size_t i = 0; i < a.properties.size(); ++i) {
      SCOPED_TRACE(a.properties[i].key);
      EXPECT_EQ(a.properties[i].key, b.properties[i].key);
      EXPECT_EQ(DecodePiplValue(a.properties[i], ByteOrder::LITTLE, "little"),
                DecodePiplValue(b.properties[i], ByteOrder::BIG, "big"));
    }
  }
}

TEST(PiplReader, RejectsAListReadInTheWrongByteOrder) {
  EXPECT_THAT([] { ParsePipl(ByteReader("swapped", Encoded(false, ByteOrder::LITTLE)), ByteOrder::BIG); },
              ThrowsMentioning<FormatError>("swapped"));
}

struct Corruption {
  const char* name;
  void (*apply)(std::vector<uint8_t>& bytes);
  const char* expected;
};

TEST(PiplReader, RejectsBrokenListsNamingTheSource) {
  // eINF, the 8th property, sits at 178 in the 12-property list: its 2 uncounted fill bytes at 196.
  const Corruption corruptions[] = {
      {"fill byte not zero", [](std::vector<uint8_t>& b) { b[196] = 1; }, "fill after property 'eINF' is not zero"},
      {"one property more than present", [](std::vector<uint8_t>& b) { b[9] = 13; }, "at offset 290: needs 4 bytes"},
      {"trailing byte", [](std::vector<uint8_t>& b) { b.push_back(0); }, "bytes after its last property"},
      {"length past the end", [](std::vector<uint8_t>& b) { b[270 + 15] = 200; }, "needs 200 bytes"},
      {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 3); }, "needs 4 bytes"},
  };
  for (const Corruption& corruption : corruptions) {
    SCOPED_TRACE(corruption.name);
    std::vector<uint8_t> bytes = Encoded(false, ByteOrder::BIG);
    ASSERT_EQ(bytes.size(), 290u);
    corruption.apply(bytes);
    EXPECT_THAT([&] { ParsePipl(ByteReader("broken.pipl", bytes), ByteOrder::BIG); },
                ThrowsMentioning<FormatError>("broken.pipl", corruption.expected));
  }
}

TEST(PiplValue, RejectsUnknownKeysAndWrongLengths) {
  const std::pair<PiplProperty, const char*> cases[] = {
      {{"8BIM", "zzzz", 0, {0, 0, 0, 0}, 10}, "unknown property key 'zzzz'"},
      {{"8BIM", "eVER", 0, {0, 0}, 10}, "length is 2, not 4"},
      {{"8BIM", "name", 0, {5, 'a', 'b'}, 10}, "counted string overruns its data"},
  };
  for (const auto& [property, expected] : cases) {
    SCOPED_TRACE(property.key);
    const PiplProperty& broken = property;
    EXPECT_THAT([&broken] { DecodePiplValue(broken, ByteOrder::BIG, "test"); },
                ThrowsMentioning<FormatError>("test", expected));
  }
}

}  // namespace
}  // namespace pelund
