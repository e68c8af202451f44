// Reads thin and fat 64-bit Mach-O files: header, segments, libraries, exports, signature location.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Bytes.h"

namespace pelund {

struct Segment {
  std::string name;
  uint64_t vmAddress, vmSize, fileOffset, fileSize;
  size_t commandOffset;  // within the slice, where the segment command starts
};

struct LinkeditRange {
  uint32_t dataOffset, dataSize;
  size_t commandOffset;
};

struct DylibReference {
  uint32_t command;  // which of the library-loading commands names it
  std::string name;
};

struct MachOSlice {
  MachOSlice(ByteReader reader, size_t offset) : fileOffset(offset), bytes(std::move(reader)) {}

  size_t fileOffset;  // where the slice starts in its file
  ByteReader bytes;
  uint32_t cpuType = 0, cpuSubtype = 0, fileType = 0, flags = 0;
  std::vector<uint32_t> commands;
  std::vector<Segment> segments;
  std::vector<DylibReference> dylibs;
  std::vector<std::string> exportedSymbols;         // from the dyld export trie
  std::vector<std::string> externalDefinedSymbols;  // from the symbol table
  std::optional<LinkeditRange> codeSignature;
  uint32_t minimumSystem = 0;  // packed as xxxx.yy.zz, from LC_VERSION_MIN_MACOSX or LC_BUILD_VERSION

  const Segment* findSegment(const std::string& name) const;
};

struct FatArch {
  uint32_t cpuType, cpuSubtype, offset, size, alignLog2;
};

struct MachOFile {
  std::vector<FatArch> fatArches;  // empty for a thin file
  std::vector<MachOSlice> slices;
};

// `bytes` must outlive the result: slices read from it in place.
MachOFile ParseMachOFile(const ByteReader& bytes);
MachOSlice ParseMachOSlice(const ByteReader& bytes, size_t fileOffset);
std::vector<std::string> ReadExportTrie(const ByteReader& trie);

}  // namespace pelund
