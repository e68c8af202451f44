// Image sequences: a frame number in the names, one render per frame at that host time.
#include <gmock/gmock.h>

#include "NamedCases.h"
#include "PreviewSupport.h"

namespace preview_test {
namespace {

constexpr int FIRST_FRAME = 7;
constexpr int LAST_FRAME = 9;

std::string Numbered(const char* format, int frame) {
  char name[64];
  std::snprintf(name, sizeof name, format, frame);
  return name;
}

TEST(Sequence, EveryFrameRendersItsOwnInputAndReplacesAnEarlierOutput) {
  TempFolder folder;
  const Picture original = PatternPicture(12, 8, 100);
  WritePicture(folder / "orig.png", original, 4, OIIO::TypeDesc::UINT8);
  for (int frame = FIRST_FRAME; frame <= LAST_FRAME; ++frame)
    WritePicture(folder / Numbered("in.%04d.png", frame), PatternPicture(12, 8, frame), 4, OIIO::TypeDesc::UINT8);
  std::ofstream(folder / Numbered("out.%04d.png", 8)) << "an earlier, broken render";

  const ToolRun run =
      RunTool({"--input", (folder / "in.%04d.png").string(), "--original", (folder / "orig.png").string(), "--frames",
               std::to_string(FIRST_FRAME) + "-" + std::to_string(LAST_FRAME), "-o", (folder / "out.%04d.png").string(),
               "--mode", "Add", "--placement", "on-top"});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  for (int frame = FIRST_FRAME; frame <= LAST_FRAME; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const std::string progress =
        "frame " + std::to_string(frame) + " (" + std::to_string(frame - FIRST_FRAME + 1) + "/3)";
    EXPECT_NE(run.err.find(progress), std::string::npos) << run.err;
    const simhost::Image expected = DirectRender({.input = HostLayer(PatternPicture(12, 8, frame), simhost::Depth::U8),
                                                  .original = HostLayer(original, simhost::Depth::U8),
                                                  .modeItem = 11,
                                                  .placementItem = 1,
                                                  .time = frame});
    EXPECT_TRUE(MatchesFile(expected, ReadFile(folder / Numbered("out.%04d.png", frame)), false, 1e-6f));
  }
  const std::vector<std::string> expectedFiles = {"in.0007.png",  "in.0008.png",  "in.0009.png", "orig.png",
                                                  "out.0007.png", "out.0008.png", "out.0009.png"};
  EXPECT_EQ(folder.fileNames(), expectedFiles);
}

struct PatternCase {
  std::string name;
  std::string onDisk;  // printf name of the sequence's files
  std::vector<int> framesOnDisk;
  std::string input, original;      // as given to the tool; one of them is the sequence
  std::vector<std::string> frames;  // --frames and its value, or nothing
  std::string output;
  std::vector<int> rendered;
  std::string outputNames;  // printf name of the outputs
  std::string found;        // what the tool says it found; "" when --frames is given
};

using pelund::test::PrintTo;

class SequencePattern : public ::testing::TestWithParam<PatternCase> {};

TEST_P(SequencePattern, RendersTheFramesOfTheRangeIntoTheirOwnFiles) {
  const PatternCase& c = GetParam();
  const bool inputIsTheSequence = c.original == "orig.png";
  TempFolder folder;
  const Picture still = PatternPicture(10, 6, 100);
  WritePicture(folder / (inputIsTheSequence ? "orig.png" : "in.png"), still, 4, OIIO::TypeDesc::UINT8);
  for (int frame : c.framesOnDisk)
    WritePicture(folder / Numbered(c.onDisk.c_str(), frame), PatternPicture(10, 6, frame), 4, OIIO::TypeDesc::UINT8);
  const std::vector<std::string> before = folder.fileNames();

  std::vector<std::string> arguments = {"--input",    (folder / c.input).string(),
                                        "--original", (folder / c.original).string(),
                                        "-o",         (folder / c.output).string()};
  arguments.insert(arguments.end(), c.frames.begin(), c.frames.end());
  const ToolRun run = RunTool(arguments);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string sequenceOption = inputIsTheSequence ? "--input '" : "--original '";
  const std::string found = c.found.empty() ? ""
                                            : "pelund-render: frames " + c.found + " of " + sequenceOption +
                                                  (folder / (inputIsTheSequence ? c.input : c.original)).string() +
                                                  "' found on disk";
  EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
            found.empty() ? "frame " + std::to_string(c.rendered[0]) + " (1/" + std::to_string(c.rendered.size()) +
                                ") " + (folder / Numbered(c.outputNames.c_str(), c.rendered[0])).string()
                          : found);

  std::vector<std::string> expectedFiles = before;
  for (int frame : c.rendered) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const std::string name = Numbered(c.outputNames.c_str(), frame);
    expectedFiles.push_back(name);
    const simhost::Image changing = HostLayer(PatternPicture(10, 6, frame), simhost::Depth::U8);
    const simhost::Image fixed = HostLayer(still, simhost::Depth::U8);
    const simhost::Image expected = DirectRender({.input = inputIsTheSequence ? changing : fixed,
                                                  .original = inputIsTheSequence ? fixed : changing,
                                                  .time = frame});
    EXPECT_TRUE(MatchesFile(expected, ReadFile(folder / name), false, 1e-6f));
  }
  std::sort(expectedFiles.begin(), expectedFiles.end());
  EXPECT_EQ(folder.fileNames(), expectedFiles);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SequencePattern,
                         ::testing::Values(PatternCase{.name = "HashFramesFoundOnDisk",
                                                       .onDisk = "in.%04d.png",
                                                       .framesOnDisk = {1, 2, 3, 5},
                                                       .input = "in.#.png",
                                                       .original = "orig.png",
                                                       .output = "out.#.png",
                                                       .rendered = {1, 2, 3, 5},
                                                       .outputNames = "out.%04d.png",
                                                       .found = "1-3,5"},
                                           PatternCase{.name = "HashFindsOnlyFourDigitNames",
                                                       .onDisk = "in.%d.png",
                                                       .framesOnDisk = {7, 12345},
                                                       .input = "in.#.png",
                                                       .original = "orig.png",
                                                       .output = "out.%d.png",
                                                       .rendered = {12345},
                                                       .outputNames = "out.%d.png",
                                                       .found = "12345"},
                                           PatternCase{.name = "AtOneDigitEachWithRange",
                                                       .onDisk = "in.%03d.png",
                                                       .framesOnDisk = {8, 9, 10, 11},
                                                       .input = "in.@@@.png",
                                                       .original = "orig.png",
                                                       .frames = {"--frames", "9-10"},
                                                       .output = "out.@@.png",
                                                       .rendered = {9, 10},
                                                       .outputNames = "out.%02d.png"},
                                           PatternCase{.name = "HashAndAtCombinedFoundOnDisk",
                                                       .onDisk = "in.%06d.png",
                                                       .framesOnDisk = {4, 5},
                                                       .input = "in.#@@.png",
                                                       .original = "orig.png",
                                                       .output = "out.%06d.png",
                                                       .rendered = {4, 5},
                                                       .outputNames = "out.%06d.png",
                                                       .found = "4-5"},
                                           PatternCase{.name = "PrintfUnpaddedWithStep",
                                                       .onDisk = "in.%d.png",
                                                       .framesOnDisk = {9, 10, 11},
                                                       .input = "in.%d.png",
                                                       .original = "orig.png",
                                                       .frames = {"--frames", "9-11x2"},
                                                       .output = "out.%d.png",
                                                       .rendered = {9, 11},
                                                       .outputNames = "out.%d.png"},
                                           PatternCase{.name = "PrintfPaddedWithList",
                                                       .onDisk = "in.%04d.png",
                                                       .framesOnDisk = {1, 2, 3, 5, 6},
                                                       .input = "in.%04d.png",
                                                       .original = "orig.png",
                                                       .frames = {"--frames", "6,1,3"},
                                                       .output = "out.#.png",
                                                       .rendered = {6, 1, 3},
                                                       .outputNames = "out.%04d.png"},
                                           PatternCase{.name = "ComplementOfAStep",
                                                       .onDisk = "in.%04d.png",
                                                       .framesOnDisk = {1, 2, 3, 4},
                                                       .input = "in.#.png",
                                                       .original = "orig.png",
                                                       .frames = {"--frames=1-4y2"},
                                                       .output = "out.#.png",
                                                       .rendered = {2, 4},
                                                       .outputNames = "out.%04d.png"},
                                           PatternCase{.name = "HashesAreAsManyDigits",
                                                       .onDisk = "in.%02d.png",
                                                       .framesOnDisk = {8, 9, 10},
                                                       .input = "in.##.png",
                                                       .original = "orig.png",
                                                       .output = "out.###.png",
                                                       .rendered = {8, 9, 10},
                                                       .outputNames = "out.%03d.png",
                                                       .found = "8-10"},
                                           PatternCase{.name = "FourHashesAreFourDigits",
                                                       .onDisk = "in.%04d.png",
                                                       .framesOnDisk = {1, 2},
                                                       .input = "in.####.png",
                                                       .original = "orig.png",
                                                       .output = "out.####.png",
                                                       .rendered = {1, 2},
                                                       .outputNames = "out.%04d.png",
                                                       .found = "1-2"},
                                           PatternCase{.name = "BracketedAsTheRenderQueueWrites",
                                                       .onDisk = "in_%04d.png",
                                                       .framesOnDisk = {3, 4},
                                                       .input = "in_[####].png",
                                                       .original = "orig.png",
                                                       .output = "out_[#####].png",
                                                       .rendered = {3, 4},
                                                       .outputNames = "out_%05d.png",
                                                       .found = "3-4"},
                                           PatternCase{.name = "WiderNumbersAreWrittenWhole",
                                                       .onDisk = "in.%02d.png",
                                                       .framesOnDisk = {99, 100, 12345},
                                                       .input = "in.##.png",
                                                       .original = "orig.png",
                                                       .output = "out.%02d.png",
                                                       .rendered = {99, 100, 12345},
                                                       .outputNames = "out.%02d.png",
                                                       .found = "99-100,12345"},
                                           PatternCase{.name = "OriginalsFramesFoundWhenTheInputIsOneImage",
                                                       .onDisk = "orig.%04d.png",
                                                       .framesOnDisk = {20, 21},
                                                       .input = "in.png",
                                                       .original = "orig.#.png",
                                                       .output = "out.#.png",
                                                       .rendered = {20, 21},
                                                       .outputNames = "out.%04d.png",
                                                       .found = "20-21"}),
                         [](const auto& info) { return info.param.name; });

TEST(Sequence, APatternWithNoFramesOnDiskIsRefusedAndSaysWhy) {
  TempFolder folder;
  WritePicture(folder / "orig.png", PatternPicture(4, 4, 1), 4, OIIO::TypeDesc::UINT8);
  WritePicture(folder / "in.7.png", PatternPicture(4, 4, 2), 4, OIIO::TypeDesc::UINT8);
  const ToolRun run = RunTool({"--input", (folder / "in.@@.png").string(), "--original", (folder / "orig.png").string(),
                               "-o", (folder / "out.png").string()});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("no frames of this pattern on disk"), std::string::npos) << run.err;
  EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"in.7.png", "orig.png"}));
}

// A sequence one of whose frames is damaged: a header is read for every frame before the first
// renders, so a damaged header is refused with 2 before any work; pixels found damaged only when
// their frame is decoded give 2 while nothing is written, else 1 naming the frames written.
struct DamagedFrameCase {
  std::string name;
  int frame;    // of 1 to 6
  bool header;  // the header damaged, else the pixels
  int exitCode;
  std::string said;  // in the message
  std::vector<int> written;
};

class DamagedFrame : public ::testing::TestWithParam<DamagedFrameCase> {};

TEST_P(DamagedFrame, IsRefusedBeforeWorkOrNamesTheFramesWritten) {
  const DamagedFrameCase& c = GetParam();
  TempFolder folder;
  WritePicture(folder / "orig.png", PatternPicture(16, 12, 100), 4, OIIO::TypeDesc::UINT8);
  for (int frame = 1; frame <= 6; ++frame)
    WritePicture(folder / Numbered("in.%04d.png", frame), PatternPicture(16, 12, frame), 4, OIIO::TypeDesc::UINT8);
  const fs::path damaged = folder / Numbered("in.%04d.png", c.frame);
  const std::string whole = FileBytes(damaged);
  std::ofstream(damaged, std::ios::binary | std::ios::trunc)
      << (c.header ? "not an image at all" : whole.substr(0, whole.size() / 2));
  const std::vector<std::string> before = folder.fileNames();

  const ToolRun run = RunTool({"--input", (folder / "in.####.png").string(), "--original",
                               (folder / "orig.png").string(), "-o", (folder / "out.####.png").string()});
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  const std::string last = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
  EXPECT_THAT(last, ::testing::HasSubstr("--input '" + damaged.string() + "'"));
  EXPECT_THAT(last, ::testing::HasSubstr(c.said));
  std::vector<std::string> expected = before;
  for (int frame : c.written) expected.push_back(Numbered("out.%04d.png", frame));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder.fileNames(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, DamagedFrame,
    ::testing::Values(DamagedFrameCase{"HeaderOfTheFifth", 5, true, 2, "not an image this tool can read", {}},
                      DamagedFrameCase{"PixelsOfTheFifth", 5, false, 1, "; frames written: 1-4", {1, 2, 3, 4}},
                      DamagedFrameCase{"PixelsOfTheFirst", 1, false, 2, "damaged image", {}}),
    pelund::test::CaseName<DamagedFrameCase>);

TEST(Sequence, EachFramesLineIsOneLineWhateverTheName) {
  TempFolder folder;
  WritePicture(folder / "in.png", PatternPicture(4, 4, 1), 4, OIIO::TypeDesc::UINT8);
  const ToolRun run = RunTool({"--input", (folder / "in.png").string(), "--original", (folder / "in.png").string(),
                               "--frames", "1-2", "-o", (folder / "new\nline.#.png").string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string frames = "frame 1 (1/2) " + folder.path().string() + "/new\\nline.0001.png\nframe 2 (2/2) " +
                             folder.path().string() + "/new\\nline.0002.png\n";
  ASSERT_TRUE(run.err.starts_with(frames)) << run.err;
  const std::string summary = run.err.substr(frames.size());  // the sequence's one summary line
  EXPECT_TRUE(summary.starts_with("pelund-render: 2 frames in ")) << summary;
  EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 1) << summary;
  EXPECT_TRUE(fs::exists(folder / "new\nline.0002.png"));
}

// Names that hold the characters of a frame number, given as they are on disk.
struct LiteralName {
  std::string name;
  std::string file;
};

class NameOnDisk : public ::testing::TestWithParam<LiteralName> {};

TEST_P(NameOnDisk, IsThatFileNotAPattern) {
  TempFolder folder;
  const Picture input = PatternPicture(4, 4, 2), original = PatternPicture(4, 4, 1);
  WritePicture(folder / "orig.png", original, 4, OIIO::TypeDesc::UINT8);
  WritePicture(folder / GetParam().file, input, 4, OIIO::TypeDesc::UINT8);
  const ToolRun run = RunTool({"--input", (folder / GetParam().file).string(), "--original",
                               (folder / "orig.png").string(), "-o", (folder / "out.png").string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const simhost::Image expected = DirectRender(
      {.input = HostLayer(input, simhost::Depth::U8), .original = HostLayer(original, simhost::Depth::U8)});
  EXPECT_TRUE(MatchesFile(expected, ReadFile(folder / "out.png"), false, 1e-6f));
}

INSTANTIATE_TEST_SUITE_P(Names, NameOnDisk,
                         ::testing::Values(LiteralName{"At", "in@2x.png"}, LiteralName{"Hash", "take#1.png"},
                                           LiteralName{"Percent", "50%.png"}, LiteralName{"PrintfField", "in.%04d.png"},
                                           LiteralName{"Bracketed", "in.[####].png"}),
                         pelund::test::CaseName<LiteralName>);

}  // namespace
}  // namespace preview_test
