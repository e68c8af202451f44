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
  ByteWriter blob(ByteOrder::BIG);
  blob.u32(codesign::REQUIREMENTS_MAGIC);
  blob.u32(codesign::BLOB_HEADER_SIZE + 4);
  blob.u32(0);  // no requirements
  return blob.take();
}

// Ad-hoc signing carries no CMS signature, only its empty wrapper.
std::vector<uint8_t> EmptySignatureWrapper() {
  ByteWriter blob(ByteOrder::BIG);
  blob.u32(codesign::SIGNATURE_WRAPPER_MAGIC);
  blob.u32(codesign::BLOB_HEADER_SIZE);
  return blob.take();
}

struct SliceLayout {
  uint32_t codeLimit;
  uint64_t textOffset, textSize, linkeditOffset;
  size_t signatureCommand, linkeditCommand;
  uint64_t segmentPageSize;
};

SliceLayout ReadLayout(const ByteReader& bytes) {
  MachOSlice slice = ParseMachOSlice(bytes, 0);
  const Segment* text = slice.findSegment("__TEXT");
  const Segment* linkedit = slice.findSegment("__LINKEDIT");
  if (text == nullptr || linkedit == nullptr) bytes.fail(0, "has no __TEXT or no __LINKEDIT segment");
  if (!slice.codeSignature) bytes.fail(0, "has no LC_CODE_SIGNATURE to fill; link with -adhoc_codesign");
  const LinkeditRange& signature = *slice.codeSignature;
  if (signature.dataOffset + uint64_t{signature.dataSize} != bytes.size() ||
      linkedit->fileOffset + linkedit->fileSize != bytes.size()) {
    bytes.fail(signature.dataOffset, "code signature is not the last thing in __LINKEDIT and the file");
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

  ByteWriter blob(ByteOrder::BIG);
  blob.u32(codesign::CODE_DIRECTORY_MAGIC);
  blob.u32(static_cast<uint32_t>(CodeDirectorySize(seal.identifier, layout.codeLimit)));
  blob.u32(codesign::CODE_DIRECTORY_EXEC_SEG_VERSION);
  blob.u32(codesign::FLAG_ADHOC);
  blob.u32(hashOffset);
  blob.u32(identOffset);
  blob.u32(SPECIAL_SLOTS);
  blob.u32(codeSlots);
  blob.u32(layout.codeLimit);
  blob.u8(HASH_SIZE);
  blob.u8(codesign::HASH_TYPE_SHA256);
  blob.u8(0);  // platform
  blob.u8(codesign::PAGE_SIZE_LOG2);
  blob.u32(0);  // spare
  blob.u32(0);  // scatter offset
  blob.u32(0);  // team offset
  blob.u32(0);  // spare
  blob.u64(0);  // 64-bit code limit, unused below 4 GiB
  blob.u64(layout.textOffset);
  blob.u64(layout.textSize);
  blob.u64(0);  // a bundle is not the main binary
  blob.text(seal.identifier);
  blob.u8(0);
  // Special slots stand before the code hashes, the highest-numbered first.
  blob.bytes(seal.codeResources);
  blob.bytes(requirements);
  blob.bytes(seal.infoPlist);
  for (uint32_t page = 0; page < codeSlots; ++page) {
    const size_t begin = size_t{page} * CODE_PAGE_SIZE;
    const size_t end = std::min<size_t>(begin + CODE_PAGE_SIZE, layout.codeLimit);
    blob.bytes(Sha256(slice.subspan(begin, end - begin)));
  }
  return blob.take();
}

std::vector<uint8_t> SignSlice(const std::string& source, std::span<const uint8_t> original, const BundleSeal& seal) {
  const SliceLayout layout = ReadLayout(ByteReader(source, original));
  const auto requirements = EmptyRequirements();
  const auto wrapper = EmptySignatureWrapper();
  const size_t superBlobSize = SUPER_BLOB_INDEX_SIZE + CodeDirectorySize(seal.identifier, layout.codeLimit) +
                               requirements.size() + wrapper.size();
  const size_t signatureSize = AlignUp(superBlobSize, SIGNATURE_ALIGNMENT);

  // The load commands lie in the first hashed page, so they take their final values first.
  ByteWriter code(ByteOrder::LITTLE);
  code.bytes(original.first(layout.codeLimit));
  const uint64_t linkeditSize = layout.codeLimit + signatureSize - layout.linkeditOffset;
  code.patchU32(layout.signatureCommand + 12, static_cast<uint32_t>(signatureSize));
  code.patchU64(layout.linkeditCommand + 32, AlignUp(linkeditSize, layout.segmentPageSize));
  code.patchU64(layout.linkeditCommand + 48, linkeditSize);

  const auto directory = CodeDirectory(code.bytes(), layout, seal, Sha256(requirements));
  const auto directoryOffset = static_cast<uint32_t>(SUPER_BLOB_INDEX_SIZE);
  const auto requirementsOffset = static_cast<uint32_t>(directoryOffset + directory.size());
  const auto wrapperOffset = static_cast<uint32_t>(requirementsOffset + requirements.size());
  ByteWriter slice(ByteOrder::BIG);
  slice.bytes(code.bytes());
  slice.u32(codesign::SUPER_BLOB_MAGIC);
  slice.u32(static_cast<uint32_t>(superBlobSize));
  slice.u32(BLOB_COUNT);
  for (auto [slot, offset] : {std::pair{codesign::SLOT_CODE_DIRECTORY, directoryOffset},
                              std::pair{codesign::SLOT_REQUIREMENTS, requirementsOffset},
                              std::pair{codesign::SLOT_SIGNATURE, wrapperOffset}}) {
    slice.u32(slot);
    slice.u32(offset);
  }
  slice.bytes(directory);
  slice.bytes(requirements);
  slice.bytes(wrapper);
  slice.zerosTo(layout.codeLimit + signatureSize);
  return slice.take();
}

}  // namespace

std::vector<uint8_t> SignMachO(const std::string& source, const std::vector<uint8_t>& file, const BundleSeal& seal) {
  const ByteReader reader(source, file);
  const MachOFile parsed = ParseMachOFile(reader);
  if (parsed.fatArches.empty()) return SignSlice(source, file, seal);

  std::vector<std::vector<uint8_t>> slices;
  for (const FatArch& arch : parsed.fatArches) {
    slices.push_back(SignSlice(source + " (CPU type " + std::to_string(arch.cpuType) + ")",
                               reader.span(arch.offset, arch.size), seal));
  }
  ByteWriter out(ByteOrder::BIG);
  out.u32(macho::FAT_MAGIC);
  out.u32(static_cast<uint32_t>(slices.size()));
  size_t offset = macho::FAT_HEADER_SIZE + macho::FAT_ARCH_SIZE * slices.size();
  std::vector<size_t> offsets;
  for (size_t i = 0; i < slices.size(); ++i) {
    const FatArch& arch = parsed.fatArches[i];
    offset = AlignUp(offset, size_t{1} << arch.alignLog2);
    offsets.push_back(offset);
    for (uint64_t field : {uint64_t{arch.cpuType}, uint64_t{arch.cpuSubtype}, uint64_t{offset},
                           uint64_t{slices[i].size()}, uint64_t{arch.alignLog2}}) {
      out.u32(static_cast<uint32_t>(field));
    }
    offset += slices[i].size();
  }
  for (size_t i = 0; i < slices.size(); ++i) {
    out.zerosTo(offsets[i]);
    out.bytes(slices[i]);
  }
  return out.take();
}

}  // namespace pelund
