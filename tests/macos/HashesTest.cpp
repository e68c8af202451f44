// SHA-1, SHA-256 and Base64 against published vectors and reference digests.
#include <gtest/gtest.h>

#include "Bytes.h"
#include "Hashes.h"
#include "ThrowsMentioning.h"
#include "XmlPlist.h"

namespace pelund {
namespace {

std::vector<uint8_t> Pattern(size_t length) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

struct DigestCase {
  const char* name;
  std::vector<uint8_t> message;
  const char* sha1;
  const char* sha256;
};

// Lengths around the padding boundary: 55 bytes still fit one block, 56 and 64 need two.
TEST(Hashes, MatchPublishedAndReferenceDigests) {
  const DigestCase cases[] = {
      {"empty",
       {},
       "da39a3ee5e6b4b0d3255bfef95601890afd80709",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", Text("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"56 bytes", Text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1", "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"64 bytes", Text(std::string(64, 'a')), "0098ba824b5c16427bd7a1122a5a442a25ec644d",
       "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {"1280 bytes",
       [] {
         std::vector<uint8_t> bytes;
         for (int i = 0; i < 5; ++i) {
           auto block = Pattern(256);
           bytes.insert(bytes.end(), block.begin(), block.end());
         }
         return bytes;
       }(),
       "e37a04cb2353309f5cff4ee036cfb91a5e31cefd", "d414b085826eb06778483ba35564dc849e643359f69ed9747878ba6e54985bed"},
  };
  for (const DigestCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(Sha1(c.message)), c.sha1);
    EXPECT_EQ(Hex(Sha256(c.message)), c.sha256);
  }
}

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  const std::pair<std::string, std::string> cases[] = {{"", ""},
                                                       {"f", "Zg=="},
                                                       {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},
                                                       {"foob", "Zm9vYg=="},
                                                       {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : cases) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(Base64(Text(plain)), encoded);
    EXPECT_EQ(DecodeBase64("test", encoded), plain);
  }
  EXPECT_EQ(DecodeBase64("test", "Zm9v\n\tYmFy"), "foobar");
}

TEST(Base64, RejectsMalformedText) {
  for (const char* bad : {"Zm9v!", "Zg==Zg", "Zm9vY", "Z==="}) {
    SCOPED_TRACE(bad);
    EXPECT_THAT([&] { DecodeBase64("seal", bad); }, ThrowsMentioning<FormatError>("seal: "));
  }
}

}  // namespace
}  // namespace pelund
