// The channel type of an OpenEXR output: half floats unless one of the frame's files holds
// 32-bit floats, whatever the render depth; read back from the file's header by OpenImageIO.
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "NamedCases.h"
#include "PreviewSupport.h"

namespace preview_test {
namespace {

using OIIO::TypeDesc;

struct SourceFile {
  std::string name;
  TypeDesc type;
};

struct ExrChannelsCase {
  std::string name;
  SourceFile input, original;
  std::vector<std::string> arguments;
  std::string outputOption = "-o";
  TypeDesc written;
};

using pelund::test::PrintTo;

class ExrChannels : public ::testing::TestWithParam<ExrChannelsCase> {};

TEST_P(ExrChannels, FollowTheSourceFiles) {
  const ExrChannelsCase& c = GetParam();
  TempFolder folder;
  for (const auto& [source, seed] : {std::pair{&c.input, 1}, {&c.original, 2}})
    WritePicture(folder / source->name, PatternPicture(6, 4, seed), 4, source->type, source->name.ends_with(".exr"));
  std::vector<std::string> arguments = {"--input",      (folder / c.input.name).string(),
                                        "--original",   (folder / c.original.name).string(),
                                        c.outputOption, (folder / "out.exr").string()};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  const ToolRun run = RunTool(arguments);
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const auto written = OIIO::ImageInput::open((folder / "out.exr").string());
  ASSERT_TRUE(written) << OIIO::geterror();
  const OIIO::ImageSpec& header = written->spec();
  EXPECT_EQ(header.format, c.written) << "the file holds " << header.format;
  EXPECT_TRUE(header.channelformats.empty()) << "every channel of one type";
}

const SourceFile HALF_EXR{"half.exr", TypeDesc::HALF};
const SourceFile OTHER_HALF_EXR{"other-half.exr", TypeDesc::HALF};
const SourceFile FLOAT_EXR{"float.exr", TypeDesc::FLOAT};
const SourceFile PNG_16{"deep.png", TypeDesc::UINT16};
const SourceFile PNG_8{"plain.png", TypeDesc::UINT8};
const SourceFile TIFF_FLOAT{"float.tif", TypeDesc::FLOAT};

INSTANTIATE_TEST_SUITE_P(
    Sources, ExrChannels,
    ::testing::Values(
        ExrChannelsCase{
            .name = "HalfAndHalfGiveHalf", .input = HALF_EXR, .original = OTHER_HALF_EXR, .written = TypeDesc::HALF},
        ExrChannelsCase{
            .name = "FloatAndHalfGiveFloat", .input = FLOAT_EXR, .original = HALF_EXR, .written = TypeDesc::FLOAT},
        ExrChannelsCase{
            .name = "HalfAndFloatGiveFloat", .input = HALF_EXR, .original = FLOAT_EXR, .written = TypeDesc::FLOAT},
        ExrChannelsCase{
            .name = "Png16AndHalfGiveHalf", .input = PNG_16, .original = HALF_EXR, .written = TypeDesc::HALF},
        ExrChannelsCase{.name = "EightBitPngsGiveHalf", .input = PNG_8, .original = PNG_8, .written = TypeDesc::HALF},
        ExrChannelsCase{
            .name = "FloatTiffAndPngGiveFloat", .input = PNG_8, .original = TIFF_FLOAT, .written = TypeDesc::FLOAT},
        ExrChannelsCase{.name = "HalfRenderedAtFloatStaysHalf",
                        .input = HALF_EXR,
                        .original = PNG_16,
                        .arguments = {"--depth", "32"},
                        .written = TypeDesc::HALF},
        ExrChannelsCase{.name = "FloatRenderedAtEightBitsStaysFloat",
                        .input = FLOAT_EXR,
                        .original = OTHER_HALF_EXR,
                        .arguments = {"--depth", "8"},
                        .written = TypeDesc::FLOAT},
        ExrChannelsCase{.name = "ContactSheetOfHalvesIsHalf",
                        .input = HALF_EXR,
                        .original = OTHER_HALF_EXR,
                        .outputOption = "--contact-sheet",
                        .written = TypeDesc::HALF},
        ExrChannelsCase{.name = "FloatAskedForFromHalves",
                        .input = HALF_EXR,
                        .original = OTHER_HALF_EXR,
                        .arguments = {"--exr-type", "float"},
                        .written = TypeDesc::FLOAT},
        ExrChannelsCase{.name = "FloatAskedForFromEightBitPngs",
                        .input = PNG_8,
                        .original = PNG_8,
                        .arguments = {"--exr-type", "float"},
                        .written = TypeDesc::FLOAT},
        ExrChannelsCase{.name = "HalfAskedForFromAFloat",
                        .input = FLOAT_EXR,
                        .original = HALF_EXR,
                        .arguments = {"--exr-type", "half"},
                        .written = TypeDesc::HALF},
        ExrChannelsCase{.name = "ContactSheetAskedForAsFloat",
                        .input = HALF_EXR,
                        .original = OTHER_HALF_EXR,
                        .arguments = {"--exr-type", "float"},
                        .outputOption = "--contact-sheet",
                        .written = TypeDesc::FLOAT},
        ExrChannelsCase{.name = "ContactSheetWithAFloatIsFloat",
                        .input = HALF_EXR,
                        .original = FLOAT_EXR,
                        .outputOption = "--contact-sheet",
                        .written = TypeDesc::FLOAT}),
    [](const ::testing::TestParamInfo<ExrChannelsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace preview_test

namespace preview_test {
namespace {

// Layers at the edge of the half range: sums, dodges and divisions of them leave it.
void WriteHalfExtremes(const fs::path& file, int shift) {
  constexpr int WIDTH = 6, HEIGHT = 4;
  const std::array<float, 6> levels{65504.0f, 60000.0f, 0.5f, 32768.0f, 1.0e-4f, 65504.0f};
  std::vector<float> values;
  for (int y = 0; y < HEIGHT; ++y)
    for (int x = 0; x < WIDTH; ++x) {
      const float level = levels.at((x + y + shift) % levels.size());
      const float alpha = (x + 2 * y) % 3 == 0 ? 1.0f : 0.5f;
      values.insert(values.end(), {level * alpha, -level * alpha, level * 0.25f * alpha, alpha});
    }
  OIIO::ImageSpec layout(WIDTH, HEIGHT, 4, TypeDesc::HALF);
  const auto output = OIIO::ImageOutput::create(file.string());
  ASSERT_TRUE(output && output->open(file.string(), layout) && output->write_image(TypeDesc::FLOAT, values.data()) &&
              output->close())
      << OIIO::geterror();
}

struct PlacementCase {
  std::string name, placement;
};

using pelund::test::PrintTo;

class HalfOutput : public ::testing::TestWithParam<PlacementCase> {};

// Every mode of the menu, in the contact sheet's tiles, and one -o frame of a summing mode.
TEST_P(HalfOutput, HoldsNoInfinityInAnyMode) {
  TempFolder folder;
  WriteHalfExtremes(folder / "input.exr", 0);
  WriteHalfExtremes(folder / "original.exr", 1);
  const ToolRun run =
      RunTool({"--input", (folder / "input.exr").string(), "--original", (folder / "original.exr").string(),
               "--placement", GetParam().placement, "--mode", "Add", "--backdrop", "none", "-o",
               (folder / "out.exr").string(), "--contact-sheet", (folder / "sheet.exr").string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* name : {"out.exr", "sheet.exr"}) {
    const FileImage written = ReadFile(folder / name);
    EXPECT_EQ(written.type, TypeDesc::HALF) << name;
    const auto infinite =
        std::count_if(written.values.begin(), written.values.end(), [](float value) { return !std::isfinite(value); });
    EXPECT_EQ(infinite, 0) << name << " holds values that are not finite";
    EXPECT_NE(std::find_if(written.values.begin(), written.values.end(),
                           [](float value) { return std::abs(value) == 65504.0f; }),
              written.values.end())
        << name << " never reaches the largest half";
  }
}

INSTANTIATE_TEST_SUITE_P(Placements, HalfOutput,
                         ::testing::Values(PlacementCase{"OnTop", "on-top"}, PlacementCase{"Behind", "behind"}),
                         pelund::test::CaseName<PlacementCase>);

}  // namespace
}  // namespace preview_test

namespace preview_test {
namespace {

// A frame inside a larger display, as renders of a region or with overscan are: the output
// keeps the display window, as oiiotool does, whatever part of it the data covers.
struct DisplayCase {
  std::string name;
  std::vector<std::string> arguments;
  int dataX, dataY, dataWidth, dataHeight;  // of the output
  int fullX, fullY, fullWidth, fullHeight;  // the display window it keeps
};

class DisplayWindow : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayWindow, IsTheInputsInTheOutput) {
  const DisplayCase& c = GetParam();
  TempFolder folder;
  {
    OIIO::ImageSpec layout(1600, 900, 4, TypeDesc::HALF);
    layout.x = 200;
    layout.y = 100;
    layout.full_x = layout.full_y = 0;
    layout.full_width = 1920;
    layout.full_height = 1080;
    layout.attribute("compression", "zip");
    const std::vector<float> values(static_cast<std::size_t>(1600) * 900 * 4, 0.25f);
    const auto output = OIIO::ImageOutput::create((folder / "region.exr").string());
    ASSERT_TRUE(output && output->open((folder / "region.exr").string(), layout) &&
                output->write_image(TypeDesc::FLOAT, values.data()) && output->close());
  }
  std::vector<std::string> arguments = {"--input", (folder / "region.exr").string(), "--original",
                                        (folder / "region.exr").string()};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  arguments.insert(arguments.end(), {"-o", (folder / "out.exr").string()});
  const ToolRun run = RunTool(arguments);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto written = OIIO::ImageInput::open((folder / "out.exr").string());
  ASSERT_TRUE(written) << OIIO::geterror();
  const OIIO::ImageSpec& header = written->spec();
  EXPECT_EQ(std::vector<int>({header.x, header.y, header.width, header.height}),
            std::vector<int>({c.dataX, c.dataY, c.dataWidth, c.dataHeight}));
  EXPECT_EQ(std::vector<int>({header.full_x, header.full_y, header.full_width, header.full_height}),
            std::vector<int>({c.fullX, c.fullY, c.fullWidth, c.fullHeight}));
}

INSTANTIATE_TEST_SUITE_P(
    Frames, DisplayWindow,
    ::testing::Values(DisplayCase{"RoundTrip", {}, 200, 100, 1600, 900, 0, 0, 1920, 1080},
                      DisplayCase{"OriginGivenKeepsTheDisplay",
                                  {"--original-origin", "200,100", "--input-origin", "200,100"},
                                  200,
                                  100,
                                  1600,
                                  900,
                                  0,
                                  0,
                                  1920,
                                  1080},
                      DisplayCase{
                          "DownsampledAtTheRenderScale", {"--downsample", "2"}, 100, 50, 800, 450, 0, 0, 960, 540}),
    pelund::test::CaseName<DisplayCase>);

}  // namespace
}  // namespace preview_test
