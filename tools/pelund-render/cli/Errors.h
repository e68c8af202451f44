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

// How a message names a file an option gave: --input 'in.png'.
inline std::string Quoted(std::string_view option, const std::filesystem::path& file) {
  return std::string(option) + " '" + file.string() + "'";
}

// Libraries' messages may span lines; the tool reports on one.
inline std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A library that lists one complaint a line (a damaged file's every row) is reported by its first.
inline std::string FirstLine(const std::string& text) { return OneLine(text.substr(0, text.find('\n'))); }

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
