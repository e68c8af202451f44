// Mach-O and code-signature constants, as Apple's public loader and code-signing headers number them.
#pragma once

#include <cstdint>

namespace pelund::macho {

inline constexpr uint32_t kMagic64 = 0xfeedfacf;
inline constexpr uint32_t kFatMagic = 0xcafebabe;
inline constexpr uint32_t kCpuX86_64 = 0x01000007;
inline constexpr uint32_t kCpuArm64 = 0x0100000c;
inline constexpr uint32_t kFileTypeBundle = 8;
inline constexpr size_t kHeaderSize = 32;

inline constexpr uint32_t kRequiredByDyld = 0x80000000;
inline constexpr uint32_t kSymtab = 0x2;
inline constexpr uint32_t kLoadDylib = 0xc;
inline constexpr uint32_t kSegment64 = 0x19;
inline constexpr uint32_t kCodeSignature = 0x1d;
inline constexpr uint32_t kLazyLoadDylib = 0x20;
inline constexpr uint32_t kVersionMinMacOS = 0x24;
inline constexpr uint32_t kBuildVersion = 0x32;
inline constexpr uint32_t kDyldInfo = 0x22;
inline constexpr uint32_t kDyldInfoOnly = 0x22 | kRequiredByDyld;
inline constexpr uint32_t kLoadWeakDylib = 0x18 | kRequiredByDyld;
inline constexpr uint32_t kReexportDylib = 0x1f | kRequiredByDyld;
inline constexpr uint32_t kLoadUpwardDylib = 0x23 | kRequiredByDyld;
inline constexpr uint32_t kDyldExportsTrie = 0x33 | kRequiredByDyld;

// Symbol table entry bits.
inline constexpr uint8_t kSymbolStab = 0xe0;
inline constexpr uint8_t kSymbolTypeMask = 0x0e;
inline constexpr uint8_t kSymbolDefinedInSection = 0x0e;
inline constexpr uint8_t kSymbolExternal = 0x01;
inline constexpr size_t kNlist64Size = 16;

// Code signature blobs; every field is big-endian.
inline constexpr uint32_t kSuperBlobMagic = 0xfade0cc0;
inline constexpr uint32_t kCodeDirectoryMagic = 0xfade0c02;
inline constexpr uint32_t kRequirementsMagic = 0xfade0c01;
inline constexpr uint32_t kSignatureWrapperMagic = 0xfade0b01;
inline constexpr uint32_t kSlotCodeDirectory = 0;
inline constexpr uint32_t kSlotInfoPlist = 1;
inline constexpr uint32_t kSlotRequirements = 2;
inline constexpr uint32_t kSlotResourceDirectory = 3;
inline constexpr uint32_t kSlotSignature = 0x10000;
inline constexpr uint32_t kCodeDirectoryExecSegVersion = 0x20400;
inline constexpr size_t kCodeDirectoryExecSegSize = 88;
inline constexpr uint32_t kFlagAdhoc = 0x2;
inline constexpr uint32_t kFlagLinkerSigned = 0x20000;
inline constexpr uint8_t kHashTypeSha256 = 2;
inline constexpr uint8_t kPageSizeLog2 = 12;

}  // namespace pelund::macho
