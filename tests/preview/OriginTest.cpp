// Origins through the tool, by every row of OriginCases.h: each layer placed where its file or
// its option says, and the output written at the render's origin where the format keeps one.
#include "NamedCases.h"
#include "OriginCases.h"
#include "PreviewSupport.h"

namespace preview_test {
namespace {

using OIIO::TypeDesc;
using simhost::Depth;

using pelund::test::CaseName;

constexpr float HALF_STEP = 1.0f / 2048;

bool IsExr(const std::string& name) { return name.ends_with(".exr"); }

TypeDesc TypeFor(const std::string& name) { return IsExr(name) ? TypeDesc::FLOAT : TypeDesc::UINT8; }

// Alpha kept away from zero, so that colour survives OpenEXR's premultiplication.
Picture OpaqueEnough(Picture picture) {
  for (simhost::Rgba& p : picture.pixels) p.a = std::max(p.a, 1.0f / 3);
  return picture;
}

class FileOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(FileOrigin, PlacesTheLayersAndTheOutputWhereTheFilesAndOptionsSay) {
  const OriginCase& c = GetParam();
  const bool input = c.layer == Layer::INPUT;
  TempFolder folder;
  const Picture inputPicture = OpaqueEnough(PatternPicture(9, 7, 1));
  const Picture originalPicture = OpaqueEnough(PatternPicture(6, 5, 2));
  // The row's layer in its format at its origin; the other a PNG, which holds none.
  const std::string layerFile = std::string(input ? "in" : "orig") + c.extension;
  const std::string otherFile = input ? "orig.png" : "in.png";
  const std::string outputFile = std::string("out") + c.output;
  WritePicture(folder / layerFile, input ? inputPicture : originalPicture, 4, TypeFor(layerFile), IsExr(layerFile),
               c.fileX, c.fileY);
  WritePicture(folder / otherFile, input ? originalPicture : inputPicture, 4, TypeDesc::UINT8);
  std::vector<std::string> arguments = {"--input",    (folder / (input ? layerFile : otherFile)).string(),
                                        "--original", (folder / (input ? otherFile : layerFile)).string(),
                                        "-o",         (folder / outputFile).string(),
                                        "--depth",    "32"};
  if (c.option != nullptr)
    arguments.insert(arguments.end(), {input ? "--input-origin" : "--original-origin", c.option});
  const ToolRun run = RunTool(arguments);
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const simhost::Image expected =
      DirectRender({.input = HostLayer(inputPicture, Depth::F32, input ? c.usedX : 0, input ? c.usedY : 0),
                    .original = HostLayer(originalPicture, Depth::F32, input ? 0 : c.usedX, input ? 0 : c.usedY),
                    .refWidth = originalPicture.width,
                    .refHeight = originalPicture.height});
  const FileImage written = ReadFile(folder / outputFile);
  EXPECT_EQ(written.originX, expected.originX());
  EXPECT_EQ(written.originY, expected.originY());
  // An OpenEXR output holds half floats unless an input file holds 32-bit ones.
  const float tolerance = IsExr(outputFile) && !IsExr(layerFile) ? HALF_STEP : 1e-5f;
  EXPECT_TRUE(MatchesFile(expected, written, IsExr(outputFile), tolerance));
}

INSTANTIATE_TEST_SUITE_P(EveryWay, FileOrigin, ::testing::ValuesIn(ORIGIN_CASES), CaseName<OriginCase>);

}  // namespace
}  // namespace preview_test
