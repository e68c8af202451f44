// A write that fails part way, in every output format: the failure names the file and the
// system's reason, the earlier file stays as it was and no temporary is left beside it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AtomicWrite.h"
#include "Errors.h"
#include "ImageIo.h"
#include "NamedCases.h"

namespace {

namespace fs = std::filesystem;
using pelund::render::ExrChannels;

struct WriteFault {
  std::string name;
  std::string extension;
  double room;  // the share of the whole file written before the disk is full
  pelund::render::PngDeflation deflation = pelund::render::PngDeflation::BANDS;
};
using pelund::test::PrintTo;

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Grainy, so that every format's file is several kilobytes.
simhost::Image Frame() {
  simhost::Image image(simhost::Depth::U16, 61, 47);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const auto level = [&](int k) { return static_cast<float>((x * 131 + y * 71 + k * 29) % 97) / 96.0f; };
      image.set(x, y, {level(0), level(1), level(2), level(3)});
    }
  return image;
}

class WriteFaults : public ::testing::TestWithParam<WriteFault> {
 protected:
  void SetUp() override {
    std::string name = (fs::path(::testing::TempDir()) / "pelund-write-fault-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    folder_ = name;
  }
  void TearDown() override {
    pelund::SimulateFullDiskAfter(std::nullopt);
    fs::remove_all(folder_);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_)) found.push_back(entry.path().filename().string());
    return found;
  }
  fs::path folder_;
};

TEST_P(WriteFaults, NameTheFileAndTheReasonAndKeepTheEarlierFile) {
  const WriteFault& c = GetParam();
  const simhost::Image image = Frame();
  const fs::path whole = folder_ / ("whole" + c.extension), target = folder_ / ("out" + c.extension);
  pelund::render::WriteImage(whole, image, ExrChannels::HALF, {}, c.deflation);
  const auto size = static_cast<double>(fs::file_size(whole));
  std::ofstream(target, std::ios::binary) << "the earlier render";

  pelund::SimulateFullDiskAfter(static_cast<std::uint64_t>(size * c.room));
  try {
    pelund::render::WriteImage(target, image, ExrChannels::HALF, {}, c.deflation);
    ADD_FAILURE() << "a write into a full disk succeeded";
  } catch (const pelund::render::RenderFailure& failure) {
    EXPECT_EQ(std::string(failure.what()), "'" + target.string() + "': cannot be written: No space left on device");
  }
  EXPECT_EQ(Contents(target), "the earlier render");
  EXPECT_THAT(names(), ::testing::UnorderedElementsAre(whole.filename().string(), target.filename().string()));
}

std::vector<WriteFault> Faults() {
  std::vector<WriteFault> faults;
  for (const auto& [when, room] : {std::pair{"AtTheFirstByte", 0.0}, {"Halfway", 0.5}, {"AtTheLastByte", 0.9999}}) {
    for (const char* extension : {".png", ".bmp", ".jpg", ".tif", ".exr"})
      faults.push_back({std::string(extension + 1) + when, extension, room});
    faults.push_back({std::string("pngOneStream") + when, ".png", room, pelund::render::PngDeflation::ONE_STREAM});
  }
  return faults;
}

INSTANTIATE_TEST_SUITE_P(Formats, WriteFaults, ::testing::ValuesIn(Faults()), pelund::test::CaseName<WriteFault>);

}  // namespace
