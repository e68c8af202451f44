// The progress of a sequence as a terminal of a given width shows it.
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PreviewSupport.h"

namespace preview_test {
namespace {

struct TerminalRun {
  int exitCode = -1;
  std::string screen;  // everything the tool wrote to the terminal
};

// Runs the tool with a pseudo-terminal of width columns as its standard streams.
TerminalRun RunOnTerminal(const std::vector<std::string>& arguments, int width) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(width);
  size.ws_row = 24;
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child < 0) throw std::runtime_error("forkpty failed");
  if (child == 0) {
    std::vector<std::string> words = {PELUND_RENDER_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(PELUND_RENDER_PATH, argv.data());
    _exit(127);
  }
  TerminalRun run;
  char buffer[4096];
  for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) run.screen.append(buffer, got);
  close(terminal);
  int status = 0;
  waitpid(child, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The lines the terminal showed in turn: split at carriage returns and newlines, with the
// erase-to-end-of-line sequence taken out.
std::vector<std::string> DrawnLines(std::string screen) {
  for (size_t at; (at = screen.find("\x1b[K")) != std::string::npos;) screen.erase(at, 3);
  std::vector<std::string> lines;
  std::string line;
  for (char c : screen) {
    if (c == '\r' || c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

class ProgressOnTerminal : public ::testing::TestWithParam<int> {};

TEST_P(ProgressOnTerminal, OneBarFittedToTheWidthEndingAtTheLastFrame) {
  const int width = GetParam();
  TempFolder folder;
  WritePicture(folder / "in.png", PatternPicture(6, 4, 1), 4, OIIO::TypeDesc::UINT8);
  WritePicture(folder / "orig.png", PatternPicture(6, 4, 2), 4, OIIO::TypeDesc::UINT8);
  const TerminalRun run =
      RunOnTerminal({"--input", (folder / "in.png").string(), "--original", (folder / "orig.png").string(), "--frames",
                     "1-12", "-o", (folder / "out.#.png").string()},
                    width);
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  std::vector<std::string> lines = DrawnLines(run.screen);
  ASSERT_GE(lines.size(), 2u) << run.screen;
  EXPECT_TRUE(lines.back().starts_with("pelund-render: 12 frames in ")) << "the summary after the bar";
  lines.pop_back();
  for (const std::string& line : lines) {
    EXPECT_LT(static_cast<int>(line.size()), width) << line;
    EXPECT_TRUE(line.starts_with("[")) << line;
  }
  EXPECT_LE(lines.size(), 12u);
  EXPECT_NE(lines.back().find("12/12"), std::string::npos) << lines.back();
  EXPECT_NE(lines.back().find(" fps "), std::string::npos) << lines.back();
  EXPECT_TRUE(run.screen.ends_with("\r\n")) << "the bar's line ends before the shell's prompt";
}

INSTANTIATE_TEST_SUITE_P(Widths, ProgressOnTerminal, ::testing::Values(40, 120),
                         [](const auto& info) { return std::to_string(info.param) + "Columns"; });

}  // namespace
}  // namespace preview_test
