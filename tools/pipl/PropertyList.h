// A property list (PiPL) as a model of typed properties, and its two encodings: the
// little-endian one of the Windows PIPL resource and the big-endian one of macOS.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "Bytes.h"

namespace pelund {

// Stored as a 32-bit number whose most significant byte is the first character, so the
// characters appear reversed in little-endian files.
struct FourCharCode {
  char chars[4];
  uint32_t number() const;
  std::string text() const { return {chars, 4}; }
  static FourCharCode fromNumber(uint32_t number);
};

constexpr FourCharCode Code(const char (&text)[5]) { return {{text[0], text[1], text[2], text[3]}}; }

inline constexpr FourCharCode WINDOWS_X64_CODE_DESCRIPTOR = Code("8664");
inline constexpr FourCharCode MACOS_X64_CODE_DESCRIPTOR = Code("mi64");
inline constexpr FourCharCode MACOS_ARM64_CODE_DESCRIPTOR = Code("ma64");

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

// Throws std::invalid_argument for a counted string longer than 255 characters.
std::vector<uint8_t> EncodePropertyList(const std::vector<Property>& properties, ByteOrder order);

}  // namespace pelund
