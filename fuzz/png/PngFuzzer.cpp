// PNG reading over any byte string: the tool's reading, with its own inflate where it takes
// the file, and libspng's alone must agree, giving the same image or refusing with the same
// message. Anything else (a disagreement, a sanitizer report, another exception) is a finding.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Errors.h"
#include "PngFiles.h"

namespace {

namespace fs = std::filesystem;

// Larger images try the allocation, not the reading.
constexpr long long LARGEST_PIXELS = 1 << 20;

struct Outcome {
  std::string said;
  std::optional<simhost::Image> image;
};

template <class Read>
Outcome Attempt(Read read) {
  try {
    return {"read", read()};
  } catch (const pelund::render::BadInput& refusal) {
    return {refusal.what(), std::nullopt};
  }
}

// The input as a file, in memory.
fs::path InputFile(const std::uint8_t* data, std::size_t size) {
  static const int descriptor = memfd_create("pelund-fuzz-png", 0);
  if (descriptor < 0 || ftruncate(descriptor, 0) != 0 ||
      pwrite(descriptor, data, size, 0) != static_cast<ssize_t>(size))
    std::abort();
  return "/proc/self/fd/" + std::to_string(descriptor);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path file = InputFile(data, size);
  try {
    const std::optional<pelund::render::ImageHeader> header = pelund::render::PngHeader(file, "--input");
    if (!header || static_cast<long long>(header->width) * header->height > LARGEST_PIXELS) return 0;
  } catch (const pelund::render::BadInput&) {
    return 0;
  }
  const Outcome ours = Attempt([&] { return pelund::render::ReadPng(file, "--input"); });
  const Outcome libspng = Attempt([&] { return pelund::render::ReadPngThroughLibspng(file, "--input"); });
  if (ours.said != libspng.said || ours.image != libspng.image) {
    std::fprintf(stderr, "the readers disagree: '%s' against libspng's '%s'\n", ours.said.c_str(),
                 libspng.said.c_str());
    std::abort();
  }
  return 0;
}
