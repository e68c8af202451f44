#include "EmbeddedSignature.h"

#include <algorithm>

#include "CodeSigningFormat.h"
#include "MachOFile.h"
#include "MachOFormat.h"

namespace pelund {
namespace {

constexpr size_t HASH_SIZE = 32;
constexpr uint32_t SPECIAL_SLOTS = codesign::SLOT_RESOURCE_DIRECTORY;
constexpr size_t SIGNATURE_ALIGNMENT = 16;
constexpr uint32_t BLOB_COUNT = 3;
constexpr size_t SUPER_BLOB_INDEX_SIZE = codesign::SUPER_BLOB_HEADER_SIZE + BLOB_COUNT * codesign::BLOB_INDEX_SIZE;
constexpr uint32_t CODE_PAGE_SIZE = 1U << codesign::PAGE_SIZE_LOG2;

size_t AlignUp(size_t value, size_t alignment) { return (value + alignment - 1) / alignment * alignment; }

uint32_t CodeSlots(uint32_t codeLimit) { return (codeLimit + CODE_PAGE_SIZE - 1) / CODE_PAGE_SIZE; }

size_t CodeDirectorySize(const std::string& identifier, uint32_t codeLimit) {
  return codesign::CODE_DIRECTORY_EXEC_SEG_SIZE + identifier.size() + 1 +
         (SPECIAL_SLOTS + CodeSlots(codeLimit)) * HASH_SIZE;
}

// An empty requirement set: ad-hoc code states no designated requirement.
std::vector<uint8_t> EmptyRequirements() {
  ByteWriter blob(ByteOrder::Big);
  blob.U32(codesign::REQUIREMENTS_MAGIC);
  blob.U32(codesign::BLOB_HEADER_SIZE + 4);
  blob.U32(0);  // no requirements
  return blob.Take();
}

// Ad-hoc signing carries no CMS signature, only its empty wrapper.
std::vector<uint8_t> EmptySignatureWrapper() {
  ByteWriter blob(ByteOrder::Big);
  blob.U32(codesign::SIGNATURE_WRAPPER_MAGIC);
  blob.U32(codesign::BLOB_HEADER_SIZE);
  return blob.Take();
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
  const uint64_t pageSize = slice.cpuType == macho::CPU_ARM64 ? 0x4000 : 0x1000;
  return {signature.dataOffset,    text->fileOffset,        text->fileSize, linkedit->fileOffset,
          signature.commandOffset, linkedit->commandOffset, pageSize};
}

std::vector<uint8_t> CodeDirectory(std::span<const uint8_t> slice, const SliceLayout& layout, const BundleSeal& seal,
                                   const Sha256Digest& requirements) {
  const uint32_t codeSlots = CodeSlots(layout.codeLimit);
  const uint32_t identOffset = codesign::CODE_DIRECTORY_EXEC_SEG_SIZE;
  const auto hashOffset = static_cast<uint32_t>(identOffset + seal.identifier.size() + 1 + SPECIAL_SLOTS * HASH_SIZE);

  ByteWriter blob(ByteOrder::Big);
  blob.U32(codesign::CODE_DIRECTORY_MAGIC);
  blob.U32(static_cast<uint32_t>(CodeDirectorySize(seal.identifier, layout.codeLimit)));
  blob.U32(codesign::CODE_DIRECTORY_EXEC_SEG_VERSION);
  blob.U32(codesign::FLAG_ADHOC);
  blob.U32(hashOffset);
  blob.U32(identOffset);
  blob.U32(SPECIAL_SLOTS);
  blob.U32(codeSlots);
  blob.U32(layout.codeLimit);
  blob.U8(HASH_SIZE);
  blob.U8(codesign::HASH_TYPE_SHA256);
  blob.U8(0);  // platform
  blob.U8(codesign::PAGE_SIZE_LOG2);
  blob.U32(0);  // spare
  blob.U32(0);  // scatter offset
  blob.U32(0);  // team offset
  blob.U32(0);  // spare
  blob.U64(0);  // 64-bit code limit, unused below 4 GiB
  blob.U64(layout.textOffset);
  blob.U64(layout.textSize);
  blob.U64(0);  // a bundle is not the main binary
  blob.Text(seal.identifier);
  blob.U8(0);
  // Special slots stand before the code hashes, the highest-numbered first.
  blob.Bytes(seal.codeResources);
  blob.Bytes(requirements);
  blob.Bytes(seal.infoPlist);
  for (uint32_t page = 0; page < codeSlots; ++page) {
    const size_t begin = size_t{page} * CODE_PAGE_SIZE;
    const size_t end = std::min<size_t>(begin + CODE_PAGE_SIZE, layout.codeLimit);
    blob.Bytes(Sha256(slice.subspan(begin, end - begin)));
  }
  return blob.Take();
}

std::vector<uint8_t> SignSlice(const std::string& source, std::span<const uint8_t> original, const BundleSeal& seal) {
  const SliceLayout layout = ReadLayout(ByteReader(source, original));
  const auto requirements = EmptyRequirements();
  const auto wrapper = EmptySignatureWrapper();
  const size_t superBlobSize = SUPER_BLOB_INDEX_SIZE + CodeDirectorySize(seal.identifier, layout.codeLimit) +
                               requirements.size() + wrapper.size();
  const size_t signatureSize = AlignUp(superBlobSize, SIGNATURE_ALIGNMENT);

  // The load commands lie in the first hashed page, so they take their final values first.
  ByteWriter code(ByteOrder::Little);
  code.Bytes(original.first(layout.codeLimit));
  const uint64_t linkeditSize = layout.codeLimit + signatureSize - layout.linkeditOffset;
  code.PatchU32(layout.signatureCommand + 12, static_cast<uint32_t>(signatureSize));
  code.PatchU64(layout.linkeditCommand + 32, AlignUp(linkeditSize, layout.segmentPageSize));
  code.PatchU64(layout.linkeditCommand + 48, linkeditSize);

  const auto directory = CodeDirectory(code.bytes(), layout, seal, Sha256(requirements));
  const auto directoryOffset = static_cast<uint32_t>(SUPER_BLOB_INDEX_SIZE);
  const auto requirementsOffset = static_cast<uint32_t>(directoryOffset + directory.size());
  const auto wrapperOffset = static_cast<uint32_t>(requirementsOffset + requirements.size());
  ByteWriter slice(ByteOrder::Big);
  slice.Bytes(code.bytes());
  slice.U32(codesign::SUPER_BLOB_MAGIC);
  slice.U32(static_cast<uint32_t>(superBlobSize));
  slice.U32(BLOB_COUNT);
  for (auto [slot, offset] : {std::pair{codesign::SLOT_CODE_DIRECTORY, directoryOffset},
                              std::pair{codesign::SLOT_REQUIREMENTS, requirementsOffset},
                              std::pair{codesign::SLOT_SIGNATURE, wrapperOffset}}) {
    slice.U32(slot);
    slice.U32(offset);
  }
  slice.Bytes(directory);
  slice.Bytes(requirements);
  slice.Bytes(wrapper);
  slice.ZerosTo(layout.codeLimit + signatureSize);
  return slice.Take();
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
  ByteWriter out(ByteOrder::Big);
  out.U32(macho::FAT_MAGIC);
  out.U32(static_cast<uint32_t>(slices.size()));
  size_t offset = macho::FAT_HEADER_SIZE + macho::FAT_ARCH_SIZE * slices.size();
  std::vector<size_t> offsets;
  for (size_t i = 0; i < slices.size(); ++i) {
    const FatArch& arch = parsed.fatArches[i];
    offset = AlignUp(offset, size_t{1} << arch.alignLog2);
    offsets.push_back(offset);
    for (uint64_t field : {uint64_t{arch.cpuType}, uint64_t{arch.cpuSubtype}, uint64_t{offset},
                           uint64_t{slices[i].size()}, uint64_t{arch.alignLog2}}) {
      out.U32(static_cast<uint32_t>(field));
    }
    offset += slices[i].size();
  }
  for (size_t i = 0; i < slices.size(); ++i) {
    out.ZerosTo(offsets[i]);
    out.Bytes(slices[i]);
  }
  return out.Take();
}

}  // namespace pelund
