/*
 * Turns a list of resources into the bytes of an object file that a linker can take.
 * EncodeResourceObject sorts pointers to the caller's resources and refuses duplicates,
 * ResourceSection lays out the directory tree with its data, and CoffObject wraps that section in
 * headers, relocations and a symbol. ResourceSection works in two passes: the first computes
 * offsets, the second writes, and both must visit the parts in the same order and with the same
 * sizes. The sorted order ties everything together, since the groups, the data entries and the
 * data blocks all follow it.
 */
#include "WindowsResources.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "Bytes.h"
#include "PeFormat.h"

namespace pelund {
namespace {

// Counted from the start of the section, not of the object file.
constexpr size_t DATA_ALIGNMENT = 8;

// The tuple holds references into `r`, so it must not outlive the resource. It compares type
// first, then id, then language, which are the three levels of the directory tree.
auto Key(const WindowsResource& r) { return std::tie(r.type, r.id, r.language); }

// Resources sharing one key part, in directory order: std::variant puts named types before
// numbered ones, as the directory requires.
template <typename Part>
std::vector<std::vector<const WindowsResource*>> GroupBy(const std::vector<const WindowsResource*>& sorted, Part part) {
  std::vector<std::vector<const WindowsResource*>> groups;
  for (const WindowsResource* r : sorted) {
    // Compares with the last group alone, so equal parts must already be adjacent: types A, A, B
    // give two groups, while A, B, A would give three. Empty input gives no groups.
    if (groups.empty() || part(*groups.back().front()) != part(*r)) groups.emplace_back();
    groups.back().push_back(r);
  }
  return groups;
}

// The offsets count from the start of `bytes`; CoffObject writes one relocation for each.
struct Section {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> rvaFieldOffsets;  // each data entry's RVA, to be relocated
};

void DirectoryHeader(ByteWriter& out, uint16_t named, uint16_t numbered) {
  out.u32(0);  // characteristics
  out.u32(0);  // time stamp
  out.u32(0);  // major and minor version
  out.u16(named);
  out.u16(numbered);
}

Section ResourceSection(const std::vector<const WindowsResource*>& sorted) {
  const auto byType = GroupBy(sorted, [](const WindowsResource& r) { return r.type; });

  // Directories first, then data entries, type names and data, each part's offsets known in advance.
  uint32_t offset = pe::RESOURCE_DIRECTORY_HEADER_SIZE + pe::RESOURCE_DIRECTORY_ENTRY_SIZE * byType.size();
  // Worked example with one named type "PIPL" and one numbered type, each with one id and one
  // language: the root takes 16 + 2 * 8 = 32 bytes, the id directories start at 32 and 56, the
  // language directories at 80 and 104, the data entries at 128 and the type names at 160. The
  // name takes 10 bytes, so the first data block starts at 176 after alignment.
  std::vector<uint32_t> typeDirectories, languageDirectories;
  std::vector<std::vector<std::vector<const WindowsResource*>>> byTypeAndId;
  for (const auto& typeGroup : byType) {
    byTypeAndId.push_back(GroupBy(typeGroup, [](const WindowsResource& r) { return r.id; }));
    typeDirectories.push_back(offset);
    offset += pe::RESOURCE_DIRECTORY_HEADER_SIZE + pe::RESOURCE_DIRECTORY_ENTRY_SIZE * byTypeAndId.back().size();
  }
  for (const auto& idGroups : byTypeAndId) {
    for (const auto& idGroup : idGroups) {
      languageDirectories.push_back(offset);
      offset += pe::RESOURCE_DIRECTORY_HEADER_SIZE + pe::RESOURCE_DIRECTORY_ENTRY_SIZE * idGroup.size();
    }
  }
  const uint32_t dataEntries = offset;
  offset += pe::RESOURCE_DATA_ENTRY_SIZE * sorted.size();
  std::vector<uint32_t> typeNames;
  for (const auto& typeGroup : byType) {
    typeNames.push_back(offset);
    // A name is a 16-bit length and one 16-bit unit per character. A numbered type takes no space
    // here, but still gets an element so that typeNames keeps the same index as byType.
    if (const auto* name = std::get_if<std::string>(&typeGroup.front()->type)) offset += 2 + 2 * name->size();
  }

  ByteWriter out(ByteOrder::LITTLE);
  uint16_t namedTypes = 0;
  for (const auto& typeGroup : byType) namedTypes += std::holds_alternative<std::string>(typeGroup.front()->type);
  DirectoryHeader(out, namedTypes, static_cast<uint16_t>(byType.size() - namedTypes));
  for (size_t t = 0; t < byType.size(); ++t) {
    const auto& type = byType[t].front()->type;
    // The flag tells a reader of the directory whether the field is an offset to a name or the
    // type number itself.
    out.u32(std::holds_alternative<std::string>(type) ? pe::RESOURCE_NAME_IS_STRING | typeNames[t]
                                                      : std::get<uint16_t>(type));
    out.u32(pe::RESOURCE_ENTRY_IS_DIRECTORY | typeDirectories[t]);
  }
  // Runs on across the types without a reset, because languageDirectories is one flat list filled
  // in this same nesting order.
  size_t languageDirectory = 0;
  for (const auto& idGroups : byTypeAndId) {
    DirectoryHeader(out, 0, static_cast<uint16_t>(idGroups.size()));
    for (const auto& idGroup : idGroups) {
      out.u32(idGroup.front()->id);
      out.u32(pe::RESOURCE_ENTRY_IS_DIRECTORY | languageDirectories[languageDirectory++]);
    }
  }
  uint32_t dataEntry = dataEntries;
  for (const auto& idGroups : byTypeAndId) {
    for (const auto& idGroup : idGroups) {
      DirectoryHeader(out, 0, static_cast<uint16_t>(idGroup.size()));
      for (const WindowsResource* r : idGroup) {
        out.u32(r->language);
        // Written without the directory flag, which marks it as a leaf. Grouping keeps the sorted
        // order, so the n-th language entry points at the n-th data entry.
        out.u32(dataEntry);
        dataEntry += pe::RESOURCE_DATA_ENTRY_SIZE;
      }
    }
  }

  Section section;
  // Equal to dataEntries as long as the first pass counted what the second one wrote.
  const size_t dataEntryFields = out.size();
  for (const WindowsResource* r : sorted) {
    section.rvaFieldOffsets.push_back(static_cast<uint32_t>(out.size()));
    out.u32(0);  // patched below once the data offsets are known
    out.u32(static_cast<uint32_t>(r->data.size()));
    out.u32(r->codePage);
    out.u32(0);  // reserved
  }
  for (const auto& typeGroup : byType) {
    if (const auto* name = std::get_if<std::string>(&typeGroup.front()->type)) {
      out.u16(static_cast<uint16_t>(name->size()));
      // Going through uint8_t keeps a negative char from being sign-extended into the 16-bit unit.
      for (char c : *name) out.u16(static_cast<uint8_t>(c));
    }
  }
  for (size_t i = 0; i < sorted.size(); ++i) {
    out.zerosToMultipleOf(DATA_ALIGNMENT);
    // Padding has to come before this, so that the patched offset is the aligned start of the
    // data. The field holds an offset within the section; the relocation makes the linker add the
    // section's address to it.
    out.patchU32(dataEntryFields + pe::RESOURCE_DATA_ENTRY_SIZE * i, static_cast<uint32_t>(out.size()));
    out.bytes(sorted[i]->data);
  }
  out.zerosToMultipleOf(DATA_ALIGNMENT);
  section.bytes = out.bytes();
  return section;
}

// One section, its relocations against the section's own symbol, and that symbol.
std::vector<uint8_t> CoffObject(const Section& section) {
  // The parts follow one another without gaps: file header, section header, raw data, relocations,
  // symbols, string table. With 200 section bytes and two relocations, raw data starts at 60,
  // relocations at 260 and symbols at 280.
  const uint32_t rawData = pe::FILE_HEADER_SIZE + pe::SECTION_HEADER_SIZE;
  const uint32_t relocations = rawData + static_cast<uint32_t>(section.bytes.size());
  const uint32_t symbols = relocations + pe::RELOCATION_SIZE * static_cast<uint32_t>(section.rvaFieldOffsets.size());
  const auto relocationCount = static_cast<uint16_t>(section.rvaFieldOffsets.size());

  ByteWriter out(ByteOrder::LITTLE);
  out.u16(pe::MACHINE_AMD64);
  out.u16(1);  // sections
  out.u32(0);  // time stamp, left out for reproducible builds
  out.u32(symbols);
  out.u32(2);  // the section symbol and its auxiliary record
  out.u16(0);  // optional header size
  out.u16(0);  // characteristics

  // The explicit length keeps the padding zeros, at which a plain C string would end; the name
  // field is exactly 8 bytes.
  out.text(std::string_view(".rsrc\0\0\0", 8));
  out.u32(0);  // virtual size
  out.u32(0);  // virtual address
  out.u32(static_cast<uint32_t>(section.bytes.size()));
  out.u32(rawData);
  out.u32(relocations);
  out.u32(0);  // line numbers
  out.u16(relocationCount);
  out.u16(0);
  out.u32(pe::SECTION_INITIALIZED_READABLE);

  out.bytes(section.bytes);
  for (uint32_t field : section.rvaFieldOffsets) {
    out.u32(field);
    out.u32(0);  // symbol index of the section symbol
    // An image-relative 32-bit address, which is what a data entry's first field must hold once
    // linked.
    out.u16(pe::RELOCATION_AMD64_ADDR32NB);
  }

  out.text(std::string_view(".rsrc\0\0\0", 8));
  out.u32(0);  // value
  out.u16(1);  // section number
  out.u16(0);  // type
  out.u8(pe::SYMBOL_CLASS_STATIC);
  // The fields after this one form that auxiliary record, which must be 18 bytes like any symbol:
  // 4 + 2 + 2 + 4 + 2 + 1 + 3.
  out.u8(1);  // auxiliary records
  out.u32(static_cast<uint32_t>(section.bytes.size()));
  out.u16(relocationCount);
  out.u16(0);  // line numbers
  out.u32(0);  // checksum
  out.u16(0);  // associated section
  out.u8(0);   // COMDAT selection
  out.text(std::string_view("\0\0\0", 3));
  // The size field counts itself, so 4 means that no strings follow.
  out.u32(4);  // empty string table
  return out.bytes();
}

}  // namespace

std::vector<uint8_t> EncodeResourceObject(const std::vector<WindowsResource>& resources) {
  std::vector<const WindowsResource*> sorted;
  sorted.reserve(resources.size());
  for (const WindowsResource& r : resources) sorted.push_back(&r);
  // Sorting brings equal keys together, so comparing neighbours is enough to find a duplicate. As
  // equal keys are refused, the order is fully determined and the output does not depend on the
  // order of the input.
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return Key(*a) < Key(*b); });
  const auto duplicate =
      std::adjacent_find(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return Key(*a) == Key(*b); });
  if (duplicate != sorted.end()) {
    throw std::invalid_argument("two resources share id " + std::to_string((*duplicate)->id) + " and language " +
                                std::to_string((*duplicate)->language) + " of one type");
  }
  return CoffObject(ResourceSection(sorted));
}

}  // namespace pelund
