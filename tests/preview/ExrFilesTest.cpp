// Plain OpenEXR files, which the tool reads and writes with OpenEXR itself, against the image
// library (OpenImageIO), which handled them before and still handles every other OpenEXR
// file: the same images from the same files, the same files from the same images.
#include <Imath/half.h>
#include <OpenEXR/ImfThreading.h>
#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "AtomicWrite.h"
#include "Errors.h"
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

// The tool's channels, each the stored channel it takes or NONE (colour 0, alpha 1).
constexpr int NONE = -1;
struct Takes {
  int r = NONE, g = NONE, b = NONE, a = NONE;
};

struct StoredExr {
  std::string name;
  std::vector<std::string> channels;
  std::vector<TypeDesc> types;  // one per channel
  Takes takes;
  std::string layer;    // asked for
  std::string refusal;  // in the message when the file is refused; empty when it is read
  int x = 0, y = 0;     // the data window's origin
  bool tiled = false;
  bool libraryAgrees = false;  // the image library, taking channels by position, reads it alike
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

  // As the file holds it: a half channel rounds the value to half.
  float stored(int x, int y, int channel) const {
    const std::vector<TypeDesc>& types = GetParam().types;
    const TypeDesc type = types.size() > 1 ? types.at(channel) : types.front();
    const float value = Value(x, y, channel);
    return type == TypeDesc::HALF ? static_cast<float>(Imath::half(value)) : value;
  }

  // Straight colour: the file's premultiplied colour divided by its alpha where that is above 0,
  // transparent black where it is below.
  simhost::Rgba expected(int x, int y) const {
    const Takes& t = GetParam().takes;
    const auto take = [&](int channel, float fill) { return channel == NONE ? fill : stored(x, y, channel); };
    simhost::Rgba p{take(t.r, 0), take(t.g, 0), take(t.b, 0), take(t.a, 1)};
    if (t.a != NONE && p.a > 0) p = {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
    if (t.a != NONE && p.a < 0) p = {0, 0, 0, 0};
    return p;
  }
};

bool Same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

TEST_P(ReadExr, TakesChannelsByName) {
  const StoredExr& c = GetParam();
  write();
  if (!c.refusal.empty()) {
    const std::vector<std::function<void()>> reads = {
        [&] { pelund::render::ReadImage(file(), "--input", c.layer); },
        [&] { pelund::render::CheckReadableImage(file(), "--input", c.layer); }};
    for (const auto& read : reads) {
      try {
        read();
        ADD_FAILURE() << "read without complaint";
      } catch (const pelund::render::BadInput& refused) {
        EXPECT_NE(std::string(refused.what()).find(c.refusal), std::string::npos) << refused.what();
        EXPECT_NE(std::string(refused.what()).find(file().string()), std::string::npos) << refused.what();
      }
    }
    return;
  }
  const simhost::Image image = pelund::render::ReadImage(file(), "--input", c.layer);
  ASSERT_EQ(image.width(), 7);
  ASSERT_EQ(image.height(), 5);
  EXPECT_EQ(image.originX(), c.x);
  EXPECT_EQ(image.originY(), c.y);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const simhost::Rgba got = image.get(x, y), want = expected(x, y);
      EXPECT_TRUE(Same(got.r, want.r) && Same(got.g, want.g) && Same(got.b, want.b) && Same(got.a, want.a))
          << "at " << x << "," << y << ": " << got.r << " " << got.g << " " << got.b << " " << got.a << " for "
          << want.r << " " << want.g << " " << want.b << " " << want.a;
    }
  const pelund::render::ImageHeader header = pelund::render::CheckReadableImage(file(), "--input", c.layer);
  EXPECT_EQ(header.width, 7);
  EXPECT_EQ(header.height, 5);
  EXPECT_EQ(header.origin.x, c.x);
  EXPECT_EQ(header.origin.y, c.y);
  EXPECT_EQ(header.depth, simhost::Depth::F32);
}

class ReadExrAsTheLibrary : public ReadExr {};

// Where the image library takes the same channels, the tool reads what it reads.
TEST_P(ReadExrAsTheLibrary, GivesTheSameImage) {
  write();
  EXPECT_TRUE(pelund::render::ReadImage(file(), "--input") == pelund::render::OpenImageIo().read(file(), "--input"));
}

const std::vector<std::string> RGBA{"R", "G", "B", "A"};
const std::vector<std::string> RGB{"R", "G", "B"};
constexpr Takes TAKES_RGBA{0, 1, 2, 3};
constexpr Takes TAKES_RGB{0, 1, 2};

const std::vector<StoredExr> CHANNEL_SETS = {
    StoredExr{
        .name = "HalfRgba", .channels = RGBA, .types = {TypeDesc::HALF}, .takes = TAKES_RGBA, .libraryAgrees = true},
    StoredExr{
        .name = "FloatRgba", .channels = RGBA, .types = {TypeDesc::FLOAT}, .takes = TAKES_RGBA, .libraryAgrees = true},
    StoredExr{.name = "HalfRgb", .channels = RGB, .types = {TypeDesc::HALF}, .takes = TAKES_RGB, .libraryAgrees = true},
    StoredExr{.name = "HalfColourFloatAlpha",
              .channels = RGBA,
              .types = {TypeDesc::HALF, TypeDesc::HALF, TypeDesc::HALF, TypeDesc::FLOAT},
              .takes = TAKES_RGBA,
              .libraryAgrees = true},
    StoredExr{.name = "NegativeOrigin",
              .channels = RGBA,
              .types = {TypeDesc::HALF},
              .takes = TAKES_RGBA,
              .x = -9,
              .y = -4,
              .libraryAgrees = true},
    StoredExr{.name = "PositiveOrigin",
              .channels = RGB,
              .types = {TypeDesc::FLOAT},
              .takes = TAKES_RGB,
              .x = 30,
              .y = 2,
              .libraryAgrees = true},
    StoredExr{.name = "Tiled",
              .channels = RGBA,
              .types = {TypeDesc::HALF},
              .takes = TAKES_RGBA,
              .tiled = true,
              .libraryAgrees = true},
    StoredExr{.name = "Grey", .channels = {"Y"}, .types = {TypeDesc::HALF}, .takes = {0, 0, 0}, .libraryAgrees = true},
    StoredExr{.name = "GreyAlpha",
              .channels = {"Y", "A"},
              .types = {TypeDesc::HALF},
              .takes = {0, 0, 0, 1},
              .libraryAgrees = true},
    StoredExr{.name = "RgbAndDepthIsNoAlpha",
              .channels = {"R", "G", "B", "Z"},
              .types = {TypeDesc::FLOAT},
              .takes = TAKES_RGB},
    StoredExr{.name = "RgbAndNamedDepthIsNoAlpha",
              .channels = {"R", "G", "B", "depth"},
              .types = {TypeDesc::HALF},
              .takes = TAKES_RGB},
    StoredExr{.name = "RgbaAndDepth",
              .channels = {"R", "G", "B", "A", "Z"},
              .types = {TypeDesc::FLOAT},
              .takes = TAKES_RGBA,
              .libraryAgrees = true},
    StoredExr{.name = "RedBlueAlphaLeavesGreenEmpty",
              .channels = {"R", "B", "A"},
              .types = {TypeDesc::HALF},
              .takes = {0, NONE, 1, 2}},
    StoredExr{
        .name = "RedGreenAlpha", .channels = {"R", "G", "A"}, .types = {TypeDesc::HALF}, .takes = {0, 1, NONE, 2}},
    StoredExr{.name = "RedGreenIsNoAlpha", .channels = {"R", "G"}, .types = {TypeDesc::HALF}, .takes = {0, 1, NONE}},
    StoredExr{.name = "AlphaFirstInTheFile",
              .channels = {"A", "B", "G", "R"},
              .types = {TypeDesc::HALF},
              .takes = {3, 2, 1, 0}},
    StoredExr{.name = "LayersLeftOutWithoutTheOption",
              .channels = {"R", "G", "B", "diffuse.R", "diffuse.G", "diffuse.B", "diffuse.A"},
              .types = {TypeDesc::HALF},
              .takes = TAKES_RGB},
    StoredExr{.name = "LayerAskedFor",
              .channels = {"R", "G", "B", "diffuse.R", "diffuse.G", "diffuse.B", "diffuse.A"},
              .types = {TypeDesc::HALF},
              .takes = {3, 4, 5, 6},
              .layer = "diffuse"},
    StoredExr{.name = "GreyLayerAskedFor",
              .channels = {"R", "G", "B", "mask.Y"},
              .types = {TypeDesc::FLOAT},
              .takes = {3, 3, 3},
              .layer = "mask"},
    StoredExr{.name = "LuminanceChromaRefused",
              .channels = {"Y", "RY", "BY"},
              .types = {TypeDesc::HALF},
              .refusal = "luminance-chroma images (channels Y, RY, BY) are not supported"},
    StoredExr{.name = "DepthAloneRefusedNamingIt",
              .channels = {"Z"},
              .types = {TypeDesc::FLOAT},
              .refusal = "no colour channel (R, G, B or Y) among its channels: Z"},
    StoredExr{.name = "OnlyALayerRefusedNamingTheOption",
              .channels = {"diffuse.R", "diffuse.G", "diffuse.B"},
              .types = {TypeDesc::HALF},
              .refusal = "give --input-layer for one of its layers: diffuse"},
    StoredExr{.name = "LayerMissingRefusedNamingTheOthers",
              .channels = {"R", "G", "B", "diffuse.R", "specular.G"},
              .types = {TypeDesc::HALF},
              .layer = "beauty",
              .refusal = "no layer 'beauty' (its layers: diffuse, specular)"},
    StoredExr{.name = "IntegerColourRefused",
              .channels = RGBA,
              .types = {TypeDesc::UINT},
              .refusal = "channel 'R' holds integers"},
    StoredExr{.name = "IntegerIdsLeftOut",
              .channels = {"R", "G", "B", "id"},
              .types = {TypeDesc::HALF, TypeDesc::HALF, TypeDesc::HALF, TypeDesc::UINT},
              .takes = TAKES_RGB}};

INSTANTIATE_TEST_SUITE_P(ChannelSets, ReadExr, ::testing::ValuesIn(CHANNEL_SETS), pelund::test::CaseName<StoredExr>);

std::vector<StoredExr> LibraryAgrees() {
  std::vector<StoredExr> agreeing;
  std::copy_if(CHANNEL_SETS.begin(), CHANNEL_SETS.end(), std::back_inserter(agreeing),
               [](const StoredExr& c) { return c.libraryAgrees; });
  return agreeing;
}

INSTANTIATE_TEST_SUITE_P(ChannelSets, ReadExrAsTheLibrary, ::testing::ValuesIn(LibraryAgrees()),
                         pelund::test::CaseName<StoredExr>);

// A multi-part file, as renderers write one part a layer: the layer asked for is the part of
// its name or the part whose channels carry it.
struct PartCase {
  std::string name, layer;
  int part = 0;         // whose colour is read
  std::string refusal;  // in the message when refused; empty when read
};

class MultiPartExr : public ::testing::TestWithParam<PartCase> {};

TEST_P(MultiPartExr, ReadsThePartOfTheLayer) {
  const PartCase& c = GetParam();
  const fs::path file =
      fs::path(::testing::TempDir()) / ("pelund-parts-" + c.name + "-" + std::to_string(getpid()) + ".exr");
  struct Part {
    std::string name;
    std::vector<std::string> channels;
  };
  const std::vector<Part> parts = {{"beauty", {"R", "G", "B", "A"}},
                                   {"diffuse", {"R", "G", "B"}},
                                   {"extra", {"gloss.R", "gloss.G", "gloss.B", "Z"}}};
  std::vector<OIIO::ImageSpec> headers;
  for (const Part& part : parts) {
    OIIO::ImageSpec& header = headers.emplace_back(3, 2, static_cast<int>(part.channels.size()), TypeDesc::FLOAT);
    header.channelnames = part.channels;
    header.attribute("oiio:subimagename", part.name);
  }
  const auto output = OIIO::ImageOutput::create(file.string());
  ASSERT_TRUE(output && output->open(file.string(), static_cast<int>(headers.size()), headers.data()))
      << OIIO::geterror();
  for (std::size_t p = 0; p < parts.size(); ++p) {
    if (p > 0) {
      ASSERT_TRUE(output->open(file.string(), headers[p], OIIO::ImageOutput::AppendSubimage));
    }
    // Red tells the parts apart; every other channel holds 1.
    std::vector<float> values(static_cast<std::size_t>(3 * 2) * parts[p].channels.size(), 1.0f);
    for (std::size_t i = 0; i < values.size(); i += parts[p].channels.size())
      values[i] = 0.25f * static_cast<float>(p + 1);
    ASSERT_TRUE(output->write_image(TypeDesc::FLOAT, values.data())) << output->geterror();
  }
  ASSERT_TRUE(output->close());
  try {
    const simhost::Image image = pelund::render::ReadImage(file, "--original", c.layer);
    fs::remove(file);
    EXPECT_TRUE(c.refusal.empty()) << "read without complaint";
    EXPECT_EQ(image.get(2, 1).r, 0.25f * static_cast<float>(c.part + 1));
    EXPECT_EQ(image.get(2, 1).a, 1.0f);
  } catch (const pelund::render::BadInput& refused) {
    fs::remove(file);
    EXPECT_FALSE(c.refusal.empty()) << refused.what();
    EXPECT_NE(std::string(refused.what()).find(c.refusal), std::string::npos) << refused.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Layers, MultiPartExr,
                         ::testing::Values(PartCase{"WithoutALayerTheFirstPart", "", 0},
                                           PartCase{"LayerNamingAPart", "diffuse", 1},
                                           PartCase{"LayerOfChannelsInAPart", "gloss", 2},
                                           PartCase{"LayerNowhere", "shadow", 0,
                                                    "no layer 'shadow' (its layers: beauty, diffuse, extra, gloss)"}),
                         pelund::test::CaseName<PartCase>);

// Alpha below 0 reads as 0: colour held multiplied by it (OpenEXR) as transparent black, not
// with its sign flipped; straight colour (TIFF) as it is.
struct NegativeAlphaCase {
  std::string name, extension;
  simhost::Rgba stored, read;
};

class NegativeAlpha : public ::testing::TestWithParam<NegativeAlphaCase> {};

TEST_P(NegativeAlpha, ReadsAsNoCoverage) {
  const NegativeAlphaCase& c = GetParam();
  const fs::path file =
      fs::path(::testing::TempDir()) / ("pelund-alpha-" + c.name + "-" + std::to_string(getpid()) + c.extension);
  OIIO::ImageSpec header(2, 1, 4, TypeDesc::FLOAT);
  header.attribute("oiio:UnassociatedAlpha", 1);
  const std::vector<float> values{c.stored.r, c.stored.g, c.stored.b, c.stored.a, 0.25f, 0.5f, 0.75f, 0.5f};
  const auto output = OIIO::ImageOutput::create(file.string());
  ASSERT_TRUE(output && output->open(file.string(), header) && output->write_image(TypeDesc::FLOAT, values.data()) &&
              output->close());
  const simhost::Image image = pelund::render::ReadImage(file, "--input");
  fs::remove(file);
  const simhost::Rgba got = image.get(0, 0);
  EXPECT_TRUE(got.r == c.read.r && got.g == c.read.g && got.b == c.read.b && got.a == c.read.a)
      << got.r << " " << got.g << " " << got.b << " " << got.a;
}

INSTANTIATE_TEST_SUITE_P(
    Files, NegativeAlpha,
    ::testing::Values(NegativeAlphaCase{"Exr", ".exr", {0.5f, -0.25f, 2, -1}, {0, 0, 0, 0}},
                      NegativeAlphaCase{"ExrBarelyBelowZero", ".exr", {0.5f, 0.5f, 0.5f, -1e-6f}, {0, 0, 0, 0}},
                      NegativeAlphaCase{"FloatTiff", ".tif", {0.5f, -0.25f, 2, -1}, {0.5f, -0.25f, 2, 0}}),
    pelund::test::CaseName<NegativeAlphaCase>);

struct WrittenExr {
  std::string name;
  pelund::render::ExrOutput exr;
  int x = 0, y = 0;
  int height = 4;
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
  simhost::Image image(simhost::Depth::F32, 9, c.height, c.x, c.y);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.set(x, y, {Value(x, y, 0), Value(x, y, 1), Value(x, y, 2), Value(x, y, 3)});
  pelund::render::WriteImage(file("tool"), image, c.exr);
  pelund::AtomicFile libraryFile(file("library"));
  pelund::render::OpenImageIo().write(file("library"), libraryFile, image, c.exr);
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
  const pelund::render::Rectangle display =
      c.exr.displayWindow.value_or(pelund::render::Rectangle{0, 0, image.width(), image.height()});
  EXPECT_EQ(std::vector<int>({ours.header.full_x, ours.header.full_y, ours.header.full_width, ours.header.full_height}),
            std::vector<int>({display.x, display.y, display.width, display.height}));
  EXPECT_EQ(ours.header.get_string_attribute("compression"), library.header.get_string_attribute("compression"));
  EXPECT_TRUE(ours.stored == library.stored) << "the pixels differ";
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, WriteExr,
    ::testing::Values(WrittenExr{"Half", ExrChannels::HALF}, WrittenExr{"Float", ExrChannels::FLOAT},
                      WrittenExr{"HalfAtNegativeOrigin", ExrChannels::HALF, -12, -3},
                      WrittenExr{"FloatAtPositiveOrigin", ExrChannels::FLOAT, 40, 17},
                      WrittenExr{
                          "HalfInADisplayWindow", {ExrChannels::HALF, pelund::render::Rectangle{-5, 2, 30, 20}}, 3, 4},
                      // Encoded in bands of whole chunks, one a thread: rows past many bands
                      // on any machine, their last band short, from an origin off a chunk's edge.
                      WrittenExr{"HalfTallerThanManyBands", ExrChannels::HALF, 2, -13, 4099},
                      WrittenExr{"FloatTallerThanManyBands", ExrChannels::FLOAT, -7, 5, 4099}),
    [](const ::testing::TestParamInfo<WrittenExr>& info) { return info.param.name; });

// --threads bounds OpenEXR's own pool too. Run in a process of its own, since the pool is sized
// once, by the first file a process reads or writes.
TEST(ExrThreads, AreAtMostTheLimitGivenBeforeTheFirstFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string file =
      (std::filesystem::path(::testing::TempDir()) / ("pelund-exr-threads-" + std::to_string(getpid()) + ".exr"))
          .string();
  EXPECT_EXIT(
      {
        pelund::render::LimitExrThreads(2);
        pelund::render::WriteImage(file, simhost::Image(simhost::Depth::F32, 8, 8), pelund::render::ExrChannels::HALF);
        std::_Exit(Imf::globalThreadCount());
      },
      ::testing::ExitedWithCode(2), "");
  std::filesystem::remove(file);
}

}  // namespace
