// Origins carried by the files: read from an OpenEXR data window or a TIFF position unless
// an option says otherwise, and written into OpenEXR and TIFF outputs.
#include "NamedCases.h"
#include "PreviewSupport.h"

namespace preview_test {
namespace {

using OIIO::TypeDesc;
using simhost::Depth;

struct OriginCase {
  std::string name;
  std::string inputFile, originalFile, outputFile;
  int inputX = 0, inputY = 0, originalX = 0, originalY = 0;  // in the files
  std::vector<std::string> options;
  int usedInputX = 0, usedInputY = 0, usedOriginalX = 0, usedOriginalY = 0;  // what the render must use
};

using pelund::test::PrintTo;

bool IsExr(const std::string& name) { return name.ends_with(".exr"); }

TypeDesc TypeFor(const std::string& name) { return IsExr(name) ? TypeDesc::FLOAT : TypeDesc::UINT8; }

// Alpha kept away from zero, so that colour survives OpenEXR's premultiplication.
Picture OpaqueEnough(Picture picture) {
  for (simhost::Rgba& p : picture.pixels) p.a = std::max(p.a, 1.0f / 3);
  return picture;
}

class FileOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(FileOrigin, PlacesTheLayersAndTheOutputWhereTheFilesSay) {
  const OriginCase& c = GetParam();
  TempFolder folder;
  const Picture input = OpaqueEnough(PatternPicture(9, 7, 1));
  const Picture original = OpaqueEnough(PatternPicture(6, 5, 2));
  WritePicture(folder / c.inputFile, input, 4, TypeFor(c.inputFile), IsExr(c.inputFile), c.inputX, c.inputY);
  WritePicture(folder / c.originalFile, original, 4, TypeFor(c.originalFile), IsExr(c.originalFile), c.originalX,
               c.originalY);
  std::vector<std::string> arguments = {
      "--input", (folder / c.inputFile).string(),  "--original", (folder / c.originalFile).string(),
      "-o",      (folder / c.outputFile).string(), "--depth",    "32"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  const ToolRun run = RunTool(arguments);
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const simhost::Image expected =
      DirectRender({.input = HostLayer(input, Depth::F32, c.usedInputX, c.usedInputY),
                    .original = HostLayer(original, Depth::F32, c.usedOriginalX, c.usedOriginalY),
                    .refWidth = original.width,
                    .refHeight = original.height});
  const FileImage written = ReadFile(folder / c.outputFile);
  EXPECT_EQ(written.originX, expected.originX());
  EXPECT_EQ(written.originY, expected.originY());
  EXPECT_TRUE(MatchesFile(expected, written, IsExr(c.outputFile), 1e-5f));
}

INSTANTIATE_TEST_SUITE_P(RoundTrips, FileOrigin,
                         ::testing::Values(OriginCase{.name = "ExrDataWindowsInAndOut",
                                                      .inputFile = "in.exr",
                                                      .originalFile = "orig.exr",
                                                      .outputFile = "out.exr",
                                                      .inputX = 3,
                                                      .inputY = -2,
                                                      .originalX = -4,
                                                      .originalY = 5,
                                                      .usedInputX = 3,
                                                      .usedInputY = -2,
                                                      .usedOriginalX = -4,
                                                      .usedOriginalY = 5},
                                           OriginCase{.name = "TiffPositionsInAndOut",
                                                      .inputFile = "in.tif",
                                                      .originalFile = "orig.tif",
                                                      .outputFile = "out.tif",
                                                      .inputX = 2,
                                                      .inputY = 4,
                                                      .originalX = 6,
                                                      .originalY = 1,
                                                      .usedInputX = 2,
                                                      .usedInputY = 4,
                                                      .usedOriginalX = 6,
                                                      .usedOriginalY = 1},
                                           OriginCase{.name = "OptionsOverTheFiles",
                                                      .inputFile = "in.exr",
                                                      .originalFile = "orig.tif",
                                                      .outputFile = "out.exr",
                                                      .inputX = 3,
                                                      .inputY = -2,
                                                      .originalX = 6,
                                                      .originalY = 1,
                                                      .options = {"--input-origin", "-1+2", "--original-origin", "0,0"},
                                                      .usedInputX = -1,
                                                      .usedInputY = 2}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace preview_test
