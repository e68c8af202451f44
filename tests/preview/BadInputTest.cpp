// Bad input: a one-line message naming the culprit, the exit status scripts rely on, and
// nothing written: the output that was there before is still there, byte for byte.
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfDeepFrameBuffer.h>
#include <OpenEXR/ImfDeepScanLineOutputFile.h>
#include <OpenEXR/ImfPartType.h>
#include <OpenImageIO/imageio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "NamedCases.h"
#include "Options.h"
#include "PreviewSupport.h"
#include "UnderAddressSanitizer.h"

namespace preview_test {
namespace {

struct BadInputCase {
  std::string name;
  std::vector<std::string> arguments;
  std::vector<std::string> mentions;  // each somewhere in the message
  int exitCode = 2;
};

using pelund::test::PrintTo;

// "{dir}" stands for the scratch folder, "{leaf}" for its last name.
std::string Expanded(std::string text, const fs::path& folder) {
  for (const auto& [key, value] : {std::pair{"{dir}", folder.string()}, {"{leaf}", folder.filename().string()}})
    for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, std::string_view(key).size(), value);
  return text;
}

std::vector<std::string> Expanded(const std::vector<std::string>& arguments, const fs::path& folder) {
  std::vector<std::string> expanded;
  expanded.reserve(arguments.size());
  for (const std::string& argument : arguments) expanded.push_back(Expanded(argument, folder));
  return expanded;
}

// Depth samples, a varying number per pixel: no flat image.
void WriteDeepExr(const fs::path& file) {
  Imf::Header header(2, 2);
  header.channels().insert("Z", Imf::Channel(Imf::FLOAT));
  header.setType(Imf::DEEPSCANLINE);
  header.compression() = Imf::ZIPS_COMPRESSION;
  std::array<unsigned, 4> counts{1, 2, 1, 0};
  std::array<float, 4> depths{1, 2, 3, 4};
  std::array<float*, 4> samples{&depths[0], &depths[1], &depths[3], nullptr};
  Imf::DeepFrameBuffer frame;
  frame.insertSampleCountSlice(
      Imf::Slice(Imf::UINT, reinterpret_cast<char*>(counts.data()), sizeof(unsigned), 2 * sizeof(unsigned)));
  frame.insert("Z", Imf::DeepSlice(Imf::FLOAT, reinterpret_cast<char*>(samples.data()), sizeof(float*),
                                   2 * sizeof(float*), sizeof(float)));
  Imf::DeepScanLineOutputFile output(file.c_str(), header);
  output.setFrameBuffer(frame);
  output.writePixels(2);
}

// Depth alone, no colour.
void WriteDepthExr(const fs::path& file) {
  OIIO::ImageSpec layout(4, 3, 1, OIIO::TypeDesc::FLOAT);
  layout.channelnames = {"Z"};
  const std::vector<float> depths(12, 7.0f);
  const auto output = OIIO::ImageOutput::create(file.string());
  ASSERT_TRUE(output && output->open(file.string(), layout) &&
              output->write_image(OIIO::TypeDesc::FLOAT, depths.data()) && output->close());
}

// A small tiled file whose header then claims tiles of side x side pixels, as a damaged one may.
void WriteExrClaimingTiles(const fs::path& file, std::uint32_t side) {
  OIIO::ImageSpec layout(40, 30, 4, OIIO::TypeDesc::HALF);
  layout.tile_width = layout.tile_height = 16;
  const std::vector<float> values(std::size_t{40} * 30 * 4, 0.5f);
  const auto output = OIIO::ImageOutput::create(file.string());
  ASSERT_TRUE(output && output->open(file.string(), layout) &&
              output->write_image(OIIO::TypeDesc::FLOAT, values.data()) && output->close());
  std::string bytes = FileBytes(file);
  const std::string attribute("tiles\0tiledesc\0", 15);
  const std::size_t at = bytes.find(attribute);
  ASSERT_NE(at, std::string::npos);
  for (std::size_t i = 0; i < 2; ++i)  // x and y sizes, little-endian, after the attribute's size
    for (std::size_t b = 0; b < 4; ++b)
      bytes[at + attribute.size() + 4 + 4 * i + b] = static_cast<char>((side >> (8 * b)) & 0xff);
  std::ofstream(file, std::ios::binary) << bytes;
}

class BadInput : public ::testing::TestWithParam<BadInputCase> {
 protected:
  void SetUp() override {
    const Picture picture = PatternPicture(8, 6, 1);
    for (const char* name : {"in.png", "orig.png", "seq.1.png", "seq.3.png"})
      WritePicture(folder_ / name, picture, 4, OIIO::TypeDesc::UINT8);
    std::ofstream(folder_ / "notimage.png") << "plain text, not an image\n";
    const std::string png = FileBytes(folder_ / "in.png");
    std::ofstream(folder_ / "truncated.png", std::ios::binary) << png.substr(0, png.size() / 2);
    std::ofstream(folder_ / "out.png", std::ios::binary) << "the earlier render";
    fs::create_symlink(folder_ / "orig.png", folder_ / "link-to-orig.png");
    fs::create_hard_link(folder_ / "seq.3.png", folder_ / "hard-link-to-seq.3.png");
    WritePicture(folder_ / "float.exr", picture, 4, OIIO::TypeDesc::HALF, true);
    WriteOversizedPng(folder_ / "wide.png", 100000, 8);
    WriteOversizedPng(folder_ / "tall.png", 8, 30001);
    WriteOversizedPng(folder_ / "big.png", 20000, 20000);
    WriteDeepExr(folder_ / "deep.exr");
    WriteExrClaimingTiles(folder_ / "huge-tiles.exr", 8192);
    WriteExrClaimingTiles(folder_ / "wider-tiles.exr", pelund::render::MAX_IMAGE_SIDE + 1);
    WriteDepthExr(folder_ / "depth.exr");
    ASSERT_EQ(mkfifo((folder_ / "pipe.png").c_str(), 0600), 0);
    std::ofstream(folder_ / "a-file");
  }

  TempFolder folder_;
};

TEST_P(BadInput, FailsWithOneLineNamingItAndTouchesNoOutput) {
  const BadInputCase& c = GetParam();
  const std::vector<std::string> before = folder_.fileNames();
  const ToolRun run = RunTool(Expanded(c.arguments, folder_.path()));
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  for (const std::string& text : c.mentions)
    EXPECT_NE(run.err.find(Expanded(text, folder_.path())), std::string::npos) << text << " in " << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_TRUE(run.err.ends_with("\n")) << run.err;
  EXPECT_EQ(FileBytes(folder_ / "out.png"), "the earlier render");
  EXPECT_EQ(folder_.fileNames(), before);
}

std::vector<std::string> Render(std::vector<std::string> extra) {
  std::vector<std::string> arguments = {"--input",        "{dir}/in.png", "--original",
                                        "{dir}/orig.png", "-o",           "{dir}/out.png"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return arguments;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        BadInputCase{"MissingInput",
                     {"--input", "{dir}/missing.png", "--original", "{dir}/orig.png", "-o", "{dir}/out.png"},
                     {"missing.png"}},
        BadInputCase{"MissingOriginal",
                     {"--input", "{dir}/in.png", "--original", "{dir}/gone.png", "-o", "{dir}/out.png"},
                     {"gone.png"}},
        BadInputCase{
            "FolderAsImage", {"--input", "{dir}", "--original", "{dir}/orig.png", "-o", "{dir}/out.png"}, {"folder"}},
        BadInputCase{"TextFileAsImage",
                     {"--input", "{dir}/notimage.png", "--original", "{dir}/orig.png", "-o", "{dir}/out.png"},
                     {"notimage.png"}},
        BadInputCase{"TruncatedImage",
                     {"--input", "{dir}/in.png", "--original", "{dir}/truncated.png", "-o", "{dir}/out.png"},
                     {"truncated.png"}},
        BadInputCase{"UnknownModeSuggestsNearest", Render({"--mode", "Hard Mx"}), {"\"Hard Mix\""}},
        BadInputCase{"ModeMisspeltSuggestsTheMenuText", Render({"--mode", "Exclusoin"}), {"\"Exclution\""}},
        BadInputCase{"DividerItem", Render({"--mode", "10"}), {"divider"}},
        BadInputCase{"ItemBeyondTheMenu", Render({"--mode", "42"}), {"--mode '42'"}},
        BadInputCase{"ItemZero", Render({"--mode", "0"}), {"--mode '0'"}},
        BadInputCase{"OpacityAbove100", Render({"--opacity", "100.5"}), {"--opacity '100.5'"}},
        BadInputCase{"OpacityBelow0", Render({"--opacity", "-0.1"}), {"--opacity '-0.1'"}},
        BadInputCase{"OpacityNotANumber", Render({"--opacity", "half"}), {"--opacity 'half'"}},
        BadInputCase{"FramesReversed", Render({"--frames", "5-2"}), {"--frames '5-2'"}},
        BadInputCase{"FramesMalformed", Render({"--frames", "1-x"}), {"--frames '1-x'"}},
        BadInputCase{"FramesNegative", Render({"--frames", "-3"}), {"--frames '-3'"}},
        BadInputCase{"OriginWithoutComma", Render({"--input-origin", "4"}), {"--input-origin '4'"}},
        BadInputCase{"OriginNotANumber", Render({"--original-origin", "1,y"}), {"--original-origin '1,y'"}},
        BadInputCase{"OriginWithThreeNumbers", Render({"--original-origin", "1,2,3"}), {"--original-origin"}},
        BadInputCase{
            "OriginBeyondCoordinates", Render({"--input-origin", "2147483600,0"}), {"--input-origin '2147483600,0'"}},
        BadInputCase{
            "OriginAtTheLowestInt", Render({"--input-origin", "-2147483648,0"}), {"--input-origin '-2147483648,0'"}},
        BadInputCase{"OriginAtTheLowestIntOnY",
                     Render({"--original-origin", "0,-2147483648"}),
                     {"--original-origin '0,-2147483648'"}},
        BadInputCase{"RgbOnlyNeitherOnNorOff", Render({"--rgb-only", "yes"}), {"--rgb-only 'yes'"}},
        BadInputCase{"ExrTypeUnknown", Render({"--exr-type", "double"}), {"--exr-type 'double'", "half or float"}},
        BadInputCase{"DepthNotOffered", Render({"--depth", "12"}), {"--depth '12'"}},
        BadInputCase{"LinearAtFloatDepth", Render({"--linear", "--depth", "32"}), {"--linear", "--depth 32"}},
        BadInputCase{"LinearWithAFloatFile",
                     {"--input", "{dir}/in.png", "--original", "{dir}/float.exr", "-o", "{dir}/out.png", "--linear"},
                     {"--linear", "--original '{dir}/float.exr'", "linear light already"}},
        BadInputCase{"LinearSamplesAtFloatDepth",
                     {"--samples", "--out-dir", "{dir}/samples", "--linear", "--depth", "32"},
                     {"--linear", "--depth 32"}},
        BadInputCase{"PlacementUnknown", Render({"--placement", "top"}), {"\"On Top\""}},
        BadInputCase{"UnknownOption", Render({"--colour", "red"}), {"--colour"}},
        BadInputCase{"OptionWithoutValue", Render({"--mode"}), {"--mode"}},
        BadInputCase{"OutputFormatUnknown",
                     {"--input", "{dir}/in.png", "--original", "{dir}/orig.png", "-o", "{dir}/out.xyz"},
                     {"out.xyz"}},
        BadInputCase{"OutputFormatWritesNothing",
                     {"--input", "{dir}/in.png", "--original", "{dir}/orig.png", "-o", "{dir}/out.null"},
                     {"-o '{dir}/out.null'", "writes nothing"}},
        BadInputCase{"OutputNameTooLongForItsTemporary",
                     {"--input", "{dir}/in.png", "--original", "{dir}/orig.png", "-o",
                      "{dir}/" + std::string(246, 'n') + ".png"},
                     {"name too long", "temporary"}},
        BadInputCase{"InputIsAPipe",
                     {"--input", "{dir}/pipe.png", "--original", "{dir}/orig.png", "-o", "{dir}/out.png"},
                     {"--input '{dir}/pipe.png'", "not a regular file"}},
        BadInputCase{"OriginalIsDevZero",
                     {"--input", "{dir}/in.png", "--original", "/dev/zero", "-o", "{dir}/out.png"},
                     {"--original '/dev/zero'", "not a regular file"}},
        BadInputCase{"InputIsDevUrandom",
                     {"--input", "/dev/urandom", "--original", "{dir}/orig.png", "-o", "{dir}/out.png"},
                     {"--input '/dev/urandom'", "not a regular file"}},
        BadInputCase{"NameWithANewlineIsShownOnOneLine",
                     {"--input", "{dir}/missing\nfile.png", "--original", "{dir}/orig.png", "-o", "{dir}/out.png"},
                     {"--input '{dir}/missing\\nfile.png': no such file"}},
        BadInputCase{"NameWithAnEscapeIsShownOnOneLine",
                     {"--input", "{dir}/in.png", "--original", "{dir}/orig\x1b[2J\r.png", "-o", "{dir}/out.png"},
                     {"--original '{dir}/orig\\x1b[2J\\x0d.png'"}},
        BadInputCase{"FramesMoreThanTheLimit", Render({"--frames", "1-2147483647y2147483647"}), {"more than"}},
        BadInputCase{"SamplesIntoAFile", {"--samples", "--out-dir", "{dir}/a-file"}, {"--out-dir '{dir}/a-file'"}},
        BadInputCase{"OutputFolderMissing",
                     {"--input", "{dir}/in.png", "--original", "{dir}/orig.png", "-o", "{dir}/nowhere/out.png"},
                     {"nowhere"}},
        BadInputCase{"OutputIsTheInput",
                     {"--input", "{dir}/in.png", "--original", "{dir}/orig.png", "-o", "{dir}/in.png"},
                     {"-o '{dir}/in.png'", "--input '{dir}/in.png'"}},
        BadInputCase{"OutputSpeltDifferentlyIsTheOriginal",
                     {"--input", "{dir}/in.png", "--original", "{dir}/orig.png", "-o", "{dir}/../{leaf}/./orig.png"},
                     {"-o", "--original"}},
        BadInputCase{
            "ContactSheetIsALinkToTheOriginal",
            {"--input", "{dir}/in.png", "--original", "{dir}/orig.png", "--contact-sheet", "{dir}/link-to-orig.png"},
            {"--contact-sheet '{dir}/link-to-orig.png'", "--original '{dir}/orig.png'"}},
        BadInputCase{"SequenceOutputFrameIsAnInputFrame",
                     {"--input", "{dir}/seq.%d.png", "--original", "{dir}/orig.png", "--frames", "1,3", "-o",
                      "{dir}/hard-link-to-seq.%d.png"},
                     {"-o '{dir}/hard-link-to-seq.3.png'", "--input '{dir}/seq.3.png'"}},
        BadInputCase{
            "FramesFoundOnDiskThenRefusedSaysOnlyTheRefusal",
            {"--input", "{dir}/seq.%d.png", "--original", "{dir}/orig.png", "-o", "{dir}/hard-link-to-seq.%d.png"},
            {"-o '{dir}/hard-link-to-seq.3.png'"}},
        BadInputCase{"OutputAndContactSheetTheSameFile",
                     {"--input", "{dir}/in.png", "--original", "{dir}/orig.png", "-o", "{dir}/new.png",
                      "--contact-sheet", "{dir}/new.png"},
                     {"-o", "--contact-sheet", "new.png"}},
        BadInputCase{"ImageWiderThanTheHostsLargestLayer",
                     {"--input", "{dir}/wide.png", "--original", "{dir}/orig.png", "-o", "{dir}/out.png"},
                     {"--input '{dir}/wide.png'", "100000 x 8", "30000"}},
        BadInputCase{"ImageTallerThanTheHostsLargestLayer",
                     {"--input", "{dir}/in.png", "--original", "{dir}/tall.png", "-o", "{dir}/out.png"},
                     {"--original '{dir}/tall.png'", "8 x 30001", "30000"}},
        BadInputCase{
            "FrameNeedsMoreMemoryThanTheLimit",
            {"--input", "{dir}/big.png", "--original", "{dir}/orig.png", "-o", "{dir}/out.png", "--max-memory", "512M"},
            {"--input '{dir}/big.png'", "20000 x 20000", "512 MiB"}},
        BadInputCase{"MemoryLimitMalformed", Render({"--max-memory", "8Q"}), {"--max-memory '8Q'"}},
        BadInputCase{"MemoryLimitZero", Render({"--max-memory", "0"}), {"--max-memory '0'"}},
        BadInputCase{"PngLevelBeyondZlibs", Render({"--png-compression", "10"}), {"--png-compression '10'", "0 to 9"}},
        BadInputCase{"PngFilterUnknown",
                     Render({"--png-compression", "1:diagonal"}),
                     {"--png-compression '1:diagonal'", "paeth"}},
        BadInputCase{"OutputFolderTakesNoFiles",
                     {"--input", "{dir}/in.png", "--original", "{dir}/orig.png", "-o", "{dir}/new.png",
                      "--contact-sheet", "/proc/pelund-sheet.png"},
                     {"--contact-sheet '/proc/pelund-sheet.png'", "/proc"}},
        BadInputCase{"SequenceIntoOneFile", Render({"--frames", "1-2"}), {"-o '{dir}/out.png'"}},
        BadInputCase{"SequenceFrameMissing",
                     {"--input", "{dir}/seq.%d.png", "--original", "{dir}/orig.png", "--frames", "1-3", "-o",
                      "{dir}/out.%d.png"},
                     {"seq.2.png"}},
        BadInputCase{"DeepImage",
                     {"--input", "{dir}/deep.exr", "--original", "{dir}/orig.png", "-o", "{dir}/out.png"},
                     {"--input '{dir}/deep.exr': deep images are not supported"}},
        BadInputCase{"TilesBeyondTheMemoryLimit",
                     {"--input", "{dir}/in.png", "--original", "{dir}/huge-tiles.exr", "-o", "{dir}/out.png",
                      "--max-memory", "100M"},
                     {"--original '{dir}/huge-tiles.exr' (40 x 30 pixels in tiles of 8192 x 8192)", "100 MiB"}},
        BadInputCase{"TilesWiderThanAnyLayer",
                     {"--input", "{dir}/wider-tiles.exr", "--original", "{dir}/orig.png", "-o", "{dir}/out.png"},
                     {"--input '{dir}/wider-tiles.exr': damaged image", "tiles"}},
        BadInputCase{"LayerOfAFileWithoutLayers",
                     {"--input", "{dir}/in.png", "--original", "{dir}/orig.png", "-o", "{dir}/out.png",
                      "--original-layer", "diffuse"},
                     {"--original '{dir}/orig.png'", "--original-layer 'diffuse'", "OpenEXR"}},
        BadInputCase{"LayerMissing",
                     {"--input", "{dir}/depth.exr", "--original", "{dir}/orig.png", "-o", "{dir}/out.png",
                      "--input-layer", "diffuse"},
                     {"--input '{dir}/depth.exr': no layer 'diffuse'"}},
        BadInputCase{"NoColourChannel",
                     {"--input", "{dir}/in.png", "--original", "{dir}/depth.exr", "-o", "{dir}/out.png"},
                     {"--original '{dir}/depth.exr'", "among its channels: Z"}},
        BadInputCase{"PluginMissing", Render({"--plugin", "{dir}/none.so"}), {"none.so"}},
        BadInputCase{"PluginNotLoadable", Render({"--plugin", "{dir}/notimage.png"}), {"notimage.png"}, 1}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace preview_test

namespace preview_test {
namespace {

TEST(AllocationFailure, NamesTheStepAndTheFileInsteadOfBadAlloc) {
  if (pelund::test::UNDER_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the sanitizer reserves more address space than the cap allows";
  TempFolder folder;
  // Its image alone is larger than the cap.
  WriteOversizedPng(folder / "big.png", 20000, 20000);
  WritePicture(folder / "orig.png", PatternPicture(8, 6, 1), 4, OIIO::TypeDesc::UINT8);
  // Past the memory check, so that the allocation itself fails under the cap.
  const ToolRun run =
      RunToolWithMemoryCap({"--input", (folder / "big.png").string(), "--original", (folder / "orig.png").string(),
                            "-o", (folder / "out.png").string(), "--max-memory", "1T"},
                           std::size_t{1} << 30);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "pelund-render: out of memory while reading --input '" + (folder / "big.png").string() + "'\n");
  EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"big.png", "orig.png"}));
}

}  // namespace
}  // namespace preview_test

namespace preview_test {
namespace {

// The output covers what the plug-in negotiates, not the span of both layers at their origins.
TEST(MemoryLimit, CountsTheExtentThePluginNegotiates) {
  TempFolder folder;
  WritePicture(folder / "in.png", PatternPicture(64, 48, 1), 4, OIIO::TypeDesc::UINT8);
  WritePicture(folder / "orig.png", PatternPicture(64, 48, 2), 4, OIIO::TypeDesc::UINT8);
  const ToolRun run =
      RunTool({"--input", (folder / "in.png").string(), "--original", (folder / "orig.png").string(), "--input-origin",
               "-1000000,-1000000", "-o", (folder / "out.png").string(), "--max-memory", "64M"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const auto output = OIIO::ImageInput::open((folder / "out.png").string());
  ASSERT_TRUE(output) << OIIO::geterror();
  EXPECT_EQ(output->spec().width, 64);
  EXPECT_EQ(output->spec().height, 48);
}

TEST(MemoryLimit, DefaultsToHalfThePhysicalMemory) {
  const auto physical = static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGE_SIZE));
  // A frame of two 30000 x 30000 layers needs far more than 100 GiB.
  if (physical / 2 > 100.0 * (1 << 30)) GTEST_SKIP() << "a machine this large would take the frame";
  TempFolder folder;
  WriteOversizedPng(folder / "big.png", 30000, 30000);
  const ToolRun run = RunTool({"--input", (folder / "big.png").string(), "--original", (folder / "big.png").string(),
                               "-o", (folder / "out.png").string()});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("--input '" + (folder / "big.png").string() + "' (30000 x 30000 pixels)"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("(half the physical memory; --max-memory)"), std::string::npos) << run.err;
  EXPECT_EQ(folder.fileNames(), std::vector<std::string>{"big.png"});
}

}  // namespace
}  // namespace preview_test

namespace preview_test {
namespace {

// A file of every format the tool reads, cut short: the reader must say the image is
// damaged, not fill the missing rows in.
struct StoredFormat {
  std::string name, extension;
  OIIO::TypeDesc type;
  std::string compression;  // empty for the format's default
  int tileSide = 0;         // 0 for scanlines or strips
};

struct CutFile {
  std::string name;
  StoredFormat format;
  int percentKept = 0;
};

using pelund::test::PrintTo;

// Noise, which no format compresses away, large enough that the last hundredth of each file
// holds pixels, not only what follows them (a Targa file's extension area and footer).
void WriteStored(const fs::path& file, const StoredFormat& format) {
  constexpr int WIDTH = 160, HEIGHT = 120;
  std::vector<float> values(static_cast<std::size_t>(WIDTH) * HEIGHT * 3);
  std::uint32_t state = 12345;
  for (float& value : values) {
    state = state * 1664525u + 1013904223u;
    value = static_cast<float>(state >> 24) / 255.0f;
  }
  OIIO::ImageSpec layout(WIDTH, HEIGHT, 3, format.type);
  if (!format.compression.empty()) layout.attribute("compression", format.compression);
  layout.tile_width = layout.tile_height = format.tileSide;
  const auto output = OIIO::ImageOutput::create(file.string());
  ASSERT_TRUE(output && output->open(file.string(), layout) &&
              output->write_image(OIIO::TypeDesc::FLOAT, values.data()) && output->close())
      << OIIO::geterror();
}

class CutInput : public ::testing::TestWithParam<CutFile> {};

TEST_P(CutInput, IsRefusedAsDamagedNamingTheFile) {
  const CutFile& c = GetParam();
  TempFolder folder;
  const fs::path whole = folder / ("whole" + c.format.extension), cut = folder / ("cut" + c.format.extension);
  WriteStored(whole, c.format);
  const std::string bytes = FileBytes(whole);
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * c.percentKept / 100);
  fs::remove(whole);
  WritePicture(folder / "orig.png", PatternPicture(8, 6, 1), 4, OIIO::TypeDesc::UINT8);
  const ToolRun run = RunTool(
      {"--input", cut.string(), "--original", (folder / "orig.png").string(), "-o", (folder / "out.png").string()});
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_TRUE(run.err.starts_with("pelund-render: --input '" + cut.string() + "': ")) << run.err;
  EXPECT_NE(run.err.find("damaged"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"cut" + c.format.extension, "orig.png"}));
}

std::vector<CutFile> CutFiles() {
  const std::vector<StoredFormat> formats = {
      {"Png", ".png", OIIO::TypeDesc::UINT8},
      {"Png16", ".png", OIIO::TypeDesc::UINT16},
      {"Jpeg", ".jpg", OIIO::TypeDesc::UINT8},
      {"UncompressedTiff", ".tif", OIIO::TypeDesc::UINT8, "none"},
      {"ZipTiff", ".tif", OIIO::TypeDesc::UINT16, "zip"},
      {"FloatTiff", ".tif", OIIO::TypeDesc::FLOAT, "none"},
      {"Exr", ".exr", OIIO::TypeDesc::HALF, "zip"},
      {"UncompressedExr", ".exr", OIIO::TypeDesc::FLOAT, "none"},
      {"TiledExr", ".exr", OIIO::TypeDesc::HALF, "piz", 32},
      {"Bmp", ".bmp", OIIO::TypeDesc::UINT8},
      {"Targa", ".tga", OIIO::TypeDesc::UINT8},
      {"RadianceHdr", ".hdr", OIIO::TypeDesc::FLOAT},
      {"Dpx", ".dpx", OIIO::TypeDesc::UINT16},
      {"Pnm", ".pnm", OIIO::TypeDesc::UINT8},
      {"Sgi", ".sgi", OIIO::TypeDesc::UINT8},
  };
  std::vector<CutFile> cuts;
  for (const StoredFormat& format : formats)
    for (int percent : {10, 50, 90, 99})
      cuts.push_back({format.name + "KeptTo" + std::to_string(percent) + "Percent", format, percent});
  return cuts;
}

INSTANTIATE_TEST_SUITE_P(Formats, CutInput, ::testing::ValuesIn(CutFiles()), pelund::test::CaseName<CutFile>);

}  // namespace
}  // namespace preview_test
