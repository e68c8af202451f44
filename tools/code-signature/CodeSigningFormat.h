// Code signature constants, as Apple's public code-signing headers number them; every field
// of a signature is big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelund::codesign {

inline constexpr uint32_t SUPER_BLOB_MAGIC = 0xfade0cc0;
inline constexpr uint32_t CODE_DIRECTORY_MAGIC = 0xfade0c02;
inline constexpr uint32_t REQUIREMENTS_MAGIC = 0xfade0c01;
inline constexpr uint32_t SIGNATURE_WRAPPER_MAGIC = 0xfade0b01;
inline constexpr size_t SUPER_BLOB_HEADER_SIZE = 12;
inline constexpr size_t BLOB_INDEX_SIZE = 8;
inline constexpr size_t BLOB_HEADER_SIZE = 8;
inline constexpr uint32_t SLOT_CODE_DIRECTORY = 0;
inline constexpr uint32_t SLOT_INFO_PLIST = 1;
inline constexpr uint32_t SLOT_REQUIREMENTS = 2;
inline constexpr uint32_t SLOT_RESOURCE_DIRECTORY = 3;
inline constexpr uint32_t SLOT_SIGNATURE = 0x10000;
inline constexpr uint32_t CODE_DIRECTORY_EXEC_SEG_VERSION = 0x20400;
inline constexpr size_t CODE_DIRECTORY_EXEC_SEG_SIZE = 88;
inline constexpr uint32_t FLAG_ADHOC = 0x2;
inline constexpr uint32_t FLAG_LINKER_SIGNED = 0x20000;
inline constexpr uint8_t HASH_TYPE_SHA256 = 2;
inline constexpr uint8_t PAGE_SIZE_LOG2 = 12;

}  // namespace pelund::codesign
