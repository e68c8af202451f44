// The two kinds of failure a caller of the tool must tell apart by exit status.
#pragma once

#include <new>
#include <stdexcept>
#include <string>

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
