#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "NamedCases.h"
#include "PixelTestSupport.h"

using namespace pixeltest;
using simhost::WorldStore;

namespace {

// The kernel's flags of the mapping holding address, as /proc/self/smaps lists them ("hg":
// huge pages asked for), or empty when no mapping holds it.
std::string MappingFlags(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t start = 0, end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> start >> dash >> end && dash == '-') {
      inside = start <= at && at < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return {};
}

struct BufferCase {
  std::string name;
  std::function<const void*(WorldStore&, std::optional<Image>&)> allocate;
};
using pelund::test::PrintTo;

class HugePages : public ::testing::TestWithParam<BufferCase> {};

TEST_P(HugePages, AreAskedForOverLargeBuffers) {
#ifndef __linux__
  // Under Wine the files below are the Linux host's, not this program's.
  GTEST_SKIP() << "huge pages are asked for on Linux only";
#endif
  if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled"))
    GTEST_SKIP() << "the system has no transparent huge pages";
  WorldStore store;
  std::optional<Image> image;
  const void* pixels = GetParam().allocate(store, image);
  const std::string flags = MappingFlags(pixels);
  ASSERT_FALSE(flags.empty()) << "no mapping holds the buffer";
  EXPECT_NE((flags + " ").find(" hg "), std::string::npos) << flags;
}

// 32 MiB of float pixels; the middle row, inside the huge pages, not a head before them.
constexpr int WIDE = 2048, TALL = 1024;

INSTANTIATE_TEST_SUITE_P(Buffers, HugePages,
                         ::testing::Values(BufferCase{"Image",
                                                      [](WorldStore&, std::optional<Image>& image) -> const void* {
                                                        image.emplace(Depth::F32, WIDE, TALL);
                                                        return image->rowBytes(TALL / 2).data();
                                                      }},
                                           BufferCase{"World",
                                                      [](WorldStore& store, std::optional<Image>&) -> const void* {
                                                        const PF_EffectWorld* world =
                                                            store.create(Depth::F32, WIDE, TALL, 0, 0,
                                                                         WorldStore::Contents::POISONED);
                                                        return static_cast<const std::byte*>(world->data) +
                                                               std::ptrdiff_t{world->rowbytes} * (TALL / 2);
                                                      }}),
                         pelund::test::CaseName<BufferCase>);

}  // namespace
