#include "MachOFile.h"

#include <set>

#include "MachOFormat.h"

namespace pelund {
namespace {

constexpr ByteOrder LE = ByteOrder::LITTLE;

uint64_t ReadUleb(const ByteReader& bytes, size_t& offset) {
  uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    if (shift > 63) bytes.fail(offset, "ULEB128 number is too long");
    uint8_t byte = bytes.u8(offset++);
    value |= uint64_t{byte & 0x7fu} << shift;
    if ((byte & 0x80) == 0) return value;
  }
}

// Deep enough for any real symbol; a crafted trie must not exhaust the stack.
constexpr size_t MAX_TRIE_DEPTH = 1024;

void WalkTrie(const ByteReader& trie, size_t node, const std::string& prefix, std::set<size_t>& visited,
              std::vector<std::string>& names, size_t depth = 0) {
  if (!visited.insert(node).second) trie.fail(node, "export trie revisits a node");
  if (depth > MAX_TRIE_DEPTH) trie.fail(node, "export trie nests deeper than " + std::to_string(MAX_TRIE_DEPTH));
  size_t offset = node;
  uint64_t terminalSize = ReadUleb(trie, offset);
  if (terminalSize != 0) names.push_back(prefix);
  offset += terminalSize;
  uint8_t childCount = trie.u8(offset++);
  for (uint8_t i = 0; i < childCount; ++i) {
    std::string edge = trie.cString(offset, trie.size());
    offset += edge.size() + 1;
    uint64_t child = ReadUleb(trie, offset);
    if (child >= trie.size()) trie.fail(offset, "export trie child lies outside the trie");
    WalkTrie(trie, static_cast<size_t>(child), prefix + edge, visited, names, depth + 1);
  }
}

std::vector<std::string> ReadSymbolTable(const ByteReader& slice, size_t command) {
  uint32_t symbolOffset = slice.u32(command + 8, LE), count = slice.u32(command + 12, LE);
  uint32_t stringOffset = slice.u32(command + 16, LE), stringSize = slice.u32(command + 20, LE);
  ByteReader strings = slice.sub(stringOffset, stringSize);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < count; ++i) {
    size_t entry = symbolOffset + size_t{i} * macho::NLIST_64_SIZE;
    uint32_t nameIndex = slice.u32(entry, LE);
    uint8_t type = slice.u8(entry + 4);
    bool defined =
        (type & macho::SYMBOL_STAB) == 0 && (type & macho::SYMBOL_TYPE_MASK) == macho::SYMBOL_DEFINED_IN_SECTION;
    if (defined && (type & macho::SYMBOL_EXTERNAL) != 0) names.push_back(strings.cString(nameIndex, strings.size()));
  }
  return names;
}

// Segment names fill 16 bytes and end at the first zero, if any.
std::string FixedName(const std::string& field) { return field.substr(0, field.find('\0')); }

void ReadLoadCommand(MachOSlice& slice, size_t offset, uint32_t command, uint32_t size) {
  const ByteReader& bytes = slice.bytes;
  switch (command) {
    case macho::LC_SEGMENT_64:
      slice.segments.push_back({FixedName(bytes.chars(offset + 8, 16)), bytes.u64(offset + 24, LE),
                                bytes.u64(offset + 32, LE), bytes.u64(offset + 40, LE), bytes.u64(offset + 48, LE),
                                offset});
      break;
    case macho::LC_LOAD_DYLIB:
    case macho::LC_LOAD_WEAK_DYLIB:
    case macho::LC_REEXPORT_DYLIB:
    case macho::LC_LAZY_LOAD_DYLIB:
    case macho::LC_LOAD_UPWARD_DYLIB:
      slice.dylibs.push_back({command, bytes.cString(offset + bytes.u32(offset + 8, LE), offset + size)});
      break;
    case macho::LC_SYMTAB:
      slice.externalDefinedSymbols = ReadSymbolTable(bytes, offset);
      break;
    case macho::LC_DYLD_INFO:
    case macho::LC_DYLD_INFO_ONLY:
      if (uint32_t trieSize = bytes.u32(offset + 44, LE)) {
        slice.exportedSymbols = ReadExportTrie(bytes.sub(bytes.u32(offset + 40, LE), trieSize));
      }
      break;
    case macho::LC_DYLD_EXPORTS_TRIE:
      slice.exportedSymbols = ReadExportTrie(bytes.sub(bytes.u32(offset + 8, LE), bytes.u32(offset + 12, LE)));
      break;
    case macho::LC_CODE_SIGNATURE:
      slice.codeSignature = LinkeditRange{bytes.u32(offset + 8, LE), bytes.u32(offset + 12, LE), offset};
      bytes.span(slice.codeSignature->dataOffset, slice.codeSignature->dataSize);
      break;
    case macho::LC_VERSION_MIN_MACOSX:
      slice.minimumSystem = bytes.u32(offset + 8, LE);
      break;
    case macho::LC_BUILD_VERSION:
      slice.minimumSystem = bytes.u32(offset + 12, LE);
      break;
    default:
      break;
  }
}

}  // namespace

const Segment* MachOSlice::findSegment(const std::string& name) const {
  for (const Segment& segment : segments) {
    if (segment.name == name) return &segment;
  }
  return nullptr;
}

std::vector<std::string> ReadExportTrie(const ByteReader& trie) {
  std::vector<std::string> names;
  std::set<size_t> visited;
  if (trie.size() != 0) WalkTrie(trie, 0, "", visited, names);
  return names;
}

MachOSlice ParseMachOSlice(const ByteReader& bytes, size_t fileOffset) {
  if (bytes.u32(0, LE) != macho::MAGIC_64) bytes.fail(0, "not a little-endian 64-bit Mach-O header");
  MachOSlice slice(bytes, fileOffset);
  slice.cpuType = bytes.u32(4, LE);
  slice.cpuSubtype = bytes.u32(8, LE);
  slice.fileType = bytes.u32(12, LE);
  uint32_t count = bytes.u32(16, LE), commandsSize = bytes.u32(20, LE);
  slice.flags = bytes.u32(24, LE);
  size_t end = macho::HEADER_SIZE + size_t{commandsSize};
  bytes.span(macho::HEADER_SIZE, commandsSize);
  size_t offset = macho::HEADER_SIZE;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t command = bytes.u32(offset, LE), size = bytes.u32(offset + 4, LE);
    if (size < 8 || size % 8 != 0 || size > end - offset) {
      bytes.fail(offset, "load command " + std::to_string(i) + " has a bad size " + std::to_string(size));
    }
    slice.commands.push_back(command);
    ReadLoadCommand(slice, offset, command, size);
    offset += size;
  }
  if (offset != end) bytes.fail(offset, "load commands do not fill the size the header gives");
  return slice;
}

MachOFile ParseMachOFile(const ByteReader& bytes) {
  MachOFile file;
  if (bytes.u32(0, ByteOrder::BIG) != macho::FAT_MAGIC) {
    file.slices.push_back(ParseMachOSlice(bytes, 0));
    return file;
  }
  uint32_t count = bytes.u32(4, ByteOrder::BIG);
  if (count == 0) bytes.fail(4, "fat header lists no architectures");
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = macho::FAT_HEADER_SIZE + macho::FAT_ARCH_SIZE * i;
    FatArch arch{bytes.u32(entry, ByteOrder::BIG), bytes.u32(entry + 4, ByteOrder::BIG),
                 bytes.u32(entry + 8, ByteOrder::BIG), bytes.u32(entry + 12, ByteOrder::BIG),
                 bytes.u32(entry + 16, ByteOrder::BIG)};
    if (arch.alignLog2 > 15 || arch.offset % (1u << arch.alignLog2) != 0) {
      bytes.fail(entry, "fat architecture " + std::to_string(i) + " is not aligned as it declares");
    }
    file.fatArches.push_back(arch);
    MachOSlice slice = ParseMachOSlice(bytes.sub(arch.offset, arch.size), arch.offset);
    if (slice.cpuType != arch.cpuType) bytes.fail(entry, "fat architecture's CPU type differs from its slice's");
    file.slices.push_back(std::move(slice));
  }
  return file;
}

}  // namespace pelund
