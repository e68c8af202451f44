// The tool on a file system that is full: every kind of output fails with exit status 1 and
// one line naming the file and the reason, and leaves the earlier file as it was.
#include <gmock/gmock.h>

#include "NamedCases.h"
#include "PreviewSupport.h"
#include "SmallFileSystem.h"

namespace preview_test {
namespace {

struct FullDiskCase {
  std::string name;
  std::vector<std::string> output;  // options naming files on the full disk, "{disk}/" its folder
  std::string failing;              // the file the message names
};
using pelund::test::PrintTo;

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, FailsNamingTheFileAndKeepsTheEarlierOne) {
  const FullDiskCase& c = GetParam();
  const pelund::test::SmallFileSystem disk(std::size_t{512} * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
  TempFolder folder;
  WritePicture(folder / "in.png", PatternPicture(40, 30, 1), 4, OIIO::TypeDesc::UINT16);
  WritePicture(folder / "orig.png", PatternPicture(40, 30, 2), 4, OIIO::TypeDesc::UINT16);
  std::ofstream(disk.path() / c.failing) << "the earlier render";
  disk.fill();
  std::vector<std::string> arguments = {"--input", (folder / "in.png").string(), "--original",
                                        (folder / "orig.png").string()};
  for (std::string argument : c.output) {
    if (argument.starts_with("{disk}/")) argument = (disk.path() / argument.substr(7)).string();
    arguments.push_back(argument);
  }
  const ToolRun run = RunTool(arguments);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, ::testing::StartsWith("pelund-render: '" + (disk.path() / c.failing).string() +
                                             "': cannot be written: No space left on device"));
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(FileBytes(disk.path() / c.failing), "the earlier render");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(disk.path())) names.push_back(entry.path().filename().string());
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("filler", c.failing));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, FullDisk,
    ::testing::Values(FullDiskCase{"Png", {"-o", "{disk}/out.png"}, "out.png"},
                      FullDiskCase{"Bmp", {"-o", "{disk}/out.bmp"}, "out.bmp"},
                      FullDiskCase{"Jpeg", {"-o", "{disk}/out.jpg"}, "out.jpg"},
                      FullDiskCase{"Tiff", {"-o", "{disk}/out.tif"}, "out.tif"},
                      FullDiskCase{"OpenExr", {"-o", "{disk}/out.exr"}, "out.exr"},
                      FullDiskCase{"ContactSheet", {"--contact-sheet", "{disk}/sheet.png"}, "sheet.png"},
                      FullDiskCase{"SequenceFrames", {"--frames", "1-3", "-o", "{disk}/out.####.png"}, "out.0001.png"}),
    pelund::test::CaseName<FullDiskCase>);

}  // namespace
}  // namespace preview_test
