// Sequences as a render farm runs them: chunks of one range in separate runs, runs resumed
// with --skip-existing, and --threads, each leaving the same bytes as one whole run.
#include <sys/stat.h>

#include <fstream>

#include "PreviewSupport.h"

namespace preview_test {
namespace {

constexpr int FRAMES = 6;

std::string Numbered(const char* format, int frame) {
  char name[64];
  std::snprintf(name, sizeof name, format, frame);
  return name;
}

// Each frame's input differs, so that a frame written under another's number shows.
class Farm : public ::testing::Test {
 protected:
  void SetUp() override {
    WritePicture(sources_ / "orig.png", PatternPicture(12, 8, 100), 4, OIIO::TypeDesc::UINT8);
    for (int frame = 1; frame <= FRAMES; ++frame)
      WritePicture(sources_ / Numbered("in.%04d.png", frame), PatternPicture(12, 8, frame), 4, OIIO::TypeDesc::UINT16);
    const ToolRun whole = render(whole_, "1-6");
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
  }

  ToolRun render(const TempFolder& into, const std::string& frames, std::vector<std::string> extra = {}) const {
    std::vector<std::string> arguments = {"--input",
                                          (sources_ / "in.#.png").string(),
                                          "--original",
                                          (sources_ / "orig.png").string(),
                                          "--frames",
                                          frames,
                                          "-o",
                                          (into / "out.#.png").string(),
                                          "--contact-sheet",
                                          (into / "sheet.#.png").string(),
                                          "--mode",
                                          "screen"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunTool(arguments);
  }

  // Every output of into, byte for byte as the whole run's.
  void expectSameAsWhole(const TempFolder& into) const {
    EXPECT_EQ(into.fileNames(), whole_.fileNames());
    for (const std::string& name : whole_.fileNames())
      EXPECT_TRUE(FileBytes(into / name) == FileBytes(whole_ / name)) << name;
  }

  TempFolder sources_, whole_;
};

TEST_F(Farm, ChunksInSeparateRunsGiveTheWholeRunsBytes) {
  TempFolder chunked;
  for (const char* chunk : {"1-2", "3-4", "5-6"}) {
    const ToolRun run = render(chunked, chunk);
    ASSERT_EQ(run.exitCode, 0) << chunk << ": " << run.err;
  }
  expectSameAsWhole(chunked);
}

TEST_F(Farm, EveryOtherFrameInTwoRunsGivesTheWholeRunsBytes) {
  TempFolder interleaved;
  for (const char* chunk : {"1-6x2", "1-6y2"}) {
    const ToolRun run = render(interleaved, chunk, {"--threads", "1"});
    ASSERT_EQ(run.exitCode, 0) << chunk << ": " << run.err;
  }
  expectSameAsWhole(interleaved);
}

// A stopped run leaves whole frames, a truncated file from elsewhere, a frame with only one of
// its two outputs: the resumed run renders what is missing or broken and leaves the rest.
TEST_F(Farm, SkipExistingRendersOnlyFramesNotWholeOnDisk) {
  TempFolder resumed;
  const ToolRun stopped = render(resumed, "1-4");
  ASSERT_EQ(stopped.exitCode, 0) << stopped.err;
  const std::string png = FileBytes(resumed / "out.0002.png");
  std::ofstream(resumed / "out.0002.png", std::ios::binary) << png.substr(0, png.size() / 2);
  fs::remove(resumed / "sheet.0003.png");
  struct stat kept {};
  ASSERT_EQ(stat((resumed / "out.0001.png").c_str(), &kept), 0);

  const ToolRun run = render(resumed, "1-6", {"--skip-existing"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.err.starts_with("pelund-render: frames 1,4 on disk already, left as they are")) << run.err;
  EXPECT_EQ(run.err.find("frame 1 ("), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("frame 2 (1/4)"), std::string::npos) << run.err;
  struct stat after {};
  ASSERT_EQ(stat((resumed / "out.0001.png").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, kept.st_ino) << "frame 1 was written again";
  expectSameAsWhole(resumed);

  const ToolRun again = render(resumed, "1-6", {"--skip-existing"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_TRUE(again.err.starts_with("pelund-render: frames 1-6 on disk already")) << again.err;
}

}  // namespace
}  // namespace preview_test
