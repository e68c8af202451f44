// The plug-in's property list as a model of typed properties, and its two encodings: the
// little-endian one of the Windows PIPL resource and the big-endian one of macOS.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "ByteWriter.h"

// Stored as a 32-bit number whose most significant byte is the first character, so the
// characters appear reversed in little-endian files.
struct FourCharCode {
  char chars[4];
  uint32_t Number() const;
};

inline constexpr FourCharCode WINDOWS_X64_CODE_DESCRIPTOR{{'8', '6', '6', '4'}};
inline constexpr FourCharCode MACOS_X64_CODE_DESCRIPTOR{{'m', 'i', '6', '4'}};
inline constexpr FourCharCode MACOS_ARM64_CODE_DESCRIPTOR{{'m', 'a', '6', '4'}};

struct CountedString {
  std::string text;  // at most 255 characters
};
struct CString {
  std::string text;
};
struct Number32 {
  uint32_t value;
};
struct Number16 {
  uint16_t value;
};
struct Version16Pair {
  uint16_t major;
  uint16_t minor;
};

using PropertyValue = std::variant<FourCharCode, CountedString, CString, Number32, Number16, Version16Pair>;

struct Property {
  FourCharCode key;
  PropertyValue value;
};

// The twelve properties of PelundComposite, from the values of PelundPlugin.h; the code
// descriptor names the platform whose entry point the host is to call.
std::vector<Property> PelundProperties(FourCharCode codeDescriptor);

// Throws std::invalid_argument for a counted string longer than 255 characters.
std::vector<uint8_t> EncodePropertyList(const std::vector<Property>& properties, Endian endian);
