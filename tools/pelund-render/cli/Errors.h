// The two kinds of failure a caller of the tool must tell apart by exit status.
#pragma once

#include <algorithm>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pelund::render {

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_RENDER_FAILED = 1;
inline constexpr int EXIT_BAD_INPUT = 2;

// Something the user gave: an option, a file, a name. Nothing has been written when it is thrown.
struct BadInput : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The plug-in or the host reported an error, or an output could not be written.
struct RenderFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A name or a value as a message shows it: control characters (a newline, a tab, an escape)
// written as C escapes, so that a message is always one line.
inline std::string Escaped(std::string_view text) {
  constexpr std::string_view HEX = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      out += std::string("\\x") + HEX[byte >> 4] + HEX[byte & 0xf];
    } else {
      out += c;
    }
  }
  return out;
}

// In quotes: 'in.png'.
inline std::string QuotedName(std::string_view text) { return "'" + Escaped(text) + "'"; }
inline std::string QuotedName(const std::string& text) { return QuotedName(std::string_view(text)); }
inline std::string QuotedName(const std::filesystem::path& file) { return QuotedName(std::string_view(file.native())); }

// How a message names a file or value an option gave: --input 'in.png'.
inline std::string Quoted(std::string_view option, std::string_view text) {
  return std::string(option) + " " + QuotedName(text);
}
inline std::string Quoted(std::string_view option, const std::filesystem::path& file) {
  return Quoted(option, std::string_view(file.native()));
}
inline std::string Quoted(std::string_view option, const std::string& text) {
  return Quoted(option, std::string_view(text));
}
inline std::string Quoted(std::string_view option, const char* text) { return Quoted(option, std::string_view(text)); }

// Libraries' messages may span lines; the tool reports on one.
inline std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A library that lists one complaint a line (a damaged file's every row) is reported by its first.
inline std::string FirstLine(const std::string& text) { return OneLine(text.substr(0, text.find('\n'))); }

// A file whose pixels cannot be read whole, with the reader's first reason when it gives one.
inline BadInput DamagedImage(std::string_view option, const std::filesystem::path& file, const std::string& why) {
  const std::string reason = FirstLine(why);
  return BadInput(Quoted(option, file) + ": damaged image" + (reason.empty() ? "" : " (" + reason + ")"));
}

// Runs step; running out of memory in it becomes a RenderFailure that says what step and
// file it was, in place of the bare std::bad_alloc.
template <typename Step>
decltype(auto) NamingAllocationFailure(const std::string& what, Step&& step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    throw RenderFailure("out of memory while " + what);
  }
}

}  // namespace pelund::render
