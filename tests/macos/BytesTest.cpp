// The byte reader and writer under every reader: both byte orders, reads past the end refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "Bytes.h"
#include "ThrowsMentioning.h"

namespace pelund {
namespace {

TEST(ByteReader, ReadsEitherOrderAndRefusesToReadPastTheEnd) {
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 'a', 0};
  const ByteReader reader("six", bytes);
  EXPECT_EQ(reader.u32(0, ByteOrder::LITTLE), 0x04030201U);
  EXPECT_EQ(reader.u32(0, ByteOrder::BIG), 0x01020304U);
  EXPECT_EQ(reader.cString(4, 6), "a");
  EXPECT_THAT([&reader] { reader.u32(3, ByteOrder::BIG); },
              ThrowsMentioning<FormatError>("six: at offset 3: needs 4 bytes but the data ends at 6"));
  // An offset near the top of size_t must not wrap around into the data.
  EXPECT_THAT([&reader] { reader.span(std::numeric_limits<size_t>::max(), 2); }, ThrowsMentioning<FormatError>("six"));
  EXPECT_THAT([&reader] { reader.cString(0, 4); }, ThrowsMentioning<FormatError>("no terminating zero"));
  EXPECT_THAT([&reader] { reader.sub(2, 2).u8(2); }, ThrowsMentioning<FormatError>("six [+2]: at offset 2"));
}

TEST(ByteWriter, WritesEitherOrderAndPatchesWhatItWrote) {
  ByteWriter big(ByteOrder::BIG);
  big.u16(0x0102);
  big.u32(0);
  big.patchU32(2, 0x03040506);
  big.zerosToMultipleOf(4);
  EXPECT_EQ(big.bytes(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0, 0}));
  ByteWriter little(ByteOrder::LITTLE);
  little.u64(0x0102030405060708);
  EXPECT_EQ(little.bytes(), (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_THAT([&little] { little.zerosTo(4); }, ThrowsMentioning<std::logic_error>("would cut written bytes"));
}

}  // namespace
}  // namespace pelund
