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
  for (const char* text : {"--input",         "--original",   "--input-origin", "--original-origin", "-o, --output",
                           "--contact-sheet", "--backdrop",   "--mode",         "--opacity",         "--placement",
                           "--rgb-only",      "--depth",      "--downsample",   "--plugin",          "--frames",
                           "--out-dir",       "--list-modes", "0  success",     "1  the plug-in",    "2  bad usage"})
    EXPECT_NE(run.out.find(text), std::string::npos) << text;
}

TEST(CommandLine, AnInstalledCopyLoadsThePluginInstalledBesideIt) {
  const TempFolder install;
  const fs::path root = fs::canonical(install.path());
  fs::create_directories(root / "bin");
  fs::create_directories(root / "lib");
  const fs::path program = root / "bin" / "pelund-render";
  const fs::path plugin = root / "lib" / fs::path(PELUND_PLUGIN_PATH).filename();
  fs::copy_file(PELUND_RENDER_PATH, program);
  fs::copy_file(PELUND_PLUGIN_PATH, plugin);

  const ToolRun help = RunTool({"--help"}, program);
  EXPECT_NE(help.out.find("(default " + plugin.string() + ")"), std::string::npos) << help.out;
  const ToolRun modes = RunTool({"--list-modes"}, program);
  EXPECT_EQ(modes.exitCode, 0) << modes.err;

  fs::remove(plugin);
  const ToolRun fallback = RunTool({"--help"}, program);
  EXPECT_NE(fallback.out.find("(default " + fs::path(PELUND_PLUGIN_PATH).string() + ")"), std::string::npos)
      << fallback.out;
}

}  // namespace
}  // namespace preview_test
