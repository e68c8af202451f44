// Plain OpenEXR files, which the tool reads and writes with OpenEXR itself, against the image
// library (OpenImageIO), which handled them before and still handles every other OpenEXR
// file: the same images from the same files, the same files from the same images.
#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "AtomicWrite.h"
#include "ExrFiles.h"
#include "ImageIo.h"
#include "ImageLibrary.h"
#include "NamedCases.h"

namespace {

namespace fs = std::filesystem;
using OIIO::TypeDesc;
using pelund::render::ExrChannels;

// Values an OpenEXR file may hold: beyond 0..1, negative, zero and fractional alpha, NaN.
float Value(int x, int y, int channel) {
  if (x == 1 && y == 2) return std::numeric_limits<float>::quiet_NaN();
  const float level = static_cast<float>((x * 37 + y * 91 + channel * 59) % 23) / 7.0f - 0.5f;
  return channel == 3 ? static_cast<float>((x + 2 * y) % 4) / 3.0f : level;
}

struct StoredExr {
  std::string name;
  std::vector<std::string> channels;
  std::vector<TypeDesc> types;  // one per channel
  int x = 0, y = 0;             // the data window's origin
  bool tiled = false;
  bool plain = true;  // read by OpenEXR itself
};

using pelund::test::PrintTo;

class ReadExr : public ::testing::TestWithParam<StoredExr> {
 protected:
  fs::path file() const {
    return fs::path(::testing::TempDir()) /
           ("pelund-read-" + GetParam().name + "-" + std::to_string(getpid()) + ".exr");
  }
  void TearDown() override { fs::remove(file()); }

  void write() const {
    const StoredExr& c = GetParam();
    OIIO::ImageSpec header(7, 5, static_cast<int>(c.channels.size()), c.types.front());
    header.channelnames = c.channels;
    if (c.types.size() > 1) header.channelformats = c.types;
    header.x = c.x;
    header.y = c.y;
    if (c.tiled) header.tile_width = header.tile_height = 16;
    std::vector<float> values;
    for (int y = 0; y < header.height; ++y)
      for (int x = 0; x < header.width; ++x)
        for (int channel = 0; channel < header.nchannels; ++channel) values.push_back(Value(x, y, channel));
    const auto output = OIIO::ImageOutput::create(file().string());
    ASSERT_TRUE(output && output->open(file().string(), header) &&
                output->write_image(TypeDesc::FLOAT, values.data()) && output->close())
        << OIIO::geterror();
  }
};

TEST_P(ReadExr, GivesTheImageLibrarysImageAndHeader) {
  write();
  EXPECT_EQ(pelund::render::PlainExrHeader(file()).has_value(), GetParam().plain);
  EXPECT_TRUE(pelund::render::ReadImage(file(), "--input") == pelund::render::OpenImageIo().read(file(), "--input"));
  const pelund::render::ImageHeader ours = pelund::render::CheckReadableImage(file(), "--input");
  const pelund::render::ImageHeader library = pelund::render::OpenImageIo().header(file(), "--input");
  EXPECT_EQ(ours.width, library.width);
  EXPECT_EQ(ours.height, library.height);
  EXPECT_EQ(ours.channels, library.channels);
  EXPECT_EQ(ours.bytesPerChannel, library.bytesPerChannel);
  EXPECT_EQ(ours.depth, library.depth);
  EXPECT_EQ(ours.origin.x, library.origin.x);
  EXPECT_EQ(ours.origin.y, library.origin.y);
}

const std::vector<std::string> RGBA{"R", "G", "B", "A"};
const std::vector<std::string> RGB{"R", "G", "B"};

INSTANTIATE_TEST_SUITE_P(
    Layouts, ReadExr,
    ::testing::Values(
        StoredExr{.name = "HalfRgba", .channels = RGBA, .types = {TypeDesc::HALF}},
        StoredExr{.name = "FloatRgba", .channels = RGBA, .types = {TypeDesc::FLOAT}},
        StoredExr{.name = "HalfRgb", .channels = RGB, .types = {TypeDesc::HALF}},
        StoredExr{.name = "HalfColourFloatAlpha",
                  .channels = RGBA,
                  .types = {TypeDesc::HALF, TypeDesc::HALF, TypeDesc::HALF, TypeDesc::FLOAT}},
        StoredExr{.name = "NegativeOrigin", .channels = RGBA, .types = {TypeDesc::HALF}, .x = -9, .y = -4},
        StoredExr{.name = "PositiveOrigin", .channels = RGB, .types = {TypeDesc::FLOAT}, .x = 30, .y = 2},
        StoredExr{.name = "Grey", .channels = {"Y"}, .types = {TypeDesc::HALF}, .plain = false},
        StoredExr{.name = "GreyAlpha", .channels = {"Y", "A"}, .types = {TypeDesc::HALF}, .plain = false},
        StoredExr{
            .name = "RgbaAndDepth", .channels = {"R", "G", "B", "A", "Z"}, .types = {TypeDesc::FLOAT}, .plain = false},
        StoredExr{.name = "RedGreenAlpha", .channels = {"R", "G", "A"}, .types = {TypeDesc::HALF}, .plain = false},
        StoredExr{.name = "IntegerChannels", .channels = RGBA, .types = {TypeDesc::UINT}, .plain = false},
        StoredExr{.name = "Tiled", .channels = RGBA, .types = {TypeDesc::HALF}, .tiled = true, .plain = false}),
    [](const ::testing::TestParamInfo<StoredExr>& info) { return info.param.name; });

struct WrittenExr {
  std::string name;
  ExrChannels channels;
  int x = 0, y = 0;
};

struct FileContents {
  OIIO::ImageSpec header;
  std::vector<unsigned char> stored;  // as the file holds them
};

FileContents Contents(const fs::path& file) {
  const auto input = OIIO::ImageInput::open(file.string());
  if (!input) throw std::runtime_error(OIIO::geterror());
  FileContents contents{input->spec(), std::vector<unsigned char>(input->spec().image_bytes())};
  if (!input->read_image(0, 0, 0, contents.header.nchannels, contents.header.format, contents.stored.data()))
    throw std::runtime_error(input->geterror());
  return contents;
}

class WriteExr : public ::testing::TestWithParam<WrittenExr> {
 protected:
  fs::path file(const std::string& writer) const {
    return fs::path(::testing::TempDir()) /
           ("pelund-write-" + GetParam().name + "-" + writer + "-" + std::to_string(getpid()) + ".exr");
  }
  void TearDown() override {
    fs::remove(file("tool"));
    fs::remove(file("library"));
  }
};

TEST_P(WriteExr, WritesWhatTheImageLibraryWrites) {
  const WrittenExr& c = GetParam();
  simhost::Image image(simhost::Depth::F32, 9, 4, c.x, c.y);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.set(x, y, {Value(x, y, 0), Value(x, y, 1), Value(x, y, 2), Value(x, y, 3)});
  pelund::render::WriteImage(file("tool"), image, c.channels);
  pelund::AtomicFile libraryFile(file("library"));
  pelund::render::OpenImageIo().write(file("library"), libraryFile, image, c.channels);
  libraryFile.commit();

  const FileContents ours = Contents(file("tool")), library = Contents(file("library"));
  EXPECT_EQ(ours.header.format, library.header.format);
  EXPECT_EQ(ours.header.channelnames, library.header.channelnames);
  EXPECT_EQ(ours.header.x, library.header.x);
  EXPECT_EQ(ours.header.y, library.header.y);
  EXPECT_EQ(ours.header.full_x, library.header.full_x);
  EXPECT_EQ(ours.header.full_y, library.header.full_y);
  EXPECT_EQ(ours.header.full_width, library.header.full_width);
  EXPECT_EQ(ours.header.full_height, library.header.full_height);
  EXPECT_EQ(ours.header.get_string_attribute("compression"), library.header.get_string_attribute("compression"));
  EXPECT_TRUE(ours.stored == library.stored) << "the pixels differ";
}

INSTANTIATE_TEST_SUITE_P(Outputs, WriteExr,
                         ::testing::Values(WrittenExr{"Half", ExrChannels::HALF},
                                           WrittenExr{"Float", ExrChannels::FLOAT},
                                           WrittenExr{"HalfAtNegativeOrigin", ExrChannels::HALF, -12, -3},
                                           WrittenExr{"FloatAtPositiveOrigin", ExrChannels::FLOAT, 40, 17}),
                         [](const ::testing::TestParamInfo<WrittenExr>& info) { return info.param.name; });

}  // namespace
