// The tool's command-line parts on their own: mode names, frame lists, memory sizes and the
// progress line, each against what its users write and read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "ByteSize.h"
#include "Errors.h"
#include "FrameList.h"
#include "ModeAliases.h"
#include "ModeMenu.h"
#include "NamedCases.h"
#include "OptionValues.h"
#include "PopupMenu.h"
#include "ProgressBar.h"
#include "ThrowsMentioning.h"

namespace preview_test {
namespace {

using namespace pelund::render;

using pelund::test::CaseName;
struct ModeNameCase {
  std::string name, typed;
  int item;
};

using pelund::test::PrintTo;

class ModeName : public ::testing::TestWithParam<ModeNameCase> {};

TEST_P(ModeName, NamesItsItem) {
  const PopupMenu menu(MODE_MENU, ModeAliases());
  EXPECT_EQ(menu.resolve(GetParam().typed, "--mode"), GetParam().item);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ModeName,
    ::testing::Values(ModeNameCase{"MenuText", "Classic Color Burn", 9},
                      ModeNameCase{"MenuTextMisspeltAsTheEffectSpellsIt", "Exclution", 28},
                      ModeNameCase{"PlainSpelling", "exclusion", 28},
                      ModeNameCase{"ImageMagickRunTogether", "SoftLight", 19},
                      ModeNameCase{"ImageMagickLowerCase", "softlight", 19},
                      ModeNameCase{"CssHyphenated", "color-dodge", 15}, ModeNameCase{"CssNormal", "normal", 3},
                      ModeNameCase{"OiiotoolOver", "over", 3}, ModeNameCase{"ImageMagickSrcOverAnyCase", "Src_Over", 3},
                      ModeNameCase{"W3cDestinationOver", "destination-over", 2}, ModeNameCase{"NukeUnder", "under", 2},
                      ModeNameCase{"LinearDodgeHyphenated", "linear-dodge", 14},
                      ModeNameCase{"NukeStencil", "Stencil", 37}, ModeNameCase{"ImageMagickDstOut", "DstOut", 37},
                      ModeNameCase{"ItemNumber", "5", 5}),
    CaseName<ModeNameCase>);

TEST(ModeAliases, EachNamesOneItemAndNoneIsAnotherItemsText) {
  const PopupMenu plain(MODE_MENU);
  std::set<std::string> seen;
  for (const ModeAlias& alias : ModeAliases()) {
    SCOPED_TRACE(std::string(alias.name));
    int items = 0;
    for (const MenuItem& item : plain.items()) items += item.text == alias.menuText ? 1 : 0;
    EXPECT_EQ(items, 1) << "menu text " << alias.menuText;
    EXPECT_THROW(plain.resolve(alias.name, "--mode"), BadInput) << "already a menu text's spelling";
    EXPECT_TRUE(seen.insert(std::string(alias.name)).second) << "listed twice";
  }
}

// An operation no item does exactly is refused with its nearest items, which are menu texts.
TEST(ModeAliases, AnInexactNameIsRefusedWithItsNearestItems) {
  const PopupMenu menu(MODE_MENU, ModeAliases(), InexactNames());
  const PopupMenu plain(MODE_MENU, ModeAliases());
  for (const InexactName& name : InexactNames()) {
    SCOPED_TRACE(std::string(name.name));
    EXPECT_THROW(plain.resolve(name.name, "--mode"), BadInput) << "an alias or a menu text";
    std::string nearest;
    for (const std::string_view text : name.nearest) {
      if (text.empty()) continue;
      EXPECT_NO_THROW(plain.resolve(text, "--mode")) << text;
      nearest += (nearest.empty() ? "\"" : ", \"") + std::string(text) + "\"";
    }
    EXPECT_THAT([&] { menu.resolve(name.name, "--mode"); },
                ThrowsMentioning<BadInput>("--mode '" + std::string(name.name) +
                                           "': no menu item does exactly this operation; nearest: " + nearest));
  }
}

TEST(ModeAliases, AnUnknownNameSuggestsTheItemOfTheNearestAlias) {
  const PopupMenu menu(MODE_MENU, ModeAliases());
  try {
    menu.resolve("luminze", "--mode");
    FAIL() << "resolved";
  } catch (const BadInput& error) {
    EXPECT_NE(std::string(error.what()).find("\"Luminosity\""), std::string::npos) << error.what();
  }
}

struct FrameListCase {
  std::string name, text;
  std::vector<int> frames;  // empty: refused
  std::string refusal;      // what the refusal says
};

class FrameLists : public ::testing::TestWithParam<FrameListCase> {};

TEST_P(FrameLists, GivesTheFramesInOrderOrIsRefusedNamingTheOption) {
  const FrameListCase& c = GetParam();
  if (c.frames.empty()) {
    EXPECT_THAT([&] { ParseFrameList("--frames", c.text); }, ThrowsMentioning<BadInput>("--frames", c.refusal));
    return;
  }
  EXPECT_EQ(ParseFrameList("--frames", c.text), c.frames);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, FrameLists,
    ::testing::Values(
        FrameListCase{"OneFrame", "7", {7}}, FrameListCase{"Range", "1-4", {1, 2, 3, 4}},
        FrameListCase{"Step", "1-10x3", {1, 4, 7, 10}}, FrameListCase{"StepMissesTheEnd", "1-6x2", {1, 3, 5}},
        FrameListCase{"Complement", "1-6y2", {2, 4, 6}}, FrameListCase{"ListInGivenOrder", "9,1,3-4", {9, 1, 3, 4}},
        FrameListCase{"FrameZero", "0-1", {0, 1}},
        FrameListCase{"Reversed", "5-2", {}, "the last frame comes before the first"},
        FrameListCase{"Negative", "-3", {}, "no negative numbers"},
        FrameListCase{"StepZero", "1-5x0", {}, "a step of at least 1"},
        FrameListCase{"StepWithoutRange", "5x2", {}, "a step needs a range"},
        FrameListCase{"Twice", "1-3,2", {}, "frame 2 comes twice"},
        FrameListCase{"EmptyPart", "1,,2", {}, "expected frames like"},
        FrameListCase{"Empty", "", {}, "expected frames like"},
        FrameListCase{"BeyondTheFrameCount", "0-2000000000", {}, "more than"},
        FrameListCase{"StepAsLongAsTheRange", "1-2147483647x2147483647", {1}},
        FrameListCase{"PartsWithLongSteps", "1-2147483647x2147483647,2-2147483647x2147483646,3", {1, 2, 3}},
        FrameListCase{"ComplementOfALongStep", "1-2147483647y2147483647", {}, "more than"},
        FrameListCase{"ComplementOfStepOneHoldsNone", "1-2147483647y1", {}, "holds no frames"},
        FrameListCase{"ComplementOfASingleFrame", "4-4y2", {}, "holds no frames"}),
    CaseName<FrameListCase>);

TEST(FrameLists, JoinsRunsOfConsecutiveFrames) {
  EXPECT_EQ(FrameListText({1, 2, 3, 5, 7, 8}), "1-3,5,7-8");
  EXPECT_EQ(FrameListText({4}), "4");
}

struct PngCompressionCase {
  std::string name, text;
  pelund::render::PngCompression expected;
};

class PngCompressions : public ::testing::TestWithParam<PngCompressionCase> {};

TEST_P(PngCompressions, NameALevelAndPerhapsAFilter) {
  const PngCompressionCase& c = GetParam();
  const pelund::render::PngCompression parsed = ParsePngCompression("--png-compression", c.text);
  EXPECT_EQ(parsed.level, c.expected.level);
  EXPECT_EQ(parsed.filter, c.expected.filter);
}

using pelund::render::PngFilter;
INSTANTIATE_TEST_SUITE_P(Settings, PngCompressions,
                         ::testing::Values(PngCompressionCase{"LevelAlone", "9", {9, PngFilter::ADAPTIVE}},
                                           PngCompressionCase{"Fastest", "1:sub", {1, PngFilter::SUB}},
                                           PngCompressionCase{"Stored", "0:none", {0, PngFilter::NONE}},
                                           PngCompressionCase{"Up", "3:up", {3, PngFilter::UP}},
                                           PngCompressionCase{"Average", "4:average", {4, PngFilter::AVERAGE}},
                                           PngCompressionCase{"Paeth", "7:paeth", {7, PngFilter::PAETH}}),
                         CaseName<PngCompressionCase>);

struct ByteSizeCase {
  std::string name, text;
  std::uint64_t bytes;  // 0: refused
};

class ByteSizes : public ::testing::TestWithParam<ByteSizeCase> {};

TEST_P(ByteSizes, ReadAsPeopleWriteThem) {
  const ByteSizeCase& c = GetParam();
  if (c.bytes == 0) {
    EXPECT_THROW(ParseByteSize("--max-memory", c.text), BadInput);
    return;
  }
  EXPECT_EQ(ParseByteSize("--max-memory", c.text), c.bytes);
}

constexpr std::uint64_t KIB = 1024;

INSTANTIATE_TEST_SUITE_P(Sizes, ByteSizes,
                         ::testing::Values(ByteSizeCase{"Bytes", "4096", 4096},
                                           ByteSizeCase{"Megabytes", "512M", 512 * KIB* KIB},
                                           ByteSizeCase{"GigabytesLowerCase", "8g", 8 * KIB* KIB* KIB},
                                           ByteSizeCase{"FractionWithIb", "1.5GiB", 3 * KIB* KIB* KIB / 2},
                                           ByteSizeCase{"KilobytesWithB", "2KB", 2 * KIB},
                                           ByteSizeCase{"Terabyte", "1T", KIB* KIB* KIB* KIB},
                                           ByteSizeCase{"UnknownUnit", "8Q", 0}, ByteSizeCase{"Zero", "0", 0},
                                           ByteSizeCase{"Negative", "-1G", 0}, ByteSizeCase{"UnitOnly", "G", 0},
                                           ByteSizeCase{"SpaceBeforeUnit", "8 G", 0}),
                         CaseName<ByteSizeCase>);

TEST(ByteSizes, PrintInTheLargestWholeUnit) {
  EXPECT_EQ(ByteSizeText(512 * KIB * KIB), "512 MiB");
  EXPECT_EQ(ByteSizeText(3 * KIB * KIB * KIB / 2), "1.5 GiB");
  EXPECT_EQ(ByteSizeText(100), "100 B");
}

class ProgressLineWidth : public ::testing::TestWithParam<int> {};

TEST_P(ProgressLineWidth, FitsWithoutWrappingAndShowsTheFigures) {
  const int width = GetParam();
  for (const Progress& progress :
       {Progress{1, 48, 7, std::chrono::milliseconds(500)}, Progress{12, 48, 18, std::chrono::seconds(3)},
        Progress{9999, 10000, 10005, std::chrono::hours(2)}}) {
    const std::string line = ProgressLine(progress, width);
    SCOPED_TRACE(line);
    EXPECT_LT(static_cast<int>(line.size()), width);
    EXPECT_NE(line.find(std::to_string(progress.done) + "/" + std::to_string(progress.total)), std::string::npos);
    EXPECT_NE(line.find(" fps "), std::string::npos);
    EXPECT_NE(line.find(" left"), std::string::npos);
    if (progress.total < 1000) {
      EXPECT_EQ(line.front(), '[') << "a bar, where the figures leave room for one";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Columns, ProgressLineWidth, ::testing::Values(40, 80, 120),
                         [](const auto& info) { return std::to_string(info.param) + "Columns"; });

TEST(ProgressLine, SaysElapsedRateAndTimeLeft) {
  const std::string line = ProgressLine({12, 48, 18, std::chrono::seconds(3)}, 120);
  EXPECT_NE(line.find("12/48 frame 18 0:03 elapsed 4.0 fps 0:09 left"), std::string::npos) << line;
  EXPECT_EQ(line.size(), 119u) << "the bar takes the room there is";
}

TEST(ProgressLine, RedrawsTheFirstAndLastFramesAndOthersAtMostFourTimesASecond) {
  using std::chrono::milliseconds;
  EXPECT_TRUE(RedrawDue({1, 100, 1, milliseconds(5)}, milliseconds(0)));
  EXPECT_FALSE(RedrawDue({2, 100, 2, milliseconds(10)}, milliseconds(5)));
  EXPECT_FALSE(RedrawDue({3, 100, 3, milliseconds(254)}, milliseconds(5)));
  EXPECT_TRUE(RedrawDue({4, 100, 4, milliseconds(255)}, milliseconds(5)));
  EXPECT_TRUE(RedrawDue({100, 100, 100, milliseconds(256)}, milliseconds(255)));
}

}  // namespace
}  // namespace preview_test
