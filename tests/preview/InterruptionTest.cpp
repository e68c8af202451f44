// A sequence stopped by a real signal, sent to the tool running as a child process: on SIGINT,
// SIGTERM and SIGHUP it drops what is being written, says which frames were written and exits
// with 128 + the signal; after SIGKILL only whole frames remain.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "FrameList.h"
#include "NamedCases.h"
#include "PreviewSupport.h"

extern char** environ;

namespace preview_test {
namespace {

constexpr int SIDE = 256;
constexpr int FRAMES = 5000;  // far more than are written before the signal

struct Child {
  pid_t pid = -1;
  int status = 0;
};

// A long sequence into folder, its standard error into log.
Child StartSequence(const TempFolder& folder, const fs::path& log) {
  WritePicture(folder / "in.png", PatternPicture(SIDE, SIDE, 1), 4, OIIO::TypeDesc::UINT16);
  std::vector<std::string> arguments = {PELUND_RENDER_PATH,
                                        "--input",
                                        (folder / "in.png").string(),
                                        "--original",
                                        (folder / "in.png").string(),
                                        "--frames",
                                        "1-" + std::to_string(FRAMES),
                                        "-o",
                                        (folder / "out.####.png").string()};
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  Child child;
  EXPECT_EQ(posix_spawn(&child.pid, PELUND_RENDER_PATH, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

// Once the first frame is in place, so that the signal comes mid-sequence.
void SignalAfterTheFirstFrame(Child& child, const TempFolder& folder, int signal) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(folder / "out.0001.png") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(fs::exists(folder / "out.0001.png")) << "no frame written";
  kill(child.pid, signal);
  waitpid(child.pid, &child.status, 0);
}

std::string Frame(int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "out.%04d.png", frame);
  return name;
}

// Every file but the input is a frame, whole.
void ExpectWholeFramesOnly(const TempFolder& folder, std::vector<std::string> names) {
  names.erase(std::remove(names.begin(), names.end(), "in.png"), names.end());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_THAT(name, ::testing::MatchesRegex("out\\.[0-9]{4}\\.png"));
    const FileImage frame = ReadFile(folder / name);
    EXPECT_EQ(frame.width, SIDE);
    EXPECT_EQ(frame.height, SIDE);
  }
}

struct SignalCase {
  std::string name;
  int signal;
};
using pelund::test::PrintTo;

class StoppedBySignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(StoppedBySignal, LeavesTheWrittenFramesAndSaysWhich) {
  const SignalCase& c = GetParam();
  TempFolder folder, logs;
  Child child = StartSequence(folder, logs / "err");
  SignalAfterTheFirstFrame(child, folder, c.signal);
  ASSERT_TRUE(WIFEXITED(child.status)) << "ended by the signal itself";
  EXPECT_EQ(WEXITSTATUS(child.status), 128 + c.signal);

  const std::string err = FileBytes(logs / "err");
  ASSERT_TRUE(err.ends_with("\n")) << err;
  const std::string last = err.substr(err.rfind('\n', err.size() - 2) + 1);
  // Frames are encoded side by side, so those written need not be the first few.
  const std::string said = "pelund-render: stopped by " + c.name + "; frames written: ";
  ASSERT_TRUE(last.starts_with(said)) << last;
  const std::vector<int> written =
      pelund::render::ParseFrameList("frames written", last.substr(said.size(), last.size() - said.size() - 1));
  EXPECT_LT(written.size(), static_cast<size_t>(FRAMES));
  std::vector<std::string> expected = {"in.png"};
  for (int frame : written) expected.push_back(Frame(frame));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder.fileNames(), expected) << "exactly the frames said, and no temporary";
  ExpectWholeFramesOnly(folder, folder.fileNames());
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedBySignal,
                         ::testing::Values(SignalCase{"SIGINT", SIGINT}, SignalCase{"SIGTERM", SIGTERM},
                                           SignalCase{"SIGHUP", SIGHUP}),
                         pelund::test::CaseName<SignalCase>);

bool TakesUnnamedFiles(const fs::path& folder) {
  const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

TEST(KilledSequence, LeavesWholeFramesOnly) {
  TempFolder folder, logs;
  if (!TakesUnnamedFiles(folder.path()))
    GTEST_SKIP() << "the file system has no unnamed files; the help says what a kill may leave there";
  Child child = StartSequence(folder, logs / "err");
  SignalAfterTheFirstFrame(child, folder, SIGKILL);
  ASSERT_TRUE(WIFSIGNALED(child.status));
  ExpectWholeFramesOnly(folder, folder.fileNames());
}

}  // namespace
}  // namespace preview_test
