// The channel type of an OpenEXR output: half floats unless one of the frame's files holds
// 32-bit floats, whatever the render depth; read back from the file's header by OpenImageIO.
#include <OpenImageIO/imageio.h>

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
        ExrChannelsCase{.name = "ContactSheetWithAFloatIsFloat",
                        .input = HALF_EXR,
                        .original = FLOAT_EXR,
                        .outputOption = "--contact-sheet",
                        .written = TypeDesc::FLOAT}),
    [](const ::testing::TestParamInfo<ExrChannelsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace preview_test
