// Contact sheets, and the built-in samples that make them: every named mode, in the grid the
// layout gives, each tile the render of its mode.
#include "ContactSheetLayout.h"
#include "PelundPlugin.h"
#include "PreviewSupport.h"

namespace preview_test {
namespace {

using pelund::render::ContactSheetLayout;
using simhost::Depth;

struct NamedMode {
  int item;
  std::string text;
};

std::vector<NamedMode> NamedModes() {
  std::vector<NamedMode> modes;
  const std::vector<std::string> items = ModeMenuItems();
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] != "(-") modes.push_back({static_cast<int>(i) + 1, items[i]});
  return modes;
}

FileImage Region(const FileImage& image, int left, int top, int width, int height) {
  FileImage region{width, height, image.channels, 0, 0, image.type, {}};
  for (int y = top; y < top + height; ++y) {
    const auto row = image.values.begin() + (std::ptrdiff_t{y} * image.width + left) * image.channels;
    region.values.insert(region.values.end(), row, row + std::ptrdiff_t{width} * image.channels);
  }
  return region;
}

// Alpha values of a file that lie at 0, strictly between, and at 1.
std::array<int, 3> AlphaKinds(const FileImage& image) {
  std::array<int, 3> kinds{};
  for (size_t i = 3; i < image.values.size(); i += 4)
    ++kinds.at(image.values[i] == 0 ? 0 : image.values[i] == 1 ? 2 : 1);
  return kinds;
}

class ContactSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    WritePicture(folder_ / "in.png", input_, 4, OIIO::TypeDesc::UINT8);
    WritePicture(folder_ / "orig.png", original_, 4, OIIO::TypeDesc::UINT8);
  }

  FileImage renderSheet(const std::vector<std::string>& extra) {
    std::vector<std::string> arguments = {"--input",           (folder_ / "in.png").string(),
                                          "--original",        (folder_ / "orig.png").string(),
                                          "--original-origin", "3,2",
                                          "--contact-sheet",   (folder_ / "sheet.png").string(),
                                          "--placement",       "on-top",
                                          "--opacity",         "80"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const ToolRun run = RunTool(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return ReadFile(folder_ / "sheet.png");
  }

  simhost::Image singleRender(int item) const {
    return DirectRender({.input = HostLayer(input_, Depth::U8),
                         .original = HostLayer(original_, Depth::U8, 3, 2),
                         .modeItem = item,
                         .placementItem = 1,
                         .opacity = 0x500000,  // 80 %
                         .refWidth = original_.width,
                         .refHeight = original_.height});
  }

  TempFolder folder_;
  Picture input_ = PatternPicture(20, 14, 1);
  Picture original_ = PatternPicture(16, 10, 2);
};

TEST_F(ContactSheet, GridHoldsEveryNamedModeAndEachTileIsThatModesRender) {
  const std::vector<NamedMode> modes = NamedModes();
  ASSERT_EQ(modes.size(), 34u);
  const ContactSheetLayout layout(input_.width, input_.height, static_cast<int>(modes.size()));
  EXPECT_GE(layout.columns * layout.rows, 34);
  EXPECT_LT(layout.columns * (layout.rows - 1), 34);

  const FileImage sheet = renderSheet({"--backdrop", "none"});
  ASSERT_EQ(sheet.width, layout.width());
  ASSERT_EQ(sheet.height, layout.height());
  EXPECT_GE(sheet.width, layout.columns * input_.width);
  EXPECT_GE(sheet.height, layout.rows * input_.height);
  for (size_t i = 0; i < modes.size(); ++i) {
    SCOPED_TRACE(modes[i].text);
    const int index = static_cast<int>(i);
    EXPECT_TRUE(MatchesFile(singleRender(modes[i].item),
                            Region(sheet, layout.tileX(index), layout.tileY(index), input_.width, input_.height), false,
                            1e-6f));
  }
}

TEST_F(ContactSheet, CheckerBackdropKeepsOpaquePixelsAndMakesTheSheetOpaque) {
  const FileImage sheet = renderSheet({});
  const ContactSheetLayout layout(input_.width, input_.height, 34);
  const simhost::Image copy = singleRender(1);
  const FileImage tile = Region(sheet, layout.tileX(0), layout.tileY(0), input_.width, input_.height);
  int opaque = 0;
  for (int y = 0; y < copy.height(); ++y)
    for (int x = 0; x < copy.width(); ++x) {
      const float* got = &tile.values[(static_cast<size_t>(y) * tile.width + x) * tile.channels];
      const simhost::Rgba want = copy.get(x, y);
      if (want.a != 1.0f) continue;
      ++opaque;
      EXPECT_NEAR(got[0], want.r, 1e-6f) << x << "," << y;
      EXPECT_NEAR(got[1], want.g, 1e-6f) << x << "," << y;
      EXPECT_NEAR(got[2], want.b, 1e-6f) << x << "," << y;
    }
  EXPECT_GT(opaque, 0);
  EXPECT_EQ(AlphaKinds(sheet), (std::array<int, 3>{0, 0, sheet.width * sheet.height}));
}

// The render in blocks of factor x factor pixels, each averaged weighted by alpha, as a tile
// scaled down by a whole factor should be.
simhost::Image BlockAverages(const simhost::Image& image, int factor) {
  simhost::Image out(image.depth(), image.width() / factor, image.height() / factor);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int v = y * factor; v < (y + 1) * factor; ++v)
        for (int u = x * factor; u < (x + 1) * factor; ++u) {
          const simhost::Rgba p = image.get(u, v);
          r += p.r * p.a, g += p.g * p.a, b += p.b * p.a, a += p.a;
        }
      const auto f = [](double v) { return static_cast<float>(v); };
      out.set(
          x, y,
          a > 0 ? simhost::Rgba{f(r / a), f(g / a), f(b / a), f(a / (factor * factor))} : simhost::Rgba{0, 0, 0, 0});
    }
  return out;
}

// The tile of each mode listed, in the list's order, at the size asked: 20 x 14 fitted to
// 10 pixels wide is 10 x 7.
TEST_F(ContactSheet, ModesListedAtATileSizeHoldEachModesRenderScaledDown) {
  const std::vector<int> items = {13, 11, 14, 2};  // screen, add, 14, under
  const FileImage sheet = renderSheet({"--backdrop", "none", "--modes", "screen,Add,14,under", "--tile-size", "10"});
  const ContactSheetLayout layout(10, 7, static_cast<int>(items.size()));
  ASSERT_EQ(sheet.width, layout.width());
  ASSERT_EQ(sheet.height, layout.height());
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(items[i]));
    const int index = static_cast<int>(i);
    const simhost::Image expected = BlockAverages(singleRender(items[i]), 2);
    EXPECT_TRUE(
        MatchesFile(expected, Region(sheet, layout.tileX(index), layout.tileY(index), 10, 7), false, 0.5f / 255));
  }
  const FileImage bounded = renderSheet({"--modes", "screen", "--tile-size", "40x7"});
  EXPECT_EQ(bounded.height, ContactSheetLayout(10, 7, 1).height()) << "the height bounds it";
}

// The heading's second line names the layers' files: the same pixels under other names give
// another line of text there, and the same settings line above it.
TEST_F(ContactSheet, HeadingNamesTheLayersFiles) {
  const FileImage sheet = renderSheet({"--modes", "add"});
  fs::copy_file(folder_ / "in.png", folder_ / "a-much-longer-name-for-the-input.png");
  fs::copy_file(folder_ / "orig.png", folder_ / "o.png");
  const ToolRun run =
      RunTool({"--input", (folder_ / "a-much-longer-name-for-the-input.png").string(), "--original",
               (folder_ / "o.png").string(), "--original-origin", "3,2", "--contact-sheet",
               (folder_ / "renamed.png").string(), "--placement", "on-top", "--opacity", "80", "--modes", "add"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const FileImage renamed = ReadFile(folder_ / "renamed.png");
  ASSERT_EQ(renamed.width, sheet.width);
  const auto rows = [](const FileImage& image, int top, int height) {
    return Region(image, 0, top, image.width, height).values;
  };
  const int settings = ContactSheetLayout::SETTINGS_HEIGHT, files = ContactSheetLayout::FILES_HEIGHT;
  EXPECT_EQ(rows(sheet, 0, settings), rows(renamed, 0, settings));
  EXPECT_NE(rows(sheet, settings, files), rows(renamed, settings, files));
  const std::vector<float> line = rows(sheet, settings, files);
  EXPECT_GT(*std::max_element(line.begin(), line.end()), 0.5f) << "no text in the files' line";
}

TEST(Samples, WritesSampleLayersAndASheetPerPlacement) {
  TempFolder folder;
  const ToolRun run = RunTool({"--samples", "--out-dir", folder.path().string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find(std::string(PELUND_EFFECT_NAME) + ", v1.01"), std::string::npos) << run.out;
  const std::vector<std::string> names = {"contact-sheet-behind.png", "contact-sheet-on-top.png", "sample-input.png",
                                          "sample-original.png"};
  ASSERT_EQ(folder.fileNames(), names);
  for (const std::string& name : names) EXPECT_NE(run.out.find((folder / name).string()), std::string::npos) << name;

  for (const char* layer : {"sample-input.png", "sample-original.png"}) {
    SCOPED_TRACE(layer);
    const std::array<int, 3> kinds = AlphaKinds(ReadFile(folder / layer));
    EXPECT_GT(kinds[0], 0) << "transparent pixels";
    EXPECT_GT(kinds[1], 0) << "partly transparent pixels";
    EXPECT_GT(kinds[2], 0) << "opaque pixels";
  }
  const FileImage input = ReadFile(folder / "sample-input.png");
  const ContactSheetLayout layout(input.width, input.height, 34);
  for (const char* sheet : {"contact-sheet-behind.png", "contact-sheet-on-top.png"}) {
    SCOPED_TRACE(sheet);
    const FileImage image = ReadFile(folder / sheet);
    EXPECT_EQ(image.width, layout.width());
    EXPECT_EQ(image.height, layout.height());
  }
  EXPECT_NE(FileBytes(folder / "contact-sheet-behind.png"), FileBytes(folder / "contact-sheet-on-top.png"));
}

}  // namespace
}  // namespace preview_test
