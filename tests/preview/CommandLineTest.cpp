// What the tool tells a person or a script without rendering.
#include "PreviewSupport.h"

namespace preview_test {
namespace {

TEST(CommandLine, ListModesShowsTheMenuAsThePluginDeclaredIt) {
  const ToolRun run = RunTool({"--list-modes"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::stringstream lines(run.out);
  const std::vector<std::string> items = ModeMenuItems();
  ASSERT_EQ(items.size(), 41u);
  std::string line;
  for (size_t i = 0; i < items.size(); ++i) {
    ASSERT_TRUE(std::getline(lines, line)) << "item " << i + 1 << " missing";
    EXPECT_EQ(line, std::to_string(i + 1) + "\t" + (items[i] == "(-" ? "(divider)" : items[i]));
  }
  EXPECT_FALSE(std::getline(lines, line)) << "extra line: " << line;
}

TEST(CommandLine, HelpDocumentsEveryOptionAndTheExitStatuses) {
  const ToolRun run = RunTool({"--help"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* text : {"--input", "--original", "--input-origin", "--original-origin", "-o, --output",
                           "--contact-sheet", "--backdrop", "--mode", "--opacity", "--placement", "--rgb-only",
                           "--depth", "--downsample", "--plugin", "--frames", "--out-dir", "--list-modes",
                           "0  success", "1  the plug-in", "2  bad usage"})
    EXPECT_NE(run.out.find(text), std::string::npos) << text;
}

}  // namespace
}  // namespace preview_test
