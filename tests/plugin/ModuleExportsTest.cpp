// The Linux module, read from its file: the dynamic symbols it defines are the entry point alone.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Loads the built module as raw bytes and walks its ELF section headers to the dynamic symbol
// table, then collects the names of symbols defined there. Reads go through bounds-checked
// helpers, so a cut-off file throws and fails the test instead of reading stray memory.
template <class T>
T At(const std::vector<char>& file, std::uint64_t offset) {
  // The offset is compared first so that the unsigned subtraction cannot wrap. In a 100-byte file,
  // a 64-byte header at offset 90 leaves 10 bytes and throws.
  if (offset > file.size() || file.size() - offset < sizeof(T)) throw std::runtime_error("ELF read past the end");
  T value{};
  std::memcpy(&value, file.data() + offset, sizeof(T));
  return value;
}

std::string NameAt(const std::vector<char>& file, std::uint64_t offset) {
  if (offset >= file.size()) throw std::runtime_error("ELF name past the end");
  // The length is capped at the bytes left, so a name without a terminator ends with the file.
  return std::string(file.data() + offset, strnlen(file.data() + offset, file.size() - offset));
}

// Names of the global and weak symbols of .dynsym that the file defines itself.
std::vector<std::string> DefinedDynamicSymbols(const std::vector<char>& file) {
  const auto header = At<Elf64_Ehdr>(file, 0);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    throw std::runtime_error("not a 64-bit ELF file");
  std::vector<std::string> names;
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    const auto section = At<Elf64_Shdr>(file, header.e_shoff + std::uint64_t{i} * header.e_shentsize);
    if (section.sh_type != SHT_DYNSYM) continue;
    // For a symbol table, sh_link is the index of the section holding its names.
    const auto strings = At<Elf64_Shdr>(file, header.e_shoff + std::uint64_t{section.sh_link} * header.e_shentsize);
    for (std::uint64_t at = 0; at + sizeof(Elf64_Sym) <= section.sh_size; at += sizeof(Elf64_Sym)) {
      const auto symbol = At<Elf64_Sym>(file, section.sh_offset + at);
      const unsigned binding = ELF64_ST_BIND(symbol.st_info);
      // Undefined entries are imports from other libraries, and local ones cannot be linked
      // against, so neither counts as an export.
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
      names.push_back(NameAt(file, strings.sh_offset + symbol.st_name));
    }
  }
  return names;
}

TEST(ModuleExports, OnlyTheEntryPointIsDefined) {
  std::ifstream in(PELUND_PLUGIN_PATH, std::ios::binary);
  ASSERT_TRUE(in) << PELUND_PLUGIN_PATH;
  const std::vector<char> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(DefinedDynamicSymbols(file), std::vector<std::string>{"EntryPointFunc"});
}

}  // namespace
