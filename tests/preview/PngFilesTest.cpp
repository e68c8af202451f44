// PNG files, which the tool reads with libspng and its own inflate and writes itself, against
// the image library (OpenImageIO, through libpng), which handled them before: the same images
// from files that ImageMagick wrote, and files that libpng decodes to the values the library's
// files held; and against libspng reading alone: the same images or refusals from files of
// every filter, from other programs, and from files altered chunk by chunk.
#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "AtomicWrite.h"
#include "Errors.h"
#include "ImageIo.h"
#include "ImageLibrary.h"
#include "NamedCases.h"
#include "PngFiles.h"
#include "ThrowsMentioning.h"

namespace {

namespace fs = std::filesystem;
using pelund::render::ExrChannels;
using pelund::render::PngCompression;
using pelund::render::PngFilter;

using pelund::test::PrintTo;

fs::path TempFile(const std::string& name) {
  return fs::path(::testing::TempDir()) / ("pelund-png-" + name + "-" + std::to_string(getpid()) + ".png");
}

std::string Bytes(const fs::path& file) {
  std::ostringstream bytes;
  bytes << std::ifstream(file, std::ios::binary).rdbuf();
  return bytes.str();
}

// The file with a chunk added just after its header, as another program may place one.
void AddChunkAfterHeader(const fs::path& file, const std::string& type, const std::string& data) {
  constexpr std::size_t HEADER_END = 8 + 12 + 13;
  std::string png = Bytes(file), chunk;
  const auto bigEndian = [&](std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>((value >> shift) & 0xff);
  };
  bigEndian(static_cast<std::uint32_t>(data.size()));
  const std::string body = type + data;
  chunk += body;
  bigEndian(static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  png.insert(HEADER_END, chunk);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << png;
}

// What a reader made of a file: "read" and its image, or its refusal's message.
struct Outcome {
  std::string said;
  std::optional<simhost::Image> image;
};

Outcome Read(const std::function<std::optional<simhost::Image>()>& read) {
  try {
    return {"read", read()};
  } catch (const pelund::render::BadInput& refusal) {
    return {refusal.what(), std::nullopt};
  }
}

void ExpectReadAsLibspngReadsIt(const fs::path& file) {
  const Outcome ours = Read([&] { return pelund::render::ReadPng(file, "--input"); });
  const Outcome libspng = Read([&] { return pelund::render::ReadPngThroughLibspng(file, "--input"); });
  EXPECT_EQ(ours.said, libspng.said);
  EXPECT_TRUE(ours.image == libspng.image) << "the pixels differ";
}

struct StoredPng {
  std::string name;
  std::string magick;        // ImageMagick's settings for the file, as a shell reads them
  std::string transparency;  // a tRNS chunk's data to add, or none
};

// Colour, grey and alpha that vary over the whole image.
const std::string PICTURE =
    "-size 37x23 gradient:red-blue '(' -size 23x37 gradient:white-black -rotate 90 ')' -compose multiply -composite";

class ReadPng : public ::testing::TestWithParam<StoredPng> {
 protected:
  fs::path file() const { return TempFile("read-" + GetParam().name); }
  void TearDown() override { fs::remove(file()); }

  void write() const {
    const std::string command = "convert " + PICTURE + " " + GetParam().magick + " '" + file().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    if (!GetParam().transparency.empty()) AddChunkAfterHeader(file(), "tRNS", GetParam().transparency);
  }
};

TEST_P(ReadPng, GivesTheImageLibrarysImageAndHeader) {
  write();
  const simhost::Image ours = pelund::render::ReadImage(file(), "--input");
  const simhost::Image library = pelund::render::OpenImageIo().read(file(), "--input");
  EXPECT_EQ(ours.depth(), library.depth());
  EXPECT_TRUE(ours == library) << "the pixels differ";
  const pelund::render::ImageHeader header = pelund::render::CheckReadableImage(file(), "--input");
  const pelund::render::ImageHeader libraryHeader = pelund::render::OpenImageIo().header(file(), "--input");
  EXPECT_EQ(header.width, libraryHeader.width);
  EXPECT_EQ(header.height, libraryHeader.height);
  EXPECT_EQ(header.channels, libraryHeader.channels);
  EXPECT_EQ(header.bytesPerChannel, libraryHeader.bytesPerChannel);
  EXPECT_EQ(header.depth, libraryHeader.depth);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ReadPng,
    ::testing::Values(
        StoredPng{"Rgba8", "-alpha set -channel A -fx '(i+j)%7/6' +channel -depth 8 -define png:color-type=6"},
        StoredPng{"Rgba16", "-alpha set -channel A -fx i/w +channel -depth 16 -define png:color-type=6"},
        StoredPng{"Rgb8", "-depth 8 -define png:color-type=2"},
        StoredPng{"Rgb16", "-depth 16 -define png:color-type=2"},
        StoredPng{"Grey1", "-colorspace gray -monochrome -define png:color-type=0 -define png:bit-depth=1"},
        StoredPng{"Grey2", "-colorspace gray -define png:color-type=0 -define png:bit-depth=2"},
        StoredPng{"Grey4", "-colorspace gray -define png:color-type=0 -define png:bit-depth=4"},
        StoredPng{"Grey8", "-colorspace gray -depth 8 -define png:color-type=0"},
        StoredPng{"Grey16", "-colorspace gray -depth 16 -define png:color-type=0"},
        StoredPng{"GreyAlpha8",
                  "-colorspace gray -alpha set -channel A -fx i/w +channel -depth 8 "
                  "-define png:color-type=4"},
        StoredPng{"GreyAlpha16",
                  "-colorspace gray -alpha set -channel A -fx i/w +channel -depth 16 "
                  "-define png:color-type=4"},
        StoredPng{"Palette4", "-colors 5 -define png:color-type=3 -define png:bit-depth=4"},
        StoredPng{"PaletteWithAlpha",
                  "-alpha set -channel A -fx 'i%3==0?0:1' +channel -colors 8 -type PaletteAlpha "
                  "-define png:color-type=3"},
        StoredPng{"Interlaced", "-interlace PNG -depth 8 -define png:color-type=6"},
        StoredPng{"InterlacedGrey4",
                  "-interlace PNG -colorspace gray -define png:color-type=0 "
                  "-define png:bit-depth=4"},
        StoredPng{"GreyWithTransparentLevel", "-colorspace gray -depth 8 -define png:color-type=0",
                  std::string("\0\x80", 2)},
        StoredPng{"Grey16WithTransparentLevel", "-colorspace gray -depth 16 -define png:color-type=0",
                  std::string("\x80\x00", 2)},
        StoredPng{"RgbWithTransparentColour", "-depth 8 -define png:color-type=2", std::string("\0\xff\0\0\0\0", 6)}),
    pelund::test::CaseName<StoredPng>);

struct DamagedPng {
  std::string name;
  std::size_t keep;  // bytes kept of the file, or 0 for all
  long flip;         // the byte flipped: from the start, or from the end when negative; 0 none
};

class ReadDamagedPng : public ::testing::TestWithParam<DamagedPng> {
 protected:
  fs::path file() const { return TempFile("damaged-" + GetParam().name); }
  void TearDown() override { fs::remove(file()); }
};

TEST_P(ReadDamagedPng, IsRefusedNamingTheFile) {
  const fs::path whole = TempFile("whole-" + GetParam().name);
  // Nothing after the image data but its end.
  const std::string command = "convert " + PICTURE +
                              " -depth 8 -define png:color-type=6 -define png:exclude-chunks=all '" + whole.string() +
                              "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::string png = Bytes(whole);
  fs::remove(whole);
  if (GetParam().keep > 0) png.resize(GetParam().keep);
  const long flip = GetParam().flip;
  if (flip != 0) png[flip > 0 ? flip : static_cast<long>(png.size()) + flip] ^= 0x5a;
  std::ofstream(file(), std::ios::binary) << png;
  EXPECT_THAT([&] { pelund::render::ReadImage(file(), "--input"); },
              ThrowsMentioning<pelund::render::BadInput>("--input '" + file().string() + "': damaged image"));
}

// The header's data starts at byte 16; IEND is the last 12 bytes, IDAT's CRC the 4 before.
INSTANTIATE_TEST_SUITE_P(Damages, ReadDamagedPng,
                         ::testing::Values(DamagedPng{"CutInRows", 300, 0}, DamagedPng{"CutInHeader", 20, 0},
                                           DamagedPng{"ImageDataCrc", 0, -13}, DamagedPng{"HeaderWidth", 0, 18},
                                           DamagedPng{"CompressedRows", 0, -60}),
                         pelund::test::CaseName<DamagedPng>);

// A few kilobytes of text that would inflate to 64 MiB: refused from the header, before any
// of it is held.
TEST(ReadPngBomb, TextThatInflatesTooFarIsRefusedFromTheHeader) {
  const fs::path file = TempFile("text-bomb");
  const std::string command = "convert " + PICTURE + " -depth 8 -define png:color-type=6 '" + file.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string zeros(std::size_t{64} << 20, '\0');
  std::string deflated(compressBound(zeros.size()), '\0');
  uLongf size = deflated.size();
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(zeros.data()),
                      zeros.size(), Z_BEST_COMPRESSION),
            Z_OK);
  deflated.resize(size);
  AddChunkAfterHeader(file, "zTXt", std::string("Comment\0\0", 9) + deflated);
  EXPECT_THAT([&] { pelund::render::CheckReadableImage(file, "--input"); },
              ThrowsMentioning<pelund::render::BadInput>("--input '" + file.string() + "'", "chunk of more than"));
  fs::remove(file);
}

// Bytes past the file's end, which libspng never reads: the file is not read whole, nor
// counted whole in what its reading holds.
TEST(ReadPngWithBytesPastItsEnd, HoldsNoCopyOfThem) {
  const fs::path file = TempFile("past-end");
  const std::string command = "convert " + PICTURE + " -depth 8 -define png:color-type=6 '" + file.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  constexpr std::size_t PAST_END = std::size_t{64} << 20;
  std::ofstream(file, std::ios::binary | std::ios::app) << std::string(PAST_END, 'x');
  const pelund::render::ImageHeader header = pelund::render::CheckReadableImage(file, "--input");
  EXPECT_LT(header.decoderBytes, static_cast<double>(PAST_END));
  ExpectReadAsLibspngReadsIt(file);
  fs::remove(file);
}

// What libpng decodes, at the file's own type.
struct Decoded {
  OIIO::ImageSpec header;
  std::vector<unsigned char> stored;
};

Decoded Decode(const fs::path& file) {
  const auto input = OIIO::ImageInput::open(file.string());
  if (!input) throw std::runtime_error(OIIO::geterror());
  Decoded decoded{input->spec(), std::vector<unsigned char>(input->spec().image_bytes())};
  if (!input->read_image(0, 0, 0, decoded.header.nchannels, decoded.header.format, decoded.stored.data()))
    throw std::runtime_error(input->geterror());
  return decoded;
}

// Each chunk's name, and whether its CRC holds, in file order; libpng reads no further than
// the image data.
std::vector<std::pair<std::string, bool>> Chunks(const fs::path& file) {
  const std::string png = Bytes(file);
  std::vector<std::pair<std::string, bool>> chunks;
  const auto bigEndian = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(png.at(at + i));
    return value;
  };
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t size = bigEndian(at);
    const auto* body = reinterpret_cast<const Bytef*>(png.data() + at + 4);
    chunks.emplace_back(png.substr(at + 4, 4), crc32(0, body, size + 4) == bigEndian(at + 8 + size));
    at += 12 + size;
  }
  return chunks;
}

struct WrittenPng {
  std::string name;
  simhost::Depth depth;
  int width, height;
  PngCompression compression;
};

class WritePng : public ::testing::TestWithParam<WrittenPng> {
 protected:
  fs::path file(const std::string& writer) const { return TempFile("write-" + GetParam().name + "-" + writer); }
  void TearDown() override {
    fs::remove(file("tool"));
    fs::remove(file("library"));
  }
};

TEST_P(WritePng, DecodesToTheImageLibrarysValues) {
  const WrittenPng& c = GetParam();
  simhost::Image image(c.depth, c.width, c.height);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const auto level = [&](int k) { return static_cast<float>((x * k + y * (k + 3)) % 257) / 251.0f - 0.01f; };
      image.set(x, y, {level(7), level(13), level(29), static_cast<float>((x + 2 * y) % 5) / 4.0f});
    }
  pelund::render::WriteImage(file("tool"), image, ExrChannels::HALF, c.compression);
  pelund::AtomicFile libraryFile(file("library"));
  pelund::render::OpenImageIo().write(file("library"), libraryFile, image, ExrChannels::HALF);
  libraryFile.commit();
  const Decoded ours = Decode(file("tool")), library = Decode(file("library"));
  EXPECT_EQ(ours.header.format, library.header.format);
  EXPECT_EQ(ours.header.nchannels, library.header.nchannels);
  EXPECT_TRUE(ours.stored == library.stored) << "the pixels differ";
  const auto chunks = Chunks(file("tool"));
  ASSERT_GE(chunks.size(), 3U);
  EXPECT_EQ(chunks.front().first, "IHDR");
  EXPECT_EQ(chunks.back().first, "IEND");
  for (const auto& [name, crcHolds] : chunks) EXPECT_TRUE(crcHolds) << name;
  ExpectReadAsLibspngReadsIt(file("tool"));
}

// Frames of several bands join into one stream; 0 stores, 9 searches hardest.
INSTANTIATE_TEST_SUITE_P(Settings, WritePng,
                         ::testing::Values(WrittenPng{"Default8", simhost::Depth::U8, 41, 7, {}},
                                           WrittenPng{"Default16", simhost::Depth::U16, 41, 7, {}},
                                           WrittenPng{"FloatAs16", simhost::Depth::F32, 41, 7, {}},
                                           WrittenPng{"ManyBands8", simhost::Depth::U8, 700, 400, {}},
                                           WrittenPng{
                                               "ManyBandsFloat", simhost::Depth::F32, 300, 500, {1, PngFilter::SUB}},
                                           WrittenPng{"Stored", simhost::Depth::U8, 300, 500, {0, PngFilter::NONE}},
                                           WrittenPng{"Up", simhost::Depth::U16, 64, 9, {3, PngFilter::UP}},
                                           WrittenPng{"Average", simhost::Depth::U8, 64, 9, {9, PngFilter::AVERAGE}},
                                           WrittenPng{"Paeth", simhost::Depth::U16, 64, 9, {5, PngFilter::PAETH}},
                                           WrittenPng{"OnePixel", simhost::Depth::U8, 1, 1, {}}),
                         pelund::test::CaseName<WrittenPng>);

struct FilteredPng {
  std::string name;
  std::string magick;  // ImageMagick's settings for the file vips rewrites
};

// Noise, so that every filter meets every kind of neighbour.
const std::string GRAINY_PICTURE = PICTURE + " -seed 7 -attenuate 2 +noise Uniform";
// Tall enough that rows are unfiltered in several blocks, each after the row above it.
const std::string TALL_GRAINY_PICTURE =
    "-size 29x150 gradient:red-blue '(' -size 150x29 gradient:white-black -rotate 90 ')' -compose multiply "
    "-composite -seed 7 -attenuate 2 +noise Uniform";

class ReadFilteredPng : public ::testing::TestWithParam<FilteredPng> {
 protected:
  fs::path file(const std::string& filter) const { return TempFile("filtered-" + GetParam().name + "-" + filter); }
  void TearDown() override {
    for (const char* filter : {"source", "none", "sub", "up", "avg", "paeth"}) fs::remove(file(filter));
  }
};

TEST_P(ReadFilteredPng, GivesLibspngsImageForEveryFilter) {
  const std::string magick =
      "convert " + TALL_GRAINY_PICTURE + " " + GetParam().magick + " '" + file("source").string() + "'";
  ASSERT_EQ(std::system(magick.c_str()), 0) << magick;
  const simhost::Image source = pelund::render::ReadImage(file("source"), "--input");
  for (const char* filter : {"none", "sub", "up", "avg", "paeth"}) {
    SCOPED_TRACE(filter);
    const std::string vips =
        "vips copy '" + file("source").string() + "' '" + file(filter).string() + "[filter=" + filter + "]'";
    ASSERT_EQ(std::system(vips.c_str()), 0) << vips;
    ExpectReadAsLibspngReadsIt(file(filter));
    EXPECT_TRUE(pelund::render::ReadImage(file(filter), "--input") == source) << "vips changed the pixels";
  }
}

// Pixels of 1, 2, 3, 4, 6 and 8 bytes.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReadFilteredPng,
    ::testing::Values(
        FilteredPng{"Grey8", "-colorspace gray -depth 8 -define png:color-type=0"},
        FilteredPng{"Grey16", "-colorspace gray -depth 16 -define png:color-type=0"},
        FilteredPng{"GreyAlpha8",
                    "-colorspace gray -alpha set -channel A -fx i/w +channel -depth 8 "
                    "-define png:color-type=4"},
        FilteredPng{"GreyAlpha16",
                    "-colorspace gray -alpha set -channel A -fx i/w +channel -depth 16 "
                    "-define png:color-type=4"},
        FilteredPng{"Rgb8", "-depth 8 -define png:color-type=2"},
        FilteredPng{"Rgb16", "-depth 16 -define png:color-type=2"},
        FilteredPng{"Rgba8", "-alpha set -channel A -fx '(i+j)%7/6' +channel -depth 8 -define png:color-type=6"},
        FilteredPng{"Rgba16", "-alpha set -channel A -fx i/w +channel -depth 16 -define png:color-type=6"}),
    pelund::test::CaseName<FilteredPng>);

struct OtherProgramsPng {
  std::string name;
  std::string command;  // {in} an RGBA file of 16 bits, {out} the file to read
};

class ReadOtherProgramsPng : public ::testing::TestWithParam<OtherProgramsPng> {
 protected:
  fs::path file(const std::string& role) const { return TempFile("program-" + GetParam().name + "-" + role); }
  void TearDown() override {
    fs::remove(file("in"));
    fs::remove(file("out"));
  }
};

TEST_P(ReadOtherProgramsPng, GivesLibspngsImage) {
  const std::string magick = "convert " + GRAINY_PICTURE +
                             " -alpha set -channel A -fx i/w +channel -depth 16 -define png:color-type=6 '" +
                             file("in").string() + "'";
  ASSERT_EQ(std::system(magick.c_str()), 0) << magick;
  std::string command = GetParam().command;
  command.replace(command.find("{in}"), 4, "'" + file("in").string() + "'");
  command.replace(command.find("{out}"), 5, "'" + file("out").string() + "'");
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  ExpectReadAsLibspngReadsIt(file("out"));
}

INSTANTIATE_TEST_SUITE_P(Programs, ReadOtherProgramsPng,
                         ::testing::Values(OtherProgramsPng{"Oiiotool8", "oiiotool {in} -d uint8 -o {out}"},
                                           OtherProgramsPng{"Oiiotool16", "oiiotool {in} -d uint16 -o {out}"},
                                           OtherProgramsPng{"OiiotoolRgb", "oiiotool {in} -ch R,G,B -d uint8 -o {out}"},
                                           OtherProgramsPng{"Vips8", "vips cast {in} {out} uchar"},
                                           OtherProgramsPng{"Vips16", "vips copy {in} {out}[compression=9]"},
                                           OtherProgramsPng{"MagickText",
                                                            "convert {in} -set comment 'a note' -depth 8 {out}"}),
                         pelund::test::CaseName<OtherProgramsPng>);

struct Chunk {
  std::string type, data;
  bool damaged = false;  // its CRC does not hold
};

std::vector<Chunk> ChunksOf(const std::string& png) {
  std::vector<Chunk> chunks;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    std::uint32_t size = 0;
    for (std::size_t i = 0; i < 4; ++i) size = size << 8 | static_cast<unsigned char>(png[at + i]);
    chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, size)});
    at += 12 + size;
  }
  return chunks;
}

std::string Assembled(const std::vector<Chunk>& chunks) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  const auto bigEndian = [&](std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((value >> shift) & 0xff);
  };
  for (const Chunk& chunk : chunks) {
    bigEndian(static_cast<std::uint32_t>(chunk.data.size()));
    const std::string body = chunk.type + chunk.data;
    png += body;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    bigEndian(chunk.damaged ? ~crc : crc);
  }
  return png;
}

std::string Inflated(const std::string& stream) {
  z_stream z{};
  inflateInit(&z);
  std::string out(std::size_t{1} << 20, '\0');
  z.next_in =
      reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

std::string Deflated(const std::string& rows) {
  std::string out(compressBound(rows.size()), '\0');
  uLongf size = out.size();
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(rows.data()), rows.size());
  out.resize(size);
  return out;
}

// The file's one IDAT chunk, and where it is.
std::size_t ImageDataAt(const std::vector<Chunk>& chunks) {
  for (std::size_t i = 0; i < chunks.size(); ++i)
    if (chunks[i].type == "IDAT") return i;
  throw std::runtime_error("no image data");
}

struct AlteredPng {
  std::string name;
  std::function<void(std::vector<Chunk>&)> alter;
};

void ChangeRows(std::vector<Chunk>& chunks, const std::function<void(std::string&)>& change) {
  Chunk& data = chunks[ImageDataAt(chunks)];
  std::string rows = Inflated(data.data);
  change(rows);
  data.data = Deflated(rows);
}

void Insert(std::vector<Chunk>& chunks, std::size_t before, const Chunk& chunk) {
  chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(before), chunk);
}

const Chunk TIME{"tIME", std::string("\x07\xe5\x03\x04\x05\x06\x07", 7)};
const Chunk TEXT{"tEXt", std::string("Comment\0a note", 14)};

class ReadAlteredPng : public ::testing::TestWithParam<AlteredPng> {
 protected:
  fs::path file() const { return TempFile("altered-" + GetParam().name); }
  void TearDown() override { fs::remove(file()); }
};

TEST_P(ReadAlteredPng, ReadsOrIsRefusedAsLibspngReadsIt) {
  const fs::path whole = TempFile("unaltered-" + GetParam().name);
  const std::string command = "convert " + GRAINY_PICTURE +
                              " -alpha set -channel A -fx i/w +channel -depth 8 -define png:color-type=6 "
                              "-define png:exclude-chunks=all '" +
                              whole.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<Chunk> chunks = ChunksOf(Bytes(whole));
  fs::remove(whole);
  ASSERT_EQ(chunks.back().type, "IEND");
  GetParam().alter(chunks);
  std::ofstream(file(), std::ios::binary) << Assembled(chunks);
  ExpectReadAsLibspngReadsIt(file());
}

INSTANTIATE_TEST_SUITE_P(
    Alterations, ReadAlteredPng,
    ::testing::Values(
        AlteredPng{"Unaltered", [](std::vector<Chunk>&) {}},
        AlteredPng{"ImageDataInPieces",
                   [](std::vector<Chunk>& c) {
                     const std::size_t at = ImageDataAt(c);
                     const std::string stream = c[at].data;
                     c.erase(c.begin() + static_cast<std::ptrdiff_t>(at));
                     for (std::size_t i = 0; i < stream.size(); i += 97)
                       Insert(c, at + i / 97, {"IDAT", stream.substr(i, 97)});
                   }},
        AlteredPng{"EmptyImageDataChunks",
                   [](std::vector<Chunk>& c) {
                     const std::size_t at = ImageDataAt(c);
                     Insert(c, at + 1, {"IDAT", ""});
                     Insert(c, at, {"IDAT", ""});
                   }},
        AlteredPng{"ImageDataPastTheStream",
                   [](std::vector<Chunk>& c) { Insert(c, ImageDataAt(c) + 1, {"IDAT", "more"}); }},
        AlteredPng{"StreamPastTheRows", [](std::vector<Chunk>& c) { ChangeRows(c, [](std::string& r) { r += "xyz"; }); }},
        AlteredPng{"StreamShortOfTheRows",
                   [](std::vector<Chunk>& c) { ChangeRows(c, [](std::string& r) { r.resize(r.size() - 5); }); }},
        AlteredPng{"UnknownFilter", [](std::vector<Chunk>& c) { ChangeRows(c, [](std::string& r) { r[0] = 5; }); }},
        AlteredPng{"Adler32",
                   [](std::vector<Chunk>& c) {
                     Chunk& data = c[ImageDataAt(c)];
                     data.data.back() = static_cast<char>(data.data.back() ^ 1);
                   }},
        AlteredPng{"DeflateBlocks",
                   [](std::vector<Chunk>& c) {
                     Chunk& data = c[ImageDataAt(c)];
                     data.data[data.data.size() / 2] = static_cast<char>(data.data[data.data.size() / 2] ^ 0x5a);
                   }},
        AlteredPng{"PresetDictionary",
                   [](std::vector<Chunk>& c) {
                     Chunk& data = c[ImageDataAt(c)];
                     data.data[1] = static_cast<char>(0xbb);  // FDICT set, the header's check still holds
                   }},
        AlteredPng{"ImageDataCrc", [](std::vector<Chunk>& c) { c[ImageDataAt(c)].damaged = true; }},
        AlteredPng{"TextBetweenImageData",
                   [](std::vector<Chunk>& c) {
                     const std::size_t at = ImageDataAt(c);
                     const std::string stream = c[at].data;
                     c[at].data = stream.substr(0, stream.size() / 2);
                     Insert(c, at + 1, TEXT);
                     Insert(c, at + 2, {"IDAT", stream.substr(stream.size() / 2)});
                   }},
        AlteredPng{"TextAfterImageData", [](std::vector<Chunk>& c) { Insert(c, c.size() - 1, TEXT); }},
        AlteredPng{"DamagedTextAfterImageData",
                   [](std::vector<Chunk>& c) {
                     Chunk text = TEXT;
                     text.damaged = true;
                     Insert(c, c.size() - 1, text);
                   }},
        AlteredPng{"TextWithoutKeywordAfterImageData",
                   [](std::vector<Chunk>& c) { Insert(c, c.size() - 1, {"tEXt", std::string(90, 'k')}); }},
        AlteredPng{"TimeBeforeAndAfterImageData",
                   [](std::vector<Chunk>& c) {
                     Insert(c, c.size() - 1, TIME);
                     Insert(c, 1, TIME);
                   }},
        AlteredPng{"UnknownCriticalChunkAfterImageData",
                   [](std::vector<Chunk>& c) { Insert(c, c.size() - 1, {"ABCD", "data"}); }},
        AlteredPng{"PaletteAfterImageData",
                   [](std::vector<Chunk>& c) { Insert(c, c.size() - 1, {"PLTE", std::string(6, 'p')}); }},
        AlteredPng{"EndCrc", [](std::vector<Chunk>& c) { c.back().damaged = true; }},
        AlteredPng{"EndWithData", [](std::vector<Chunk>& c) { c.back().data = "x"; }},
        AlteredPng{"NoEnd", [](std::vector<Chunk>& c) { c.pop_back(); }},
        AlteredPng{"ChunksAfterEnd", [](std::vector<Chunk>& c) { c.push_back({"ABCD", "data"}); }}),
    pelund::test::CaseName<AlteredPng>);

}  // namespace
