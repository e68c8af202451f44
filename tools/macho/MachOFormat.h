// Mach-O constants, as Apple's public loader headers number them.
#pragma once

#include <cstdint>

namespace pelund::macho {

inline constexpr uint32_t MAGIC_64 = 0xfeedfacf;
inline constexpr uint32_t FAT_MAGIC = 0xcafebabe;
inline constexpr size_t FAT_HEADER_SIZE = 8;
inline constexpr size_t FAT_ARCH_SIZE = 20;
inline constexpr uint32_t CPU_X86_64 = 0x01000007;
inline constexpr uint32_t CPU_ARM64 = 0x0100000c;
inline constexpr uint32_t FILE_TYPE_BUNDLE = 8;
inline constexpr size_t HEADER_SIZE = 32;

inline constexpr uint32_t REQUIRED_BY_DYLD = 0x80000000;
inline constexpr uint32_t LC_SYMTAB = 0x2;
inline constexpr uint32_t LC_LOAD_DYLIB = 0xc;
inline constexpr uint32_t LC_SEGMENT_64 = 0x19;
inline constexpr uint32_t LC_CODE_SIGNATURE = 0x1d;
inline constexpr uint32_t LC_LAZY_LOAD_DYLIB = 0x20;
inline constexpr uint32_t LC_VERSION_MIN_MACOSX = 0x24;
inline constexpr uint32_t LC_BUILD_VERSION = 0x32;
inline constexpr uint32_t LC_DYLD_INFO = 0x22;
inline constexpr uint32_t LC_DYLD_INFO_ONLY = 0x22 | REQUIRED_BY_DYLD;
inline constexpr uint32_t LC_LOAD_WEAK_DYLIB = 0x18 | REQUIRED_BY_DYLD;
inline constexpr uint32_t LC_REEXPORT_DYLIB = 0x1f | REQUIRED_BY_DYLD;
inline constexpr uint32_t LC_LOAD_UPWARD_DYLIB = 0x23 | REQUIRED_BY_DYLD;
inline constexpr uint32_t LC_DYLD_EXPORTS_TRIE = 0x33 | REQUIRED_BY_DYLD;

// Symbol table entry bits.
inline constexpr uint8_t SYMBOL_STAB = 0xe0;
inline constexpr uint8_t SYMBOL_TYPE_MASK = 0x0e;
inline constexpr uint8_t SYMBOL_DEFINED_IN_SECTION = 0x0e;
inline constexpr uint8_t SYMBOL_EXTERNAL = 0x01;
inline constexpr size_t NLIST_64_SIZE = 16;

}  // namespace pelund::macho
