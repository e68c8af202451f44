// JSON for scripts and the live page, written by hand: the tool's few records need no library.
#pragma once

#include <cmath>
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
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

inline std::string JsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

inline std::string JsonBool(bool value) { return value ? "true" : "false"; }

// Members or elements joined by commas as they are added.
class JsonList {
 public:
  JsonList(char open, char close) : text_(1, open), close_(close) {}
  JsonList& add(std::string_view member, const std::string& value) {
    separate();
    text_ += JsonText(member) + ":" + value;
    return *this;
  }
  JsonList& add(const std::string& value) {
    separate();
    text_ += value;
    return *this;
  }
  std::string text() const { return text_ + close_; }

 private:
  void separate() {
    if (text_.size() > 1) text_ += ',';
  }
  std::string text_;
  char close_;
};

inline JsonList JsonObject() { return {'{', '}'}; }
inline JsonList JsonArray() { return {'[', ']'}; }

}  // namespace pelund::render
