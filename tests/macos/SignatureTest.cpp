// The bundle's code signature: an ad-hoc SHA-256 directory over each whole slice, every page
// hash, the special slots, and a reseal that changes nothing.
#include <gtest/gtest.h>

#include <optional>

#include "BundleFiles.h"
#include "CodeSignature.h"
#include "EmbeddedSignature.h"
#include "Hashes.h"
#include "NamedCases.h"
#include "PelundPlugin.h"

namespace pelund {
namespace {

std::vector<uint8_t> Bytes(const Sha256Digest& digest) { return {digest.begin(), digest.end()}; }

class MacSignature : public BuiltBundleTest<testing::TestWithParam<ExpectedSlice>> {
 protected:
  void SetUp() override {
    BuiltBundleTest::SetUp();
    if (IsSkipped()) return;
    slice_.emplace(ExecutableSlice(GetParam().cpuType));
    ASSERT_TRUE(slice_->codeSignature) << "slice has no LC_CODE_SIGNATURE";
    signature_ =
        ParseCodeSignature(slice_->bytes.sub(slice_->codeSignature->dataOffset, slice_->codeSignature->dataSize));
  }

  std::optional<MachOSlice> slice_;
  CodeSignature signature_;
};

TEST_P(MacSignature, IsAnAdHocSha256DirectoryForTheBundle) {
  const CodeDirectory& directory = signature_.directory;
  EXPECT_EQ(directory.identifier, PELUND_BUNDLE_IDENTIFIER);
  EXPECT_EQ(directory.flags, codesign::FLAG_ADHOC);
  EXPECT_EQ(directory.hashType, codesign::HASH_TYPE_SHA256);
  EXPECT_EQ(directory.hashSize, 32);
  EXPECT_EQ(directory.pageSizeLog2, 12);
  EXPECT_GE(directory.version, codesign::CODE_DIRECTORY_EXEC_SEG_VERSION);
  const Segment* text = slice_->findSegment("__TEXT");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(directory.execSegmentBase, text->fileOffset);
  EXPECT_EQ(directory.execSegmentLimit, text->fileSize);
  ASSERT_NE(signature_.findBlob(codesign::SLOT_REQUIREMENTS), nullptr);
  ASSERT_NE(signature_.findBlob(codesign::SLOT_SIGNATURE), nullptr);
  EXPECT_EQ(signature_.findBlob(codesign::SLOT_SIGNATURE)->magic, codesign::SIGNATURE_WRAPPER_MAGIC);
}

TEST_P(MacSignature, CoversTheWholeSliceUpToItself) {
  const LinkeditRange& range = *slice_->codeSignature;
  EXPECT_EQ(signature_.directory.codeLimit, range.dataOffset);
  EXPECT_EQ(range.dataOffset + range.dataSize, slice_->bytes.size());
  const Segment* linkedit = slice_->findSegment("__LINKEDIT");
  ASSERT_NE(linkedit, nullptr);
  EXPECT_EQ(linkedit->fileOffset + linkedit->fileSize, slice_->bytes.size());
  EXPECT_GE(linkedit->vmSize, linkedit->fileSize);
}

TEST_P(MacSignature, EveryPageHashMatches) {
  const CodeDirectory& directory = signature_.directory;
  const size_t page = size_t{1} << directory.pageSizeLog2;
  ASSERT_EQ(directory.codeHashes.size(), (directory.codeLimit + page - 1) / page);
  for (size_t i = 0; i < directory.codeHashes.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i));
    const size_t begin = i * page;
    const size_t length = std::min<size_t>(page, directory.codeLimit - begin);
    EXPECT_EQ(directory.codeHashes[i], Bytes(Sha256(slice_->bytes.span(begin, length))));
  }
}

TEST_P(MacSignature, SpecialSlotsBindInfoPlistRequirementsAndResourceSeal) {
  const auto& special = signature_.directory.specialSlotHashes;
  ASSERT_EQ(special.size(), 3u);
  EXPECT_EQ(special[codesign::SLOT_INFO_PLIST - 1], Bytes(Sha256(BundleFile("Info.plist"))));
  EXPECT_EQ(special[codesign::SLOT_REQUIREMENTS - 1],
            Bytes(Sha256(signature_.findBlob(codesign::SLOT_REQUIREMENTS)->bytes)));
  EXPECT_EQ(special[codesign::SLOT_RESOURCE_DIRECTORY - 1], Bytes(Sha256(BundleFile("_CodeSignature/CodeResources"))));
}

INSTANTIATE_TEST_SUITE_P(Slices, MacSignature, testing::ValuesIn(ExpectedSlices()),
                         pelund::test::CaseName<ExpectedSlice>);

// Sealing again must reproduce the file: the signer is deterministic and reads its own output.
using MacSigner = BuiltBundleTest<>;

TEST_F(MacSigner, ResealingTheSealedExecutableChangesNothing) {
  const BundleSeal seal{PELUND_BUNDLE_IDENTIFIER, Sha256(BundleFile("Info.plist")),
                        Sha256(BundleFile("_CodeSignature/CodeResources"))};
  const auto& executable = BundleFile(ExecutablePath());
  EXPECT_EQ(SignMachO(ExecutablePath(), executable, seal), executable);
}

}  // namespace
}  // namespace pelund
