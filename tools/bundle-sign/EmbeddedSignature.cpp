#include "EmbeddedSignature.h"

#include <algorithm>

#include "MachOFile.h"
#include "MachOFormat.h"

namespace pelund {
namespace {

constexpr size_t kHashSize = 32;
constexpr uint32_t kSpecialSlots = macho::kSlotResourceDirectory;
constexpr size_t kSignatureAlignment = 16;

size_t AlignUp(size_t value, size_t alignment) { return (value + alignment - 1) / alignment * alignment; }

constexpr uint32_t kCodePageSize = 1u << macho::kPageSizeLog2;
uint32_t CodeSlots(uint32_t codeLimit) { return (codeLimit + kCodePageSize - 1) / kCodePageSize; }

size_t CodeDirectorySize(const std::string& identifier, uint32_t codeLimit) {
  return macho::kCodeDirectoryExecSegSize + identifier.size() + 1 + (kSpecialSlots + CodeSlots(codeLimit)) * kHashSize;
}

void PutBig(std::vector<uint8_t>& out, uint64_t value, int width) {
  for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PatchLittle(std::vector<uint8_t>& bytes, size_t offset, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void Append(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// An empty requirement set: ad-hoc code states no designated requirement.
std::vector<uint8_t> EmptyRequirements() {
  std::vector<uint8_t> blob;
  PutBig(blob, macho::kRequirementsMagic, 4);
  PutBig(blob, 12, 4);
  PutBig(blob, 0, 4);
  return blob;
}

// Ad-hoc signing carries no CMS signature, only its empty wrapper.
std::vector<uint8_t> EmptySignatureWrapper() {
  std::vector<uint8_t> blob;
  PutBig(blob, macho::kSignatureWrapperMagic, 4);
  PutBig(blob, 8, 4);
  return blob;
}

struct SliceLayout {
  uint32_t codeLimit;
  uint64_t textOffset, textSize, linkeditOffset;
  size_t signatureCommand, linkeditCommand;
  uint64_t segmentPageSize;
};

SliceLayout ReadLayout(const ByteReader& bytes) {
  MachOSlice slice = ParseMachOSlice(bytes, 0);
  const Segment* text = slice.FindSegment("__TEXT");
  const Segment* linkedit = slice.FindSegment("__LINKEDIT");
  if (text == nullptr || linkedit == nullptr) bytes.Fail(0, "has no __TEXT or no __LINKEDIT segment");
  if (!slice.codeSignature) bytes.Fail(0, "has no LC_CODE_SIGNATURE to fill; link with -adhoc_codesign");
  const LinkeditRange& signature = *slice.codeSignature;
  if (signature.dataOffset + uint64_t{signature.dataSize} != bytes.size() ||
      linkedit->fileOffset + linkedit->fileSize != bytes.size()) {
    bytes.Fail(signature.dataOffset, "code signature is not the last thing in __LINKEDIT and the file");
  }
  uint64_t pageSize = slice.cpuType == macho::kCpuArm64 ? 0x4000 : 0x1000;
  return {signature.dataOffset,    text->fileOffset,        text->fileSize, linkedit->fileOffset,
          signature.commandOffset, linkedit->commandOffset, pageSize};
}

std::vector<uint8_t> CodeDirectory(const std::vector<uint8_t>& slice, const SliceLayout& layout, const BundleSeal& seal,
                                   const Sha256Digest& requirements) {
  const uint32_t codeSlots = CodeSlots(layout.codeLimit);
  const uint32_t identOffset = macho::kCodeDirectoryExecSegSize;
  const uint32_t hashOffset =
      static_cast<uint32_t>(identOffset + seal.identifier.size() + 1 + kSpecialSlots * kHashSize);
  const uint32_t length = static_cast<uint32_t>(CodeDirectorySize(seal.identifier, layout.codeLimit));

  std::vector<uint8_t> blob;
  PutBig(blob, macho::kCodeDirectoryMagic, 4);
  PutBig(blob, length, 4);
  PutBig(blob, macho::kCodeDirectoryExecSegVersion, 4);
  PutBig(blob, macho::kFlagAdhoc, 4);
  PutBig(blob, hashOffset, 4);
  PutBig(blob, identOffset, 4);
  PutBig(blob, kSpecialSlots, 4);
  PutBig(blob, codeSlots, 4);
  PutBig(blob, layout.codeLimit, 4);
  blob.push_back(kHashSize);
  blob.push_back(macho::kHashTypeSha256);
  blob.push_back(0);  // platform
  blob.push_back(macho::kPageSizeLog2);
  PutBig(blob, 0, 4);  // spare
  PutBig(blob, 0, 4);  // scatter offset
  PutBig(blob, 0, 4);  // team offset
  PutBig(blob, 0, 4);  // spare
  PutBig(blob, 0, 8);  // 64-bit code limit, unused below 4 GiB
  PutBig(blob, layout.textOffset, 8);
  PutBig(blob, layout.textSize, 8);
  PutBig(blob, 0, 8);  // a bundle is not the main binary
  blob.insert(blob.end(), seal.identifier.begin(), seal.identifier.end());
  blob.push_back(0);
  // Special slots stand before the code hashes, the highest-numbered first.
  Append(blob, seal.codeResources);
  Append(blob, requirements);
  Append(blob, seal.infoPlist);
  for (uint32_t page = 0; page < codeSlots; ++page) {
    size_t begin = size_t{page} * kCodePageSize;
    size_t end = std::min<size_t>(begin + kCodePageSize, layout.codeLimit);
    Append(blob, Sha256(std::span(slice).subspan(begin, end - begin)));
  }
  return blob;
}

std::vector<uint8_t> SignSlice(const std::string& source, std::span<const uint8_t> original, const BundleSeal& seal) {
  const SliceLayout layout = ReadLayout(ByteReader(source, original));
  const auto requirements = EmptyRequirements();
  const auto wrapper = EmptySignatureWrapper();
  const size_t superBlobSize =
      12 + 3 * 8 + CodeDirectorySize(seal.identifier, layout.codeLimit) + requirements.size() + wrapper.size();
  const size_t signatureSize = AlignUp(superBlobSize, kSignatureAlignment);

  // The load commands lie in the first hashed page, so they take their final values first.
  std::vector<uint8_t> slice(original.begin(), original.begin() + layout.codeLimit);
  const uint64_t linkeditSize = layout.codeLimit + signatureSize - layout.linkeditOffset;
  PatchLittle(slice, layout.signatureCommand + 12, signatureSize, 4);
  PatchLittle(slice, layout.linkeditCommand + 32, AlignUp(linkeditSize, layout.segmentPageSize), 8);
  PatchLittle(slice, layout.linkeditCommand + 48, linkeditSize, 8);

  const auto directory = CodeDirectory(slice, layout, seal, Sha256(requirements));
  const uint32_t directoryOffset = 12 + 3 * 8;
  const uint32_t requirementsOffset = static_cast<uint32_t>(directoryOffset + directory.size());
  const uint32_t wrapperOffset = static_cast<uint32_t>(requirementsOffset + requirements.size());
  PutBig(slice, macho::kSuperBlobMagic, 4);
  PutBig(slice, superBlobSize, 4);
  PutBig(slice, 3, 4);
  for (auto [slot, offset] :
       {std::pair{macho::kSlotCodeDirectory, directoryOffset}, std::pair{macho::kSlotRequirements, requirementsOffset},
        std::pair{macho::kSlotSignature, wrapperOffset}}) {
    PutBig(slice, slot, 4);
    PutBig(slice, offset, 4);
  }
  Append(slice, directory);
  Append(slice, requirements);
  Append(slice, wrapper);
  slice.resize(layout.codeLimit + signatureSize, 0);
  return slice;
}

}  // namespace

std::vector<uint8_t> SignMachO(const std::string& source, const std::vector<uint8_t>& file, const BundleSeal& seal) {
  const ByteReader reader(source, file);
  const MachOFile parsed = ParseMachOFile(reader);
  if (parsed.fatArches.empty()) return SignSlice(source, file, seal);

  std::vector<std::vector<uint8_t>> slices;
  for (const FatArch& arch : parsed.fatArches) {
    slices.push_back(SignSlice(source + " (CPU type " + std::to_string(arch.cpuType) + ")",
                               reader.Span(arch.offset, arch.size), seal));
  }
  std::vector<uint8_t> out;
  PutBig(out, macho::kFatMagic, 4);
  PutBig(out, slices.size(), 4);
  size_t offset = 8 + 20 * slices.size();
  std::vector<size_t> offsets;
  for (size_t i = 0; i < slices.size(); ++i) {
    const FatArch& arch = parsed.fatArches[i];
    offset = AlignUp(offset, size_t{1} << arch.alignLog2);
    offsets.push_back(offset);
    for (uint64_t field : {uint64_t{arch.cpuType}, uint64_t{arch.cpuSubtype}, uint64_t{offset},
                           uint64_t{slices[i].size()}, uint64_t{arch.alignLog2}}) {
      PutBig(out, field, 4);
    }
    offset += slices[i].size();
  }
  for (size_t i = 0; i < slices.size(); ++i) {
    out.resize(offsets[i], 0);
    Append(out, slices[i]);
  }
  return out;
}

}  // namespace pelund
