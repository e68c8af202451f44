#include "CodeSignature.h"

#include "CodeSigningFormat.h"

namespace pelund {
namespace {

constexpr ByteOrder BE = ByteOrder::Big;

size_t IndexEntry(uint32_t i) { return codesign::SUPER_BLOB_HEADER_SIZE + codesign::BLOB_INDEX_SIZE * i; }

std::vector<std::vector<uint8_t>> ReadHashes(const ByteReader& bytes, size_t offset, size_t count, size_t size) {
  std::vector<std::vector<uint8_t>> hashes;
  for (size_t i = 0; i < count; ++i) {
    auto hash = bytes.Span(offset + i * size, size);
    hashes.emplace_back(hash.begin(), hash.end());
  }
  return hashes;
}

CodeDirectory ParseCodeDirectory(const ByteReader& blob) {
  CodeDirectory directory{};
  directory.version = blob.U32(8, BE);
  directory.flags = blob.U32(12, BE);
  uint32_t hashOffset = blob.U32(16, BE), identOffset = blob.U32(20, BE);
  uint32_t specialSlots = blob.U32(24, BE), codeSlots = blob.U32(28, BE);
  directory.codeLimit = blob.U32(32, BE);
  directory.hashSize = blob.U8(36);
  directory.hashType = blob.U8(37);
  directory.platform = blob.U8(38);
  directory.pageSizeLog2 = blob.U8(39);
  if (directory.version >= codesign::CODE_DIRECTORY_EXEC_SEG_VERSION) {
    directory.execSegmentBase = blob.U64(64, BE);
    directory.execSegmentLimit = blob.U64(72, BE);
    directory.execSegmentFlags = blob.U64(80, BE);
  }
  directory.identifier = blob.CString(identOffset, blob.size());
  size_t size = directory.hashSize;
  if (size == 0 || hashOffset < specialSlots * size) blob.Fail(16, "hash offset leaves no room for the special slots");
  auto special = ReadHashes(blob, hashOffset - specialSlots * size, specialSlots, size);
  directory.specialSlotHashes.assign(special.rbegin(), special.rend());
  directory.codeHashes = ReadHashes(blob, hashOffset, codeSlots, size);
  return directory;
}

}  // namespace

const SignatureBlob* CodeSignature::FindBlob(uint32_t slot) const {
  for (const SignatureBlob& blob : blobs) {
    if (blob.slot == slot) return &blob;
  }
  return nullptr;
}

CodeSignature ParseCodeSignature(const ByteReader& superBlob) {
  if (superBlob.U32(0, BE) != codesign::SUPER_BLOB_MAGIC) superBlob.Fail(0, "code signature is not a SuperBlob");
  uint32_t length = superBlob.U32(4, BE), count = superBlob.U32(8, BE);
  ByteReader whole = superBlob.Sub(0, length);
  CodeSignature signature;
  bool haveDirectory = false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t slot = whole.U32(IndexEntry(i), BE), offset = whole.U32(IndexEntry(i) + 4, BE);
    uint32_t blobLength = whole.U32(offset + 4, BE);
    if (blobLength < codesign::BLOB_HEADER_SIZE) whole.Fail(offset, "blob is shorter than its own header");
    ByteReader blob = whole.Sub(offset, blobLength);
    signature.blobs.push_back({slot, blob.U32(0, BE), blob.bytes()});
    if (slot == codesign::SLOT_CODE_DIRECTORY) {
      if (blob.U32(0, BE) != codesign::CODE_DIRECTORY_MAGIC) blob.Fail(0, "slot 0 does not hold a CodeDirectory");
      signature.directory = ParseCodeDirectory(blob);
      haveDirectory = true;
    }
  }
  if (!haveDirectory) superBlob.Fail(0, "SuperBlob has no CodeDirectory");
  return signature;
}

}  // namespace pelund
