// --info --json read by a JSON parser of another program (Python's), against what a real render
// of the same command line writes: the extent the plug-in negotiates is the output's.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "NamedCases.h"
#include "PreviewSupport.h"

namespace preview_test {
namespace {

struct InfoCase {
  std::string name;
  std::vector<std::string> arguments;
};

using pelund::test::PrintTo;

// Python reads the JSON and prints the fields asked for, one a line; the expression quotes
// with double quotes, the shell's being single.
std::vector<std::string> Fields(const fs::path& json, const std::string& expression) {
  TempFolder scratch;
  const fs::path out = scratch / "fields";
  const std::string command = "python3 -c 'import json, sys\nd = json.load(open(sys.argv[1]))\nfor v in (" +
                              expression + "): print(v)' '" + json.string() + "' >'" + out.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(out);
  std::vector<std::string> fields;
  for (std::string line; std::getline(in, line);) fields.push_back(line);
  return fields;
}

class RunInfo : public ::testing::TestWithParam<InfoCase> {};

TEST_P(RunInfo, JsonExtentIsTheRenderedOutputsAndNothingIsWritten) {
  TempFolder folder;
  WritePicture(folder / "in.png", PatternPicture(8, 6, 1), 4, OIIO::TypeDesc::UINT8);
  WritePicture(folder / "orig.png", PatternPicture(10, 4, 2), 3, OIIO::TypeDesc::UINT16);
  std::vector<std::string> arguments = {"--input",    (folder / "in.png").string(),
                                        "--original", (folder / "orig.png").string(),
                                        "-o",         (folder / "out.exr").string()};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  std::vector<std::string> info = arguments;
  info.insert(info.end(), {"--info", "--json"});

  const ToolRun described = RunTool(info);
  ASSERT_EQ(described.exitCode, 0) << described.err;
  EXPECT_FALSE(fs::exists(folder / "out.exr"));
  const fs::path json = folder / "info.json";
  std::ofstream(json) << described.out;
  const std::vector<std::string> fields =
      Fields(json,
             "d[\"extent\"][\"left\"], d[\"extent\"][\"top\"], d[\"extent\"][\"width\"], "
             "d[\"extent\"][\"height\"], d[\"layers\"][1][\"channels\"], d[\"layers\"][1][\"bitsPerChannel\"], "
             "d[\"settings\"][\"depth\"], d[\"outputs\"][0][\"output\"]");

  const ToolRun rendered = RunTool(arguments);
  ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
  const FileImage out = ReadFile(folder / "out.exr");
  EXPECT_EQ(fields, (std::vector<std::string>{std::to_string(out.originX), std::to_string(out.originY),
                                              std::to_string(out.width), std::to_string(out.height), "3", "16", "16",
                                              (folder / "out.exr").string()}));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunInfo,
    ::testing::Values(InfoCase{"FilesOwnOrigins", {}},
                      InfoCase{"InputOffsetOnTop", {"--input-origin", "3,-2", "--placement", "on-top"}},
                      InfoCase{"OriginalOffsetDownsampled", {"--original-origin", "-5,4", "--downsample", "2"}}),
    pelund::test::CaseName<InfoCase>);

}  // namespace
}  // namespace preview_test
