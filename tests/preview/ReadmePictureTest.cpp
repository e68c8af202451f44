// The README's first preview: its command, as printed, renders the picture shown beside it.
#include <fstream>
#include <iterator>
#include <sstream>

#include "PreviewSupport.h"

namespace preview_test {
namespace {

constexpr char PICTURE[] = "docs/first-preview.png";
constexpr char TOOL[] = "dist/bin/pelund-render";
constexpr char SAMPLES[] = "dist/preview/";

// The README's command line that writes the picture's file, split into words.
std::vector<std::string> FirstPreviewCommand() {
  std::ifstream readme(fs::path(PELUND_SOURCE_DIR) / "README.md");
  for (std::string line; std::getline(readme, line);) {
    std::istringstream words(line);
    std::vector<std::string> command{std::istream_iterator<std::string>(words), {}};
    if (!command.empty() && command.front() == TOOL && line.ends_with(" -o " + fs::path(PICTURE).filename().string()))
      return command;
  }
  return {};
}

TEST(ReadmePicture, IsWhatTheFirstPreviewCommandRenders) {
  std::vector<std::string> command = FirstPreviewCommand();
  ASSERT_FALSE(command.empty()) << "README.md has no line '" << TOOL << " ... -o first-preview.png'";
  TempFolder folder;
  // The sample layers as `make` renders them, here into the scratch folder.
  const ToolRun samples = RunTool({"--samples", "--out-dir", folder.path().string()});
  ASSERT_EQ(samples.exitCode, 0) << samples.err;
  command.erase(command.begin());
  for (std::string& word : command)
    if (word.starts_with(SAMPLES)) word = (folder / word.substr(std::string_view(SAMPLES).size())).string();
  command.back() = (folder / command.back()).string();
  const ToolRun run = RunTool(command);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const FileImage rendered = ReadFile(command.back());
  const FileImage shown = ReadFile(fs::path(PELUND_SOURCE_DIR) / PICTURE);
  EXPECT_EQ(rendered.width, shown.width);
  EXPECT_EQ(rendered.height, shown.height);
  EXPECT_TRUE(rendered.values == shown.values)
      << PICTURE << " differs from what its command renders now; render it again with -o " << PICTURE;
}

}  // namespace
}  // namespace preview_test
