// What the tool does with a command line as a whole: the exit status, the files it leaves
// and the first line it prints, and what it tells a person or a script without rendering.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "NamedCases.h"
#include "PelundPlugin.h"
#include "PreviewSupport.h"

namespace preview_test {
namespace {

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Every file under folder, by its path relative to it.
std::vector<std::string> FilesUnder(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

struct CommandCase {
  std::string name;
  std::vector<std::string> arguments;  // "{dir}/" stands for the scratch folder
  int exitCode = 0;
  std::string firstOut, firstErr;     // the first line each stream must start with ("" for empty)
  std::vector<std::string> newFiles;  // besides in.png and orig.png
};

using pelund::test::PrintTo;

class CommandLine : public ::testing::TestWithParam<CommandCase> {
 protected:
  void SetUp() override {
    WritePicture(folder_ / "in.png", PatternPicture(8, 6, 1), 4, OIIO::TypeDesc::UINT8);
    WritePicture(folder_ / "orig.png", PatternPicture(8, 6, 2), 4, OIIO::TypeDesc::UINT8);
  }

  std::vector<std::string> expanded(const std::vector<std::string>& arguments) const {
    std::vector<std::string> result;
    for (std::string argument : arguments) {
      if (argument.starts_with("{dir}/")) argument = (folder_ / argument.substr(6)).string();
      result.push_back(argument);
    }
    return result;
  }

  TempFolder folder_;
};

TEST_P(CommandLine, ExitsLeavesFilesAndSaysAsExpected) {
  const CommandCase& c = GetParam();
  const ToolRun run = RunTool(expanded(c.arguments));
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_TRUE(c.firstOut.empty() ? run.out.empty() : FirstLine(run.out).starts_with(c.firstOut)) << run.out;
  EXPECT_TRUE(c.firstErr.empty() ? run.err.empty() : FirstLine(run.err).starts_with(c.firstErr)) << run.err;
  std::vector<std::string> files = c.newFiles;
  files.insert(files.end(), {"in.png", "orig.png"});
  std::sort(files.begin(), files.end());
  EXPECT_EQ(FilesUnder(folder_.path()), files);
}

const std::vector<std::string> IMAGES = {"--input", "{dir}/in.png", "--original", "{dir}/orig.png"};

std::vector<std::string> WithImages(std::vector<std::string> extra) {
  extra.insert(extra.begin(), IMAGES.begin(), IMAGES.end());
  return extra;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandLine,
    ::testing::Values(
        CommandCase{.name = "BareCommandPrintsUsage",
                    .exitCode = 2,
                    .firstErr = "pelund-render: renders PelundComposite through the simulated host; nothing to do."},
        CommandCase{.name = "Help",
                    .arguments = {"--help"},
                    .firstOut = "pelund-render: renders PelundComposite through the simulated host."},
        CommandCase{.name = "ListModes", .arguments = {"--list-modes"}, .firstOut = "item  menu text"},
        CommandCase{.name = "Samples",
                    .arguments = {"--samples", "--out-dir", "{dir}/samples"},
                    .firstOut = std::string(PELUND_EFFECT_NAME) + ", v1.01",
                    .newFiles = {"samples/contact-sheet-behind.png", "samples/contact-sheet-on-top.png",
                                 "samples/sample-input.png", "samples/sample-original.png"}},
        CommandCase{.name = "OutDirWithoutSamples",
                    .arguments = {"--out-dir", "{dir}/samples"},
                    .exitCode = 2,
                    .firstErr = "pelund-render: --out-dir: only with --samples"},
        CommandCase{.name = "SettingsWithoutImages",
                    .arguments = {"--opacity", "50"},
                    .exitCode = 2,
                    .firstErr = "pelund-render: --input and --original: missing"},
        CommandCase{.name = "SamplesWithAnImage",
                    .arguments = {"--samples", "--input", "{dir}/in.png"},
                    .exitCode = 2,
                    .firstErr = "pelund-render: --input: not with --samples"},
        CommandCase{.name = "OneFrame", .arguments = WithImages({"-o", "{dir}/out.png"}), .newFiles = {"out.png"}},
        CommandCase{.name = "AliasAndOiiotoolOrigin",
                    .arguments = WithImages({"--mode", "color-dodge", "--input-origin", "+2-1", "-o", "{dir}/out.tif"}),
                    .firstErr = "pelund-render: TIFF holds no negative position: the origin 2,-1 of '",
                    .newFiles = {"out.tif"}},
        CommandCase{.name = "TiffAtAPositiveOriginSaysNothing",
                    .arguments = WithImages({"--input-origin", "+2+1", "-o", "{dir}/out.tif"}),
                    .newFiles = {"out.tif"}},
        CommandCase{.name = "FrameListIntoASequence",
                    .arguments = WithImages({"--frames", "1-5x2", "-o", "{dir}/out.#.png"}),
                    .firstErr = "frame 1 (1/3) ",
                    .newFiles = {"out.0001.png", "out.0003.png", "out.0005.png"}},
        CommandCase{.name = "MisspeltOptionGetsTheNearest",
                    .arguments = WithImages({"--opactiy", "50", "-o", "{dir}/out.png"}),
                    .exitCode = 2,
                    .firstErr = "pelund-render: --opactiy: unknown option; did you mean --opacity? see --help"},
        CommandCase{.name = "FarFromAnyOption",
                    .arguments = WithImages({"--colourise", "-o", "{dir}/out.png"}),
                    .exitCode = 2,
                    .firstErr = "pelund-render: --colourise: unknown option; see --help"},
        CommandCase{.name = "OutputGivenTwice",
                    .arguments = WithImages({"-o", "{dir}/a.png", "--output", "{dir}/b.png"}),
                    .exitCode = 2,
                    .firstErr = "pelund-render: --output: given twice; give each option once"},
        CommandCase{.name = "ModeGivenTwiceAsEqualsAndApart",
                    .arguments = WithImages({"--mode=add", "--mode", "screen", "-o", "{dir}/out.png"}),
                    .exitCode = 2,
                    .firstErr = "pelund-render: --mode: given twice"},
        CommandCase{.name = "FlagWithAValue",
                    .arguments = {"--list-modes=all"},
                    .exitCode = 2,
                    .firstErr = "pelund-render: --list-modes: takes no value"},
        CommandCase{.name = "ValueMissingAtTheEnd",
                    .arguments = WithImages({"-o", "{dir}/out.png", "--mode"}),
                    .exitCode = 2,
                    .firstErr = "pelund-render: --mode: needs a value"},
        CommandCase{.name = "OpacityBetweenZeroAndOneSaysItIsPercent",
                    .arguments = WithImages({"--opacity", "0.5", "-o", "{dir}/out.png"}),
                    .firstErr = "pelund-render: --opacity '0.5': taken as 0.5 percent; for a 0-to-1 mix of 0.5 "
                                "write 50%",
                    .newFiles = {"out.png"}},
        CommandCase{.name = "OpacityWithAPercentSignIsQuiet",
                    .arguments = WithImages({"--opacity", "0.5%", "-o", "{dir}/out.png"}),
                    .newFiles = {"out.png"}},
        CommandCase{.name = "Version",
                    .arguments = {"--version"},
                    .firstOut = "pelund-render " + std::to_string(PELUND_MAJOR_VERSION) + "." +
                                std::to_string(PELUND_MINOR_VERSION) + "." + std::to_string(PELUND_BUG_VERSION) +
                                " (release, build " + std::to_string(PELUND_BUILD_VERSION) + ")"},
        CommandCase{.name = "VersionOfAPluginThatIsNotThere",
                    .arguments = {"--version", "--plugin", "{dir}/none.so"},
                    .exitCode = 2,
                    .firstOut = "pelund-render ",
                    .firstErr = "pelund-render: --plugin '"},
        CommandCase{.name = "ListFormats", .arguments = {"--list-formats"}, .firstOut = "format      read  write"},
        CommandCase{.name = "QuietSequenceSaysNothing",
                    .arguments = WithImages({"--frames", "1-2", "-o", "{dir}/out.#.png", "--quiet"}),
                    .newFiles = {"out.0001.png", "out.0002.png"}},
        CommandCase{.name = "QuietOpacityNoteHeldBack",
                    .arguments = WithImages({"--opacity", "0.5", "-q", "-o", "{dir}/out.png"}),
                    .newFiles = {"out.png"}},
        CommandCase{.name = "QuietSamplesPrintNothing",
                    .arguments = {"--samples", "--out-dir", "{dir}/samples", "-q"},
                    .newFiles = {"samples/contact-sheet-behind.png", "samples/contact-sheet-on-top.png",
                                 "samples/sample-input.png", "samples/sample-original.png"}},
        CommandCase{.name = "VerboseFrameSaysItsPhases",
                    .arguments = WithImages({"-v", "-o", "{dir}/out.png"}),
                    .firstErr = "frame 0 (1/1) ",
                    .newFiles = {"out.png"}},
        CommandCase{.name = "QuietAndVerbose",
                    .arguments = WithImages({"-q", "--verbose", "-o", "{dir}/out.png"}),
                    .exitCode = 2,
                    .firstErr = "pelund-render: --quiet and --verbose: give one of them"},
        CommandCase{.name = "NoThreads",
                    .arguments = WithImages({"--threads", "0", "-o", "{dir}/out.png"}),
                    .exitCode = 2,
                    .firstErr = "pelund-render: --threads '0': threads run from 1 to"},
        CommandCase{.name = "OneThread",
                    .arguments = WithImages({"--threads", "1", "--frames", "1-2", "-o", "{dir}/out.#.png"}),
                    .firstErr = "frame 1 (1/2) ",
                    .newFiles = {"out.0001.png", "out.0002.png"}},
        CommandCase{.name = "InfoRendersNothing",
                    .arguments = WithImages({"--info", "-o", "{dir}/out.png", "--contact-sheet", "{dir}/sheet.png"}),
                    .firstOut = "--input         "},
        CommandCase{.name = "InfoRefusesWhatTheRunWould",
                    .arguments = WithImages({"--info", "-o", "{dir}/missing/out.png"}),
                    .exitCode = 2,
                    .firstErr = "pelund-render: -o '"},
        CommandCase{.name = "InfoAsJson",
                    .arguments = WithImages({"--info", "--json", "-o", "{dir}/out.png"}),
                    .firstOut = "{"},
        CommandCase{.name = "ModesAsJson", .arguments = {"--list-modes", "--json"}, .firstOut = "{"},
        CommandCase{.name = "JsonOfNothing",
                    .arguments = WithImages({"--json", "-o", "{dir}/out.png"}),
                    .exitCode = 2,
                    .firstErr = "pelund-render: --json: only with --info or --list-modes"},
        CommandCase{.name = "TileSizeOfNothing",
                    .arguments = WithImages({"--tile-size", "0x10", "--contact-sheet", "{dir}/sheet.png"}),
                    .exitCode = 2,
                    .firstErr = "pelund-render: --tile-size '0x10': tile sides run from 1 to"},
        CommandCase{.name = "TileSizeWithoutASheet",
                    .arguments = WithImages({"--tile-size", "320", "-o", "{dir}/out.png"}),
                    .exitCode = 2,
                    .firstErr = "pelund-render: --tile-size: only with --contact-sheet or --samples"},
        CommandCase{.name = "ModesNamingNoItem",
                    .arguments = WithImages({"--modes", "screen,plus", "--contact-sheet", "{dir}/sheet.png"}),
                    .exitCode = 2,
                    .firstErr = "pelund-render: --modes 'plus': no menu item does exactly this operation"},
        CommandCase{.name = "ModesTwice",
                    .arguments = WithImages({"--modes", "screen,13", "--contact-sheet", "{dir}/sheet.png"}),
                    .exitCode = 2,
                    .firstErr = "pelund-render: --modes '13': \"Screen\" is in the list already"},
        CommandCase{.name = "SamplesOfTwoModesSmall",
                    .arguments = {"--samples", "--out-dir", "{dir}/s", "--modes", "add,screen", "--tile-size", "64"},
                    .firstOut = std::string(PELUND_EFFECT_NAME) + ", v1.01",
                    .newFiles = {"s/contact-sheet-behind.png", "s/contact-sheet-on-top.png", "s/sample-input.png",
                                 "s/sample-original.png"}},
        CommandCase{.name = "SamplesOfAModeNamingNoItem",
                    .arguments = {"--samples", "--out-dir", "{dir}/s", "--modes", "max"},
                    .exitCode = 2,
                    .firstOut = std::string(PELUND_EFFECT_NAME) + ", v1.01",
                    .firstErr = "pelund-render: --modes 'max': no menu item does exactly this operation"},
        CommandCase{.name = "MemoryLimitAmple",
                    .arguments = WithImages({"--max-memory", "8G", "--contact-sheet", "{dir}/sheet.png"}),
                    .newFiles = {"sheet.png"}}),
    [](const auto& info) { return info.param.name; });

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

TEST(Version, SaysThePluginsVersionFromGlobalSetupAndItsAboutText) {
  const ToolRun run = RunTool({"--version"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  const A_u_long packed = PELUND_VERSION;
  const std::string stages[] = {"development", "alpha", "beta", "release"};
  const std::string version = std::to_string(packed >> 19 & 7) + "." + std::to_string(packed >> 15 & 15) + "." +
                              std::to_string(packed >> 11 & 15) + " (" + stages[packed >> 9 & 3] + ", build " +
                              std::to_string(packed & 511) + ")";
  EXPECT_EQ(lines[1], "plug-in " + std::string(PELUND_PLUGIN_PATH) + ": " + version + " (global setup)");
  EXPECT_TRUE(lines[2].starts_with("About: " + std::string(PELUND_EFFECT_NAME) + ", v")) << lines[2];
}

// The endings listed as written are the ones an output may have; those only read are refused.
TEST(Formats, AnOutputMayEndAsAFormatListedAsWrittenAndNoOther) {
  const ToolRun run = RunTool({"--list-formats"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::map<std::string, std::pair<bool, std::string>> formats;  // name: written, first ending
  for (const std::string& line : Lines(run.out)) {
    std::stringstream cells(line);
    std::string name, reads, writes, ending;
    cells >> name >> reads >> writes >> ending;
    if (name != "format") formats[name] = {writes == "yes", ending.substr(0, ending.find(','))};
  }
  for (const char* name : {"openexr", "png", "tiff", "jpeg"}) EXPECT_TRUE(formats[name].first) << name;
  TempFolder folder;
  WritePicture(folder / "in.png", PatternPicture(2, 2, 1), 4, OIIO::TypeDesc::UINT8);
  for (const char* name : {"openexr", "png", "tiff", "jpeg", "cineon", "dicom"}) {
    ASSERT_TRUE(formats.contains(name)) << name;
    const auto& [written, ending] = formats[name];
    const ToolRun render = RunTool({"--input", (folder / "in.png").string(), "--original", (folder / "in.png").string(),
                                    "-o", (folder / ("out." + ending)).string()});
    EXPECT_EQ(render.exitCode, written ? 0 : 2) << name << ": " << render.err;
  }
}

TEST(Summary, ASequenceEndsWithOneLineOfFramesTimeAndRate) {
  TempFolder folder;
  WritePicture(folder / "in.png", PatternPicture(4, 4, 1), 4, OIIO::TypeDesc::UINT8);
  const ToolRun run = RunTool({"--input", (folder / "in.png").string(), "--original", (folder / "in.png").string(),
                               "--frames", "1-3", "-o", (folder / "out.#.png").string(), "--verbose"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.err);
  ASSERT_EQ(lines.size(), 4u) << run.err;
  // "frame 2 (2/3) out.0002.png: read 0.1 ms, place 0.3 ms, render 0.5 ms, write 2.1 ms"
  for (int frame = 1; frame <= 3; ++frame) {
    const std::string& line = lines[frame - 1];
    EXPECT_TRUE(line.starts_with("frame " + std::to_string(frame) + " (")) << line;
    size_t at = line.find(": ");
    for (const char* phase : {": read ", " ms, place ", " ms, render ", " ms, write "}) {
      const size_t next = line.find(phase, at);
      EXPECT_NE(next, std::string::npos) << phase << " in " << line;
      at = next == std::string::npos ? at : next + std::strlen(phase);
    }
    EXPECT_TRUE(line.ends_with(" ms")) << line;
  }
  const std::string& summary = lines[3];
  EXPECT_TRUE(summary.starts_with("pelund-render: 3 frames in ")) << summary;
  EXPECT_TRUE(summary.ends_with(" frames per second")) << summary;
  EXPECT_NE(summary.find(" s, "), std::string::npos) << summary;
}

struct ListedItem {
  int number = 0;
  std::string text;
  int hostMode = -1;
  std::set<std::string> otherNames;
};

// "   3  In Front              2  normal, over": columns as the header lays them out.
std::vector<ListedItem> ListedModes() {
  const ToolRun run = RunTool({"--list-modes"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::stringstream lines(run.out);
  std::string line;
  std::getline(lines, line);
  const size_t textAt = line.find("menu text"), modeEnd = line.find("host mode") + 9, namesAt = modeEnd + 2;
  std::vector<ListedItem> items;
  while (std::getline(lines, line) && !line.empty()) {
    ListedItem item{std::stoi(line.substr(0, textAt)),
                    line.substr(textAt, modeEnd - 9 - textAt),
                    std::stoi(line.substr(modeEnd - 9, 9)),
                    {}};
    item.text.erase(item.text.find_last_not_of(' ') + 1);
    std::stringstream names(line.size() > namesAt ? line.substr(namesAt) : "");
    for (std::string name; std::getline(names >> std::ws, name, ',');) item.otherNames.insert(name);
    items.push_back(item);
  }
  return items;
}

TEST(ModeList, ShowsTheMenuAsThePluginDeclaresItWithTheHostModesTheDocumentGives) {
  const std::vector<ListedItem> listed = ListedModes();
  const std::vector<std::string> menu = ModeMenuItems();
  ASSERT_EQ(listed.size(), menu.size());
  std::ifstream document(fs::path(PELUND_SOURCE_DIR) / "docs" / "transfer-modes.md");
  std::map<int, std::pair<std::string, int>> documented;  // item: menu text, host mode
  for (std::string line; std::getline(document, line);) {
    std::stringstream cells(line);
    std::string empty, item, text, mode;
    if (!std::getline(cells, empty, '|') || !std::getline(cells, item, '|') || !std::getline(cells, text, '|') ||
        !std::getline(cells, mode, '|') || item.find_first_not_of(" 0123456789") != std::string::npos ||
        item.find_first_of("0123456789") == std::string::npos)
      continue;
    const size_t quote = text.find('"');
    documented[std::stoi(item)] = {
        quote == std::string::npos ? "(divider)" : text.substr(quote + 1, text.rfind('"') - quote - 1),
        std::stoi(mode)};
  }
  ASSERT_EQ(documented.size(), menu.size()) << "the document's table of menu items";
  for (size_t i = 0; i < listed.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i + 1));
    EXPECT_EQ(listed[i].number, static_cast<int>(i) + 1);
    EXPECT_EQ(listed[i].text, menu[i] == "(-" ? "(divider)" : menu[i]);
    EXPECT_EQ(documented[listed[i].number], std::pair(listed[i].text, listed[i].hostMode));
  }
}

// The names of each convention for the menu's operations, written from their own
// documentation: ImageMagick's -compose list, the W3C operators, CSS mix-blend-mode.
const std::map<std::string, int> OTHER_NAMES = {{"dst-over", 2},
                                                {"destination-over", 2},
                                                {"under", 2},
                                                {"normal", 3},
                                                {"over", 3},
                                                {"src-over", 3},
                                                {"source-over", 3},
                                                {"exclusion", 28},
                                                {"saturate", 31},
                                                {"colorize", 32},
                                                {"luminize", 33},
                                                {"dst-out", 37},
                                                {"destination-out", 37},
                                                {"stencil", 37}};

TEST(ModeList, OtherNamesAreTheConventionsNamesEachForOneItem) {
  std::map<std::string, int> listed;
  for (const ListedItem& item : ListedModes())
    for (const std::string& name : item.otherNames) EXPECT_TRUE(listed.emplace(name, item.number).second) << name;
  EXPECT_EQ(listed, OTHER_NAMES);
}

// The help's words with each run of spaces and line breaks made one space, as a reader takes them.
std::string Words(const std::string& text) {
  std::string words;
  for (const char c : text)
    if (!std::isspace(static_cast<unsigned char>(c)) || (!words.empty() && words.back() != ' '))
      words += std::isspace(static_cast<unsigned char>(c)) ? ' ' : c;
  return words;
}

TEST(Help, StatesTheDefaultsTheEffectDeclaresAndWhatOnTopMeans) {
  const ToolRun run = RunTool({"--help"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* text :
       {"default \"In Front\" (item 3)", "and the tool says so; default 100", "default Behind", "default on",
        "on-top: the original is the source, blended over the input", "0 to 32768", "colour under zero alpha"})
    EXPECT_NE(Words(run.out).find(text), std::string::npos) << text;
}

// A line may run past 80 columns only when it is one word, a path that cannot be broken.
TEST(Help, FitsEightyColumns) {
  for (const char* plugin : {PELUND_PLUGIN_PATH, "/nonexistent/plugin.so", ""}) {
    const ToolRun run = RunTool(*plugin != 0 ? std::vector<std::string>{"--help", "--plugin", plugin}
                                             : std::vector<std::string>{"--list-modes"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::stringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
      EXPECT_TRUE(line.size() <= 80 || line.find_first_not_of(' ') == line.find_last_of(' ') + 1) << line;
  }
}

TEST(Help, DocumentsEveryOptionAndTheExitStatuses) {
  const ToolRun run = RunTool({"--help"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* text :
       {"--input",      "--original", "--input-origin", "--original-origin", "-o, --output", "--contact-sheet",
        "--backdrop",   "--mode",     "--opacity",      "--placement",       "--rgb-only",   "--depth",
        "--downsample", "--plugin",   "--frames",       "--samples",         "--out-dir",    "--max-memory",
        "--list-modes", "0  success", "1  the plug-in", "2  bad usage"})
    EXPECT_NE(run.out.find(text), std::string::npos) << text;
}

TEST(Help, WithoutAPluginStillHelpsAndSaysWhyTheDefaultsAreMissing) {
  const ToolRun run = RunTool({"--help", "--plugin", "/nonexistent/plugin.so"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(Words(run.out).find("the plug-in did not load: --plugin '/nonexistent/plugin.so'"), std::string::npos)
      << run.out;
}

// The usage lines of the help, continuations joined, with "a | b" split into a line for each.
std::vector<std::vector<std::string>> UsageExamples(const std::string& help) {
  std::stringstream lines(help.substr(help.find("\nUsage:\n") + 8));
  std::vector<std::string> joined;
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    const bool continues = !joined.empty() && (joined.back().ends_with('\\') || !line.starts_with("  pelund-render"));
    if (!continues) {
      joined.push_back(line);
      continue;
    }
    if (joined.back().ends_with('\\')) joined.back().pop_back();
    joined.back() += " " + line;
  }
  std::vector<std::vector<std::string>> examples;
  for (const std::string& line : joined) {
    std::vector<std::string> words;
    std::stringstream split(line);
    for (std::string word; split >> word;) words.push_back(word);
    std::vector<std::string> example;
    for (size_t i = 1; i < words.size(); ++i) {
      if (words[i] == "|") {
        examples.push_back(example);
        example.clear();
      } else {
        example.push_back(words[i]);
      }
    }
    examples.push_back(example);
  }
  return examples;
}

// An example as a command: optional parts taken, the first of "on|off", the placeholders filled
// by the option before them.
std::vector<std::string> Runnable(const std::vector<std::string>& example, const fs::path& folder) {
  const std::map<std::string, std::string> values = {{"--input", (folder / "in.png").string()},
                                                     {"--original", (folder / "orig.png").string()},
                                                     {"-o", (folder / "out.png").string()},
                                                     {"--contact-sheet", (folder / "sheet.png").string()},
                                                     {"--out-dir", (folder / "samples").string()},
                                                     {"--serve", (folder / "samples").string()},
                                                     {"--opacity", "50"},
                                                     {"--depth", "16"},
                                                     {"--downsample", "2"},
                                                     {"--port", "0"},
                                                     {"--listen", "127.0.0.1"}};
  std::vector<std::string> command;
  for (std::string word : example) {
    std::erase(word, '[');
    std::erase(word, ']');
    if (word.find('|') != std::string::npos) word = word.substr(0, word.find('|'));
    if (word == "settings") {
      command.insert(command.end(), {"--mode", "Add"});
      continue;
    }
    const bool placeholder = std::all_of(word.begin(), word.end(), [](char c) { return std::isupper(c) != 0; });
    if (placeholder) {
      word = values.at(command.back());
    } else if (word.ends_with(".png") || word.ends_with(".exr")) {
      word = (folder / word).string();
    }
    command.push_back(word);
  }
  return command;
}

TEST(Help, EveryUsageExampleRuns) {
  TempFolder folder;
  WritePicture(folder / "in.png", PatternPicture(8, 6, 1), 4, OIIO::TypeDesc::UINT8);
  WritePicture(folder / "orig.png", PatternPicture(8, 6, 2), 4, OIIO::TypeDesc::UINT8);
  for (int frame = 1; frame <= 48; ++frame) {
    char number[8];
    std::snprintf(number, sizeof number, "%04d", frame);
    for (const char* stem : {"a.", "b."})
      WritePicture(folder / (stem + std::string(number) + ".png"), PatternPicture(4, 4, frame), 4,
                   OIIO::TypeDesc::UINT8);
  }
  const std::vector<std::vector<std::string>> examples = UsageExamples(RunTool({"--help"}).out);
  ASSERT_FALSE(examples.empty());
  for (const std::vector<std::string>& example : examples) {
    const std::vector<std::string> command = Runnable(example, folder.path());
    std::string shown;
    for (const std::string& word : command) shown += word + " ";
    SCOPED_TRACE(shown);
    if (command.front() == "--serve") {
      // It serves until stopped, and then ends cleanly.
      const ToolRun run = RunToolUntilStopped(command, 4);
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_TRUE(run.out.starts_with("pelund-render: serving http://127.0.0.1:")) << run.out;
      continue;
    }
    const ToolRun run = RunTool(command);
    EXPECT_EQ(run.exitCode, 0) << run.err;
  }
  for (const char* written : {"out.png", "sheet.png", "out.0001.exr", "out.0048.exr", "samples/sample-input.png"})
    EXPECT_TRUE(fs::exists(folder / written)) << written;
}

// The tool copied into bin/ of an installation with an empty lib/ beside it.
class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "lib");
    fs::copy_file(PELUND_RENDER_PATH, program_);
  }

  TempFolder install_;
  const fs::path root_ = fs::canonical(install_.path());
  const fs::path program_ = root_ / "bin" / "pelund-render";
};

TEST_F(Install, AnInstalledCopyLoadsThePluginInstalledBesideIt) {
  const fs::path plugin = root_ / "lib" / fs::path(PELUND_PLUGIN_PATH).filename();
  fs::copy_file(PELUND_PLUGIN_PATH, plugin);

  const ToolRun help = RunTool({"--help"}, program_);
  EXPECT_NE(Words(help.out).find("default " + plugin.string() + " "), std::string::npos) << help.out;
  const ToolRun modes = RunTool({"--list-modes"}, program_);
  EXPECT_EQ(modes.exitCode, 0) << modes.err;

  fs::remove(plugin);
  const ToolRun fallback = RunTool({"--help"}, program_);
  EXPECT_NE(Words(fallback.out).find("default " + fs::path(PELUND_PLUGIN_PATH).string() + " "), std::string::npos)
      << fallback.out;
}

// OpenEXR and PNG frames need no image library: a copy beside the tool that cannot load stops
// only the files that need it.
TEST_F(Install, AnInstalledCopyLoadsTheImageLibraryInstalledBesideItAndOnlyWhenNeeded) {
  const fs::path library = root_ / "lib" / fs::path(PELUND_IMAGE_LIBRARY_PATH).filename();
  std::ofstream(library) << "not a library\n";
  const Picture picture = PatternPicture(6, 4, 1);
  WritePicture(root_ / "in.exr", picture, 4, OIIO::TypeDesc::HALF, true);
  WritePicture(root_ / "in.png", picture, 4, OIIO::TypeDesc::UINT8);
  WritePicture(root_ / "in.tif", picture, 4, OIIO::TypeDesc::UINT8);
  const auto render = [&](const std::string& input, const std::string& output) {
    return RunTool(
        {"--input", (root_ / input).string(), "--original", (root_ / input).string(), "-o", (root_ / output).string()},
        program_);
  };

  for (const auto& [input, output] : {std::pair{"in.exr", "out.exr"}, {"in.png", "out.png"}}) {
    const ToolRun run = render(input, output);
    EXPECT_EQ(run.exitCode, 0) << input << ": " << run.err;
  }
  const ToolRun tiff = render("in.tif", "out.tif");
  EXPECT_EQ(tiff.exitCode, 1);
  EXPECT_NE(tiff.err.find("cannot load the image library '" + library.string() + "'"), std::string::npos) << tiff.err;

  fs::remove(library);
  fs::copy_file(PELUND_IMAGE_LIBRARY_PATH, library);
  const ToolRun loaded = render("in.tif", "out.tif");
  EXPECT_EQ(loaded.exitCode, 0) << loaded.err;
}

}  // namespace
}  // namespace preview_test
