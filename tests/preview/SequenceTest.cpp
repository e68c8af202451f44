// Image sequences: a frame number in the names, one render per frame at that host time.
#include "PreviewSupport.h"

namespace preview_test {
namespace {

constexpr int kFirstFrame = 7;
constexpr int kLastFrame = 9;

std::string Numbered(const std::string& stem, int frame) {
  char number[16];
  std::snprintf(number, sizeof number, "%04d", frame);
  return stem + "." + number + ".png";
}

TEST(Sequence, EveryFrameRendersItsOwnInputAndReplacesAnEarlierOutput) {
  TempFolder folder;
  const Picture original = PatternPicture(12, 8, 100);
  WritePicture(folder / "orig.png", original, 4, OIIO::TypeDesc::UINT8);
  for (int frame = kFirstFrame; frame <= kLastFrame; ++frame)
    WritePicture(folder / Numbered("in", frame), PatternPicture(12, 8, frame), 4, OIIO::TypeDesc::UINT8);
  std::ofstream(folder / Numbered("out", 8)) << "an earlier, broken render";

  const ToolRun run =
      RunTool({"--input", (folder / "in.%04d.png").string(), "--original", (folder / "orig.png").string(), "--frames",
               std::to_string(kFirstFrame) + "-" + std::to_string(kLastFrame), "-o", (folder / "out.%04d.png").string(),
               "--mode", "Add", "--placement", "on-top"});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  for (int frame = kFirstFrame; frame <= kLastFrame; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const std::string progress =
        "frame " + std::to_string(frame) + " (" + std::to_string(frame - kFirstFrame + 1) + "/3)";
    EXPECT_NE(run.err.find(progress), std::string::npos) << run.err;
    const simhost::Image expected = DirectRender({.input = HostLayer(PatternPicture(12, 8, frame), simhost::Depth::U8),
                                                  .original = HostLayer(original, simhost::Depth::U8),
                                                  .modeItem = 11,
                                                  .placementItem = 1,
                                                  .time = frame});
    EXPECT_TRUE(MatchesFile(expected, ReadFile(folder / Numbered("out", frame)), false, 1e-6f));
  }
  const std::vector<std::string> expectedFiles = {"in.0007.png",  "in.0008.png",  "in.0009.png", "orig.png",
                                                  "out.0007.png", "out.0008.png", "out.0009.png"};
  EXPECT_EQ(folder.fileNames(), expectedFiles);
}

}  // namespace
}  // namespace preview_test
