// Reads an embedded code signature: the SuperBlob index and its CodeDirectory.
#pragma once

#include <string>
#include <vector>

#include "Bytes.h"

namespace pelund {

struct SignatureBlob {
  uint32_t slot, magic;
  std::span<const uint8_t> bytes;  // the whole blob, magic and length included
};

struct CodeDirectory {
  uint32_t version = 0, flags = 0, codeLimit = 0;
  uint8_t hashSize = 0, hashType = 0, platform = 0, pageSizeLog2 = 0;
  uint64_t execSegmentBase = 0, execSegmentLimit = 0, execSegmentFlags = 0;  // zero before version 0x20400
  std::string identifier;
  std::vector<std::vector<uint8_t>> specialSlotHashes;  // [0] is slot 1 (Info.plist), [1] slot 2, ...
  std::vector<std::vector<uint8_t>> codeHashes;         // one per page, in order
};

struct CodeSignature {
  std::vector<SignatureBlob> blobs;
  CodeDirectory directory;

  const SignatureBlob* findBlob(uint32_t slot) const;
};

CodeSignature ParseCodeSignature(const ByteReader& superBlob);

}  // namespace pelund
