// The working memory the tool says a frame, or a sequence's frames at once, need, against the
// peak resident memory of a real run: the estimate must never fall short of it, nor, for a
// frame, be so far above it that a frame the machine could render is refused.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "NamedCases.h"
#include "PreviewSupport.h"
#include "UnderAddressSanitizer.h"

extern char** environ;  // NOLINT(bugprone-reserved-identifier): POSIX's own name

namespace preview_test {
namespace {

// The peak resident bytes of one run of the tool, as GNU time reads them from the system's
// accounting of its child. Not from a child of this test itself: a child spawned from this
// process starts its account with this process's own peak.
double PeakBytesOfRun(const std::vector<std::string>& arguments, const fs::path& folder) {
  const fs::path report = folder / "peak.txt";
  std::vector<std::string> command{"/usr/bin/time", "-f", "%M", "-o", report.string(), PELUND_RENDER_PATH};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (std::string& argument : command) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  constexpr double KIB = 1024;
  return std::stod(FileBytes(report)) * KIB;
}

// The estimate, as the refusal under a limit of one byte states it ("would need 3.2 MiB").
double EstimatedBytes(const std::vector<std::string>& arguments) {
  std::vector<std::string> limited = arguments;
  limited.insert(limited.end(), {"--max-memory", "1"});
  const ToolRun run = RunTool(limited);
  const std::string lead = "would need ";
  const std::size_t at = run.err.find(lead);
  if (at == std::string::npos) return -1;
  std::istringstream figure(run.err.substr(at + lead.size()));
  double value = 0;
  std::string unit;
  figure >> value >> unit;
  const double scale = unit == "GiB" ? 1 << 30 : unit == "MiB" ? 1 << 20 : unit == "KiB" ? 1 << 10 : 1;
  return value * scale;
}

// What a sequence's frames at once take, as --info --json states it.
double AtOnceBytes(const std::vector<std::string>& arguments) {
  std::vector<std::string> info = arguments;
  info.insert(info.end(), {"--info", "--json"});
  const ToolRun run = RunTool(info);
  const std::string key = "\"memoryAtOnceBytes\": ";
  const std::size_t at = run.out.find(key);
  if (run.exitCode != 0 || at == std::string::npos) return -1;
  return std::stod(run.out.substr(at + key.size()));
}

struct FrameCase {
  std::string name;
  int width, height;
  OIIO::TypeDesc type;
  std::string layers;  // the layers' file ending
  std::string output;
};

// Estimates more than this above the peak refuse frames that would fit.
constexpr double MOST_ABOVE_PEAK = 1.5;
using pelund::test::PrintTo;

class MemoryEstimate : public ::testing::TestWithParam<FrameCase> {};

TEST_P(MemoryEstimate, IsAtLeastThePeakOfARealRunAndAtMostHalfAsMuchAgain) {
  if (pelund::test::UNDER_ADDRESS_SANITIZER) GTEST_SKIP() << "the sanitizer's own memory is no part of the estimate";
  const FrameCase& c = GetParam();
  TempFolder folder;
  const fs::path input = folder / ("in." + c.layers), original = folder / ("orig." + c.layers);
  WritePicture(input, PatternPicture(c.width, c.height, 1), 4, c.type);
  WritePicture(original, PatternPicture(c.width, c.height, 2), 4, c.type);
  const std::vector<std::string> arguments{"--input",         input.string(), "--original",
                                           original.string(), "-o",           (folder / c.output).string()};
  const double estimate = EstimatedBytes(arguments);
  const double peak = PeakBytesOfRun(arguments, folder.path());
  ASSERT_GT(estimate, 0);
  ASSERT_GT(peak, 0);
  const std::string figures =
      "estimate " + std::to_string(estimate / (1 << 20)) + " MiB, peak " + std::to_string(peak / (1 << 20)) + " MiB";
  EXPECT_GE(estimate, peak) << figures;
  EXPECT_LE(estimate, MOST_ABOVE_PEAK * peak) << figures;
}

// Frames of a sequence are decoded ahead of the one rendering and encoded behind it: their
// layers and outputs count too, as --info states them. How many are in flight varies from run
// to run, so only the lower bound holds.
TEST(MemoryEstimate, IsAtLeastThePeakOfASequence) {
  if (pelund::test::UNDER_ADDRESS_SANITIZER) GTEST_SKIP() << "the sanitizer's own memory is no part of the estimate";
  constexpr int FRAMES = 6;
  TempFolder folder;
  for (int frame = 1; frame <= FRAMES; ++frame) {
    const std::string number = "000" + std::to_string(frame);
    WritePicture(folder / ("in." + number + ".exr"), PatternPicture(1600, 1200, frame), 4, OIIO::TypeDesc::HALF);
    WritePicture(folder / ("orig." + number + ".exr"), PatternPicture(1600, 1200, frame + FRAMES), 4,
                 OIIO::TypeDesc::HALF);
  }
  const std::vector<std::string> arguments{
      "--input",  (folder / "in.####.exr").string(), "--original", (folder / "orig.####.exr").string(),
      "--frames", "1-" + std::to_string(FRAMES),     "-o",         (folder / "out.####.exr").string(),
      "-q"};
  const double estimate = AtOnceBytes(arguments);
  const double peak = PeakBytesOfRun(arguments, folder.path());
  ASSERT_GT(estimate, 0);
  ASSERT_GT(peak, 0);
  EXPECT_GE(estimate, peak) << "estimate " << estimate / (1 << 20) << " MiB, peak " << peak / (1 << 20) << " MiB";
}

INSTANTIATE_TEST_SUITE_P(Frames, MemoryEstimate,
                         ::testing::Values(FrameCase{"Png8", 1600, 1200, OIIO::TypeDesc::UINT8, "png", "out.png"},
                                           FrameCase{"Png16", 1200, 900, OIIO::TypeDesc::UINT16, "png", "out.png"},
                                           FrameCase{"Png8ToExr", 1600, 1200, OIIO::TypeDesc::UINT8, "png", "out.exr"},
                                           FrameCase{"Png8At4K", 3840, 2160, OIIO::TypeDesc::UINT8, "png", "out.png"},
                                           FrameCase{"ExrHalfAt4K", 3840, 2160, OIIO::TypeDesc::HALF, "exr", "out.exr"},
                                           FrameCase{"ExrHalfToPng", 1600, 1200, OIIO::TypeDesc::HALF, "exr",
                                                     "out.png"}),
                         pelund::test::CaseName<FrameCase>);

// Frames decoded ahead and encoding behind the render: enough of them that every place of the
// pipeline is taken, each frame its own pictures.
TEST(SequenceMemory, IsAtLeastThePeakOfARealRun) {
  if (pelund::test::UNDER_ADDRESS_SANITIZER) GTEST_SKIP() << "the sanitizer's own memory is no part of the estimate";
  constexpr int FRAMES = 20;
  TempFolder folder;
  for (int frame = 1; frame <= FRAMES; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "in.%04d.png", frame);
    WritePicture(folder / name, PatternPicture(960, 720, frame), 4, OIIO::TypeDesc::UINT8);
  }
  WritePicture(folder / "orig.png", PatternPicture(960, 720, 0), 4, OIIO::TypeDesc::UINT8);
  const std::vector<std::string> arguments{"--input",    (folder / "in.####.png").string(),
                                           "--original", (folder / "orig.png").string(),
                                           "-o",         (folder / "out.####.png").string()};
  const double estimate = AtOnceBytes(arguments);
  const double peak = PeakBytesOfRun(arguments, folder.path());
  ASSERT_GT(estimate, 0);
  ASSERT_GT(peak, 0);
  EXPECT_GE(estimate, peak) << "estimate " << estimate / (1 << 20) << " MiB, peak " << peak / (1 << 20) << " MiB";
}

}  // namespace
}  // namespace preview_test
