// The Mach-O reader and signer over synthetic files: export tries, broken headers, slices
// without signature space, fat files sealed slice by slice.
#include <gtest/gtest.h>

#include "CodeSignature.h"
#include "EmbeddedSignature.h"
#include "MachOFile.h"
#include "MachOFormat.h"
#include "ThrowsMentioning.h"

namespace pelund {
namespace {

void PutLittle(std::vector<uint8_t>& out, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutSegment(std::vector<uint8_t>& out, const char* name, uint64_t offset, uint64_t size) {
  PutLittle(out, macho::LC_SEGMENT_64, 4);
  PutLittle(out, 72, 4);
  std::string padded(name);
  padded.resize(16, '\0');
  out.insert(out.end(), padded.begin(), padded.end());
  for (uint64_t field : {offset, size, offset, size}) PutLittle(out, field, 8);  // vm address and size, file
  for (int i = 0; i < 4; ++i) PutLittle(out, 0, 4);
}

// The smallest shape the signer accepts: __TEXT over the code, then __LINKEDIT holding only a
// 16-byte signature placeholder, as the linker leaves it.
std::vector<uint8_t> SyntheticSlice(uint32_t cpuType, uint32_t codeSize) {
  std::vector<uint8_t> out;
  for (uint32_t field : {macho::MAGIC_64, cpuType, 3u, macho::FILE_TYPE_BUNDLE, 3u, 72u + 72 + 16, 0u, 0u}) {
    PutLittle(out, field, 4);
  }
  PutSegment(out, "__TEXT", 0, codeSize);
  PutSegment(out, "__LINKEDIT", codeSize, 16);
  for (uint32_t field : {macho::LC_CODE_SIGNATURE, 16u, codeSize, 16u}) PutLittle(out, field, 4);
  for (size_t i = out.size(); i < codeSize + 16; ++i) out.push_back(static_cast<uint8_t>(i * 7));
  return out;
}

std::vector<uint8_t> Fat(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& slices) {
  std::vector<uint8_t> out;
  auto big = [&](uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
  };
  big(macho::FAT_MAGIC);
  big(static_cast<uint32_t>(slices.size()));
  uint32_t offset = 0x4000;
  for (const auto& [cpu, bytes] : slices) {
    for (uint32_t field : {cpu, 3u, offset, static_cast<uint32_t>(bytes.size()), 14u}) big(field);
    offset += 0x4000 * static_cast<uint32_t>((bytes.size() + 0x3fff) / 0x4000);
  }
  for (const auto& [cpu, bytes] : slices) {
    out.resize((out.size() + 0x3fff) / 0x4000 * 0x4000, 0);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

TEST(ExportTrie, CollectsEveryTerminalName) {
  // root -"_"-> node 6 -"a"-> terminal 14, -"b"-> terminal 18
  const std::vector<uint8_t> trie = {0, 1, '_',  0, 6,  0,           //
                                     0, 2, 'a',  0, 14, 'b', 0, 18,  //
                                     2, 0, 0x10, 0,                  //
                                     2, 0, 0x20, 0};
  EXPECT_EQ(ReadExportTrie(ByteReader("trie", trie)), (std::vector<std::string>{"_a", "_b"}));
}

TEST(ExportTrie, RejectsLoopsAndEscapingChildren) {
  const std::pair<std::vector<uint8_t>, const char*> tries[] = {{{0, 1, 'a', 0, 0}, "revisits a node"},
                                                                {{0, 1, 'a', 0, 40}, "child lies outside the trie"},
                                                                {{0, 1, 'a', 0}, "needs 1 bytes"}};
  for (const auto& [trie, expected] : tries) {
    SCOPED_TRACE(expected);
    const ByteReader reader("trie", trie);
    EXPECT_THAT([&reader] { ReadExportTrie(reader); }, ThrowsMentioning<FormatError>("trie", expected));
  }
}

TEST(MachOReader, RejectsBrokenHeadersNamingTheFile) {
  std::vector<std::pair<std::vector<uint8_t>, const char*>> files;
  files.emplace_back(std::vector<uint8_t>{0xce, 0xfa, 0xed, 0xfe}, "not a little-endian 64-bit Mach-O header");
  files.emplace_back(SyntheticSlice(macho::CPU_X86_64, 0x400), "load commands do not fill the size");
  files.back().first[20] = 0xff;  // load commands larger than the commands
  files.emplace_back(SyntheticSlice(macho::CPU_X86_64, 0x400), "load command 0 has a bad size 4");
  files.back().first[36] = 4;  // a load command too short for its own header
  for (const auto& [file, expected] : files) {
    SCOPED_TRACE(expected);
    const ByteReader reader("broken.macho", file);
    EXPECT_THAT([&reader] { ParseMachOFile(reader); }, ThrowsMentioning<FormatError>("broken.macho", expected));
  }
}

TEST(Signer, RefusesASliceWithoutSignatureSpace) {
  std::vector<uint8_t> slice = SyntheticSlice(macho::CPU_X86_64, 0x400);
  slice[16] = 2;  // drop LC_CODE_SIGNATURE from the command count
  slice[20] = 144;
  EXPECT_THAT(
      [&] {
        SignMachO("unsigned", slice, {"id", {}, {}});
      },
      ThrowsMentioning<FormatError>("unsigned", "has no LC_CODE_SIGNATURE"));
}

// A fat file whose slices end mid-page: each slice is resized, re-aligned and sealed alone.
TEST(Signer, SealsEveryFatSliceAtItsAlignment) {
  const BundleSeal seal{"com.example.test", Sha256(std::vector<uint8_t>{1}), Sha256(std::vector<uint8_t>{2})};
  const std::vector<uint8_t> file = Fat({{macho::CPU_X86_64, SyntheticSlice(macho::CPU_X86_64, 0x2345)},
                                         {macho::CPU_ARM64, SyntheticSlice(macho::CPU_ARM64, 0x1001)}});
  const std::vector<uint8_t> sealed = SignMachO("fat", file, seal);
  const ByteReader reader("sealed", sealed);
  const MachOFile parsed = ParseMachOFile(reader);
  ASSERT_EQ(parsed.slices.size(), 2u);
  for (const MachOSlice& slice : parsed.slices) {
    SCOPED_TRACE(slice.cpuType);
    EXPECT_EQ(slice.fileOffset % 0x4000, 0u);
    ASSERT_TRUE(slice.codeSignature.has_value());
    const CodeSignature signature =
        ParseCodeSignature(slice.bytes.sub(slice.codeSignature->dataOffset, slice.codeSignature->dataSize));
    const CodeDirectory& directory = signature.directory;
    EXPECT_EQ(directory.identifier, seal.identifier);
    EXPECT_EQ(directory.codeLimit, slice.codeSignature->dataOffset);
    ASSERT_EQ(directory.codeHashes.size(), (directory.codeLimit + 4095) / 4096);
    for (size_t page = 0; page < directory.codeHashes.size(); ++page) {
      const size_t length = std::min<size_t>(4096, directory.codeLimit - page * 4096);
      const auto digest = Sha256(slice.bytes.span(page * 4096, length));
      EXPECT_EQ(directory.codeHashes[page], std::vector<uint8_t>(digest.begin(), digest.end())) << page;
    }
    EXPECT_EQ(directory.specialSlotHashes[0], std::vector<uint8_t>(seal.infoPlist.begin(), seal.infoPlist.end()));
    EXPECT_EQ(directory.specialSlotHashes[2],
              std::vector<uint8_t>(seal.codeResources.begin(), seal.codeResources.end()));
    const Segment* linkedit = slice.findSegment("__LINKEDIT");
    ASSERT_NE(linkedit, nullptr);
    EXPECT_EQ(linkedit->fileOffset + linkedit->fileSize, slice.bytes.size());
  }
}

}  // namespace
}  // namespace pelund
