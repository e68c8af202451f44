// --linear end to end: the tool's files against composites of the layers' decoded colours,
// worked out in double precision from the published formulas, at 8 and 16 bits.
#include <algorithm>
#include <array>
#include <cmath>

#include "NamedCases.h"
#include "PreviewSupport.h"
#include "SrgbReference.h"

namespace preview_test {
namespace {

using OIIO::TypeDesc;
using pelund::test::Colour;

struct LinearRenderCase {
  std::string name;
  TypeDesc type;
  std::vector<std::string> settings;
  double opacity;
  pelund::test::Reference mode;
  float tolerance;  // the output's step, and at 16 bits the host's 0..32768 range read in
};
using pelund::test::PrintTo;

const pelund::test::Reference IN_FRONT = pelund::test::Separable([](double, double cs) { return cs; });
const pelund::test::Reference MULTIPLY = pelund::test::Separable([](double cb, double cs) { return cb * cs; });

constexpr float STEP_8 = 1.0f / 255, STEP_16 = 2.0f / 32768;

class LinearRender : public ::testing::TestWithParam<LinearRenderCase> {
 protected:
  // How far the render, with or without --linear, lies from the linear-light composite.
  float farthestFromReference(bool linear) const {
    const LinearRenderCase& c = GetParam();
    const Picture input = PatternPicture(24, 16, 1), original = PatternPicture(24, 16, 2);
    WritePicture(folder_ / "input.png", input, 4, c.type);
    WritePicture(folder_ / "original.png", original, 4, c.type);
    std::vector<std::string> arguments{"--input",     (folder_ / "input.png").string(),
                                       "--original",  (folder_ / "original.png").string(),
                                       "-o",          (folder_ / "out.png").string(),
                                       "--placement", "on-top",
                                       "--rgb-only",  "off"};
    arguments.insert(arguments.end(), c.settings.begin(), c.settings.end());
    if (linear) arguments.emplace_back("--linear");
    const ToolRun run = RunTool(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const FileImage out = ReadFile(folder_ / "out.png");
    EXPECT_EQ(out.type, c.type);
    float farthest = 0;
    for (int y = 0; y < input.height; ++y)
      for (int x = 0; x < input.width; ++x) {
        const auto colour = [](simhost::Rgba p) { return Colour{p.r, p.g, p.b, p.a}; };
        // On top: the original is blended over the input.
        const Colour expected =
            pelund::test::InLinearLight(c.mode, colour(original.at(x, y)), colour(input.at(x, y)), c.opacity);
        const std::size_t first = (static_cast<std::size_t>(y) * out.width + x) * 4;
        const std::array<double, 4> wanted{expected.r, expected.g, expected.b, expected.a};
        // Colour under zero alpha is no part of the picture.
        for (std::size_t k = expected.a == 0 ? 3 : 0; k < 4; ++k)
          farthest = std::max(
              farthest, static_cast<float>(std::abs(out.values.at(first + k) - std::clamp(wanted.at(k), 0.0, 1.0))));
      }
    return farthest;
  }

  TempFolder folder_;
};

TEST_P(LinearRender, FilesHoldTheCompositeOfDecodedColours) {
  EXPECT_LE(farthestFromReference(true), GetParam().tolerance);
  // The layers tell linear light from the plain blend by far more than the rounding.
  EXPECT_GT(farthestFromReference(false), 10 * GetParam().tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinearRender,
    ::testing::Values(
        LinearRenderCase{"InFrontHalfOpacity8Bit",
                         TypeDesc::UINT8,
                         {"--mode", "in front", "--opacity", "50"},
                         0.5,
                         IN_FRONT,
                         STEP_8},
        LinearRenderCase{"InFrontHalfOpacity16Bit",
                         TypeDesc::UINT16,
                         {"--mode", "in front", "--opacity", "50"},
                         0.5,
                         IN_FRONT,
                         STEP_16},
        LinearRenderCase{"Multiply8Bit", TypeDesc::UINT8, {"--mode", "multiply"}, 1.0, MULTIPLY, STEP_8},
        LinearRenderCase{
            "Multiply16Bit", TypeDesc::UINT16, {"--mode", "multiply", "--opacity", "80"}, 0.8, MULTIPLY, STEP_16}),
    pelund::test::CaseName<LinearRenderCase>);

}  // namespace
}  // namespace preview_test
