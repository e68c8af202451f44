// One frame rendered by the tool against the same frame rendered by the frame driver directly.
#include "NamedCases.h"
#include "PreviewSupport.h"

namespace preview_test {
namespace {

using OIIO::TypeDesc;
using simhost::Depth;

// An OpenEXR output of 8-bit files holds half floats, one step of which is 1/2048 below 1.
constexpr float HALF_STEP = 1.0f / 2048;

struct LayerFile {
  std::string name;
  int width = 24, height = 16;
  int channels = 4;
  TypeDesc type = TypeDesc::UINT8;
  int seed = 1;
  int blockSize = 1;  // each pattern pixel drawn as a block, so that downsampling is exact
};

struct SingleFrameCase {
  std::string name;
  LayerFile input, original;
  std::vector<std::string> arguments;
  std::string output;
  DirectFrame settings;  // layers filled in by the test
  Depth depth = Depth::U8;
  int inputOriginX = 0, inputOriginY = 0, originalOriginX = 0, originalOriginY = 0;
  float tolerance = 1e-6f;
};

using pelund::test::PrintTo;

bool IsExr(const std::string& name) { return name.ends_with(".exr"); }

Picture Drawn(const LayerFile& layer) {
  const Picture pattern = PatternPicture(layer.width / layer.blockSize, layer.height / layer.blockSize, layer.seed);
  Picture picture{layer.width, layer.height, {}};
  for (int y = 0; y < layer.height; ++y)
    for (int x = 0; x < layer.width; ++x)
      picture.pixels.push_back(pattern.at(x / layer.blockSize, y / layer.blockSize));
  return picture;
}

// What the file can tell the tool: missing channels filled in, colour lost under zero alpha
// where the file holds it premultiplied.
Picture AsStored(Picture picture, const LayerFile& layer) {
  for (simhost::Rgba& p : picture.pixels) {
    if (layer.channels <= 2) p.g = p.b = p.r;
    if (layer.channels == 1 || layer.channels == 3) p.a = 1.0f;
    if (IsExr(layer.name) && p.a == 0.0f) p.r = p.g = p.b = 0.0f;
  }
  return picture;
}

simhost::Image ExpectedLayer(const LayerFile& layer, const SingleFrameCase& c, int originX, int originY) {
  const int factor = c.settings.downsample;
  Picture stored = AsStored(Drawn(layer), layer);
  Picture reduced{layer.width / factor, layer.height / factor, {}};
  for (int y = 0; y < reduced.height; ++y)
    for (int x = 0; x < reduced.width; ++x) reduced.pixels.push_back(stored.at(x * factor, y * factor));
  return HostLayer(reduced, c.depth, originX / factor, originY / factor);
}

class SingleFrame : public ::testing::TestWithParam<SingleFrameCase> {};

TEST_P(SingleFrame, PixelsEqualTheFrameDriversRender) {
  const SingleFrameCase& c = GetParam();
  TempFolder folder;
  for (const LayerFile* layer : {&c.input, &c.original})
    WritePicture(folder / layer->name, Drawn(*layer), layer->channels, layer->type, IsExr(layer->name));
  std::vector<std::string> arguments = {"--input",    (folder / c.input.name).string(),
                                        "--original", (folder / c.original.name).string(),
                                        "-o",         (folder / c.output).string()};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  const ToolRun run = RunTool(arguments);
  ASSERT_EQ(run.exitCode, 0) << run.err;

  DirectFrame frame = c.settings;
  frame.input = ExpectedLayer(c.input, c, c.inputOriginX, c.inputOriginY);
  frame.original = ExpectedLayer(c.original, c, c.originalOriginX, c.originalOriginY);
  frame.refWidth = c.original.width;
  frame.refHeight = c.original.height;
  const simhost::Image expected = DirectRender(frame);
  EXPECT_TRUE(MatchesFile(expected, ReadFile(folder / c.output), IsExr(c.output), c.tolerance));
}

// Opacities in 16.16, as the host holds them: 0x640000 is 100 %.
DirectFrame Settings(int mode, int placement = 2, PF_Fixed opacity = 0x640000, bool rgbOnly = true,
                     int downsample = 1) {
  return {.input = simhost::Image(Depth::U8, 0, 0),
          .original = simhost::Image(Depth::U8, 0, 0),
          .modeItem = mode,
          .placementItem = placement,
          .opacity = opacity,
          .rgbOnly = rgbOnly,
          .downsample = downsample,
          .time = 0,
          .refWidth = std::nullopt,
          .refHeight = std::nullopt};
}

const LayerFile INPUT{.name = "input.png", .seed = 1};
const LayerFile ORIGINAL{.name = "original.png", .seed = 2};

LayerFile With(LayerFile layer, std::string name, int channels, const TypeDesc& type) {
  layer.name = std::move(name);
  layer.channels = channels;
  layer.type = type;
  return layer;
}

INSTANTIATE_TEST_SUITE_P(
    Renders, SingleFrame,
    ::testing::Values(
        SingleFrameCase{.name = "EffectDefaults",
                        .input = INPUT,
                        .original = ORIGINAL,
                        .output = "out.png",
                        .settings = Settings(3)},
        SingleFrameCase{.name = "ModeNameInAnyCaseOnTopAtHalfOpacity",
                        .input = INPUT,
                        .original = ORIGINAL,
                        .arguments = {"--mode", "linear BURN", "--placement", "on-top", "--opacity", "50"},
                        .output = "out.png",
                        .settings = Settings(7, 1, 0x320000)},
        SingleFrameCase{.name = "OpacityWithAPercentSign",
                        .input = INPUT,
                        .original = ORIGINAL,
                        .arguments = {"--opacity", "50%"},
                        .output = "out.png",
                        .settings = Settings(3, 2, 0x320000)},
        SingleFrameCase{.name = "OpacityBelowOneIsStillPercent",
                        .input = INPUT,
                        .original = ORIGINAL,
                        .arguments = {"--opacity", "0.5"},
                        .output = "out.png",
                        .settings = Settings(3, 2, 0x8000)},
        SingleFrameCase{.name = "ModeByItemNumberRgbOnlyOffAt16Bits",
                        .input = INPUT,
                        .original = ORIGINAL,
                        .arguments = {"--mode", "37", "--rgb-only", "off", "--depth", "16"},
                        .output = "out.png",
                        .settings = Settings(37, 2, 0x640000, false),
                        .depth = Depth::U16,
                        .tolerance = 1e-5f},
        SingleFrameCase{.name = "EightBitFilesRenderedAtFloatIntoHalfExr",
                        .input = INPUT,
                        .original = ORIGINAL,
                        .arguments = {"--mode", "Hard Mix", "--depth", "32", "--opacity", "75"},
                        .output = "out.exr",
                        .settings = Settings(24, 2, 0x4b0000),
                        .depth = Depth::F32,
                        .tolerance = HALF_STEP},
        SingleFrameCase{.name = "PremultipliedExrFilesDefaultToFloat",
                        .input = With(INPUT, "input.exr", 4, TypeDesc::FLOAT),
                        .original = With(ORIGINAL, "original.exr", 4, TypeDesc::FLOAT),
                        .arguments = {"--mode", "screen", "--placement", "on-top"},
                        .output = "out.exr",
                        .settings = Settings(13, 1),
                        .depth = Depth::F32,
                        .tolerance = 1e-5f},
        SingleFrameCase{.name = "GreyAndRgbFilesPromotedToRgba",
                        .input = With(INPUT, "input.png", 1, TypeDesc::UINT8),
                        .original = With(ORIGINAL, "original.png", 3, TypeDesc::UINT8),
                        .arguments = {"--mode", "Difference"},
                        .output = "out.png",
                        .settings = Settings(26)},
        SingleFrameCase{.name = "GreyAlphaFilePromotedToRgba",
                        .input = With(INPUT, "input.png", 2, TypeDesc::UINT8),
                        .original = ORIGINAL,
                        .arguments = {"--mode", "Stencil Luma", "--placement", "on-top"},
                        .output = "out.png",
                        .settings = Settings(36, 1)},
        SingleFrameCase{.name = "SixteenBitFileMakesTheRenderSixteenBit",
                        .input = With(INPUT, "input.png", 4, TypeDesc::UINT16),
                        .original = ORIGINAL,
                        .arguments = {"--mode", "Color"},
                        .output = "out.tif",
                        .settings = Settings(32),
                        .depth = Depth::U16,
                        .tolerance = 1e-5f},
        SingleFrameCase{.name = "TiffInAndOut",
                        .input = With(INPUT, "input.tif", 4, TypeDesc::UINT8),
                        .original = With(ORIGINAL, "original.tif", 4, TypeDesc::UINT8),
                        .arguments = {"--mode", "add alpha"},
                        .output = "out.tif",
                        .settings = Settings(40)},
        SingleFrameCase{
            .name = "DownsampledByTwo",
            .input = LayerFile{.name = "input.png", .seed = 4, .blockSize = 2},
            .original = LayerFile{.name = "original.png", .width = 12, .height = 8, .seed = 5, .blockSize = 2},
            .arguments = {"--mode", "Multiply", "--downsample", "2", "--original-origin", "4,2"},
            .output = "out.png",
            .settings = Settings(6, 2, 0x640000, true, 2),
            .originalOriginX = 4,
            .originalOriginY = 2}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace preview_test
