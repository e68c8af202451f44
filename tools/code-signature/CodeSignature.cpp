#include "CodeSignature.h"

#include "CodeSigningFormat.h"

namespace pelund {
namespace {

constexpr ByteOrder BE = ByteOrder::BIG;

size_t IndexEntry(uint32_t i) { return codesign::SUPER_BLOB_HEADER_SIZE + codesign::BLOB_INDEX_SIZE * i; }

std::vector<std::vector<uint8_t>> ReadHashes(const ByteReader& bytes, size_t offset, size_t count, size_t size) {
  std::vector<std::vector<uint8_t>> hashes;
  for (size_t i = 0; i < count; ++i) {
    auto hash = bytes.span(offset + i * size, size);
    hashes.emplace_back(hash.begin(), hash.end());
  }
  return hashes;
}

CodeDirectory ParseCodeDirectory(const ByteReader& blob) {
  CodeDirectory directory{};
  directory.version = blob.u32(8, BE);
  directory.flags = blob.u32(12, BE);
  uint32_t hashOffset = blob.u32(16, BE), identOffset = blob.u32(20, BE);
  uint32_t specialSlots = blob.u32(24, BE), codeSlots = blob.u32(28, BE);
  directory.codeLimit = blob.u32(32, BE);
  directory.hashSize = blob.u8(36);
  directory.hashType = blob.u8(37);
  directory.platform = blob.u8(38);
  directory.pageSizeLog2 = blob.u8(39);
  if (directory.version >= codesign::CODE_DIRECTORY_EXEC_SEG_VERSION) {
    directory.execSegmentBase = blob.u64(64, BE);
    directory.execSegmentLimit = blob.u64(72, BE);
    directory.execSegmentFlags = blob.u64(80, BE);
  }
  directory.identifier = blob.cString(identOffset, blob.size());
  size_t size = directory.hashSize;
  if (size == 0 || hashOffset < specialSlots * size) blob.fail(16, "hash offset leaves no room for the special slots");
  auto special = ReadHashes(blob, hashOffset - specialSlots * size, specialSlots, size);
  directory.specialSlotHashes.assign(special.rbegin(), special.rend());
  directory.codeHashes = ReadHashes(blob, hashOffset, codeSlots, size);
  return directory;
}

}  // namespace

const SignatureBlob* CodeSignature::findBlob(uint32_t slot) const {
  for (const SignatureBlob& blob : blobs) {
    if (blob.slot == slot) return &blob;
  }
  return nullptr;
}

CodeSignature ParseCodeSignature(const ByteReader& superBlob) {
  if (superBlob.u32(0, BE) != codesign::SUPER_BLOB_MAGIC) superBlob.fail(0, "code signature is not a SuperBlob");
  uint32_t length = superBlob.u32(4, BE), count = superBlob.u32(8, BE);
  ByteReader whole = superBlob.sub(0, length);
  CodeSignature signature;
  bool haveDirectory = false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t slot = whole.u32(IndexEntry(i), BE), offset = whole.u32(IndexEntry(i) + 4, BE);
    uint32_t blobLength = whole.u32(offset + 4, BE);
    if (blobLength < codesign::BLOB_HEADER_SIZE) whole.fail(offset, "blob is shorter than its own header");
    ByteReader blob = whole.sub(offset, blobLength);
    signature.blobs.push_back({slot, blob.u32(0, BE), blob.bytes()});
    if (slot == codesign::SLOT_CODE_DIRECTORY) {
      if (blob.u32(0, BE) != codesign::CODE_DIRECTORY_MAGIC) blob.fail(0, "slot 0 does not hold a CodeDirectory");
      signature.directory = ParseCodeDirectory(blob);
      haveDirectory = true;
    }
  }
  if (!haveDirectory) superBlob.fail(0, "SuperBlob has no CodeDirectory");
  return signature;
}

}  // namespace pelund
