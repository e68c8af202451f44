// JSON for scripts, written by hand: the tool's few records need no library.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace pelund::render {

// A JSON string: quotes, backslashes and control characters escaped.
inline std::string JsonText(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace pelund::render
