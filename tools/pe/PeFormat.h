// Numbers of the PE/COFF format, as Microsoft's public PE format documentation gives them;
// shared by the reader of PE images and the writer of COFF resource objects.
#pragma once

#include <cstdint>

namespace pelund::pe {

// The data directories this reader looks up, by their index in the optional header.
enum DirectoryIndex : uint32_t { EXPORT_DIRECTORY = 0, IMPORT_DIRECTORY = 1, RESOURCE_DIRECTORY = 2 };

inline constexpr uint16_t MACHINE_AMD64 = 0x8664;
inline constexpr uint32_t FILE_HEADER_SIZE = 20;
inline constexpr uint32_t SECTION_HEADER_SIZE = 40;
inline constexpr uint16_t FILE_IS_DLL = 0x2000;
inline constexpr uint32_t SECTION_EXECUTABLE = 0x20000000;
inline constexpr uint32_t SECTION_INITIALIZED_READABLE = 0x40000040;

// COFF objects.
inline constexpr uint16_t RELOCATION_AMD64_ADDR32NB = 3;
inline constexpr uint32_t RELOCATION_SIZE = 10;
inline constexpr uint8_t SYMBOL_CLASS_STATIC = 3;

// The resource directory: type, id and language levels, then data entries.
inline constexpr uint32_t RESOURCE_DIRECTORY_HEADER_SIZE = 16;
inline constexpr uint32_t RESOURCE_DIRECTORY_ENTRY_SIZE = 8;
inline constexpr uint32_t RESOURCE_DATA_ENTRY_SIZE = 16;
inline constexpr uint32_t RESOURCE_NAME_IS_STRING = 0x80000000;
inline constexpr uint32_t RESOURCE_ENTRY_IS_DIRECTORY = 0x80000000;
inline constexpr uint32_t RESOURCE_LEVEL_COUNT = 3;

inline constexpr uint16_t RESOURCE_TYPE_MANIFEST = 24;
inline constexpr uint16_t LANGUAGE_US_ENGLISH = 1033;
inline constexpr uint32_t CODE_PAGE_WESTERN = 1252;

}  // namespace pelund::pe
