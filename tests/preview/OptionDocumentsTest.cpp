// The manual page and the bash completion as built, against the option table they are read off
// and against what the tool itself accepts, so that neither can drift from the parser.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "OptionTable.h"
#include "PreviewSupport.h"

namespace preview_test {
namespace {

using pelund::render::Completion;
using pelund::render::OptionRow;
using pelund::render::OptionTable;

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// troff's escapes as a reader sees them rendered.
std::string Unescaped(std::string text) {
  for (const auto& [from, to] :
       {std::pair{"\\-", "-"}, {"\\fB", ""}, {"\\fI", ""}, {"\\fR", ""}, {"\\e", "\\"}, {"\\&", ""}}) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
      text.replace(at, std::strlen(from), to);
  }
  return text;
}

// Each .TP entry's first line, the option names and value, and the text below it.
std::map<std::string, std::string> ManualEntries() {
  std::stringstream lines(FileText(PELUND_RENDER_MANUAL_PATH));
  std::map<std::string, std::string> entries;
  for (std::string line; std::getline(lines, line);) {
    if (line != ".TP") continue;
    std::string term, text;
    std::getline(lines, term);
    std::getline(lines, text);
    entries[Unescaped(term)] = Unescaped(text);
  }
  return entries;
}

std::string Label(const OptionRow& row) {
  std::string label = row.shortName.empty() ? "" : std::string(row.shortName) + ", ";
  label += row.name;
  return row.value.empty() ? label : label + " " + std::string(row.value);
}

TEST(Manual, HasAnEntryForEveryOptionWithItsTextAndNoOther) {
  std::map<std::string, std::string> entries = ManualEntries();
  for (const OptionRow& row : OptionTable()) {
    SCOPED_TRACE(std::string(row.name));
    const auto entry = entries.find(Label(row));
    ASSERT_NE(entry, entries.end());
    EXPECT_TRUE(entry->second.starts_with(row.help)) << entry->second;
    entries.erase(entry);
  }
  for (const auto& [term, text] : entries)  // what remains: the exit statuses
    EXPECT_TRUE(!term.empty() && std::all_of(term.begin(), term.end(), [](unsigned char c) { return std::isdigit(c); }))
        << term;
}

TEST(Manual, ManReadsItWithoutAWarning) {
  const fs::path err = TempFolder() / "err";
  TempFolder scratch;
  const std::string command = "groff -man -Tutf8 -ww -z '" + std::string(PELUND_RENDER_MANUAL_PATH) + "' 2>'" +
                              (scratch / "warnings").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(FileText(scratch / "warnings"), "");
}

// What the completion offers for the words typed so far, the last one being completed, run in
// a bash that has sourced the built script from a folder of files.
std::set<std::string> Completions(const std::vector<std::string>& words, const fs::path& folder = fs::current_path()) {
  TempFolder scratch;
  std::ofstream script(scratch / "complete.sh");
  script << "compopt() { :; }\nsource '" << PELUND_RENDER_COMPLETION_PATH << "'\ncd '" << folder.string()
         << "'\nCOMP_WORDS=(";
  for (const std::string& word : words) script << " '" << word << "'";
  script << ")\nCOMP_CWORD=" << words.size() - 1 << "\n_pelund_render\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
  script.close();
  const fs::path out = scratch / "out";
  const std::string command = "bash '" + (scratch / "complete.sh").string() + "' >'" + out.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::stringstream lines(FileText(out));
  std::set<std::string> offered;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) offered.insert(line);
  return offered;
}

TEST(Completion, OffersEveryOptionOfTheTableAndOnlyThose) {
  std::set<std::string> names;
  for (const OptionRow& row : OptionTable())
    for (const std::string_view name : {row.shortName, row.name})
      if (!name.empty()) names.emplace(name);
  EXPECT_EQ(Completions({"pelund-render", "-"}), names);
  EXPECT_EQ(Completions({"pelund-render", "--opa"}), std::set<std::string>{"--opacity"});
}

TEST(Completion, OffersTheWordsAnOptionTakesAndEachIsAccepted) {
  TempFolder folder;
  for (const OptionRow& row : OptionTable()) {
    if (row.completion != Completion::WORDS) continue;
    SCOPED_TRACE(std::string(row.name));
    const std::set<std::string> offered = Completions({"pelund-render", std::string(row.name), ""});
    std::set<std::string> words;
    std::stringstream choices{std::string(row.value)};
    for (std::string word; std::getline(choices, word, '|');) words.insert(word);
    EXPECT_EQ(offered, words);
    for (const std::string& word : offered) {
      const ToolRun run = RunTool({std::string(row.name), word, "--samples", "--out-dir", (folder / "s").string(),
                                   "--plugin", "/nonexistent/plugin.so"});
      EXPECT_EQ(run.err.find(std::string(row.name) + " '"), std::string::npos) << run.err;
    }
  }
}

TEST(Completion, OffersTheModeNamesTheToolAccepts) {
  const std::set<std::string> offered = Completions({"pelund-render", "--mode", ""});
  EXPECT_TRUE(offered.contains("in-front")) << offered.size();
  EXPECT_TRUE(offered.contains("color-dodge"));
  EXPECT_FALSE(offered.contains("(divider)"));
  EXPECT_EQ(Completions({"pelund-render", "--mode", "Hard-"}), (std::set<std::string>{"hard-light", "hard-mix"}));
  TempFolder folder;
  WritePicture(folder / "in.png", PatternPicture(2, 2, 1), 4, OIIO::TypeDesc::UINT8);
  for (const std::string& name : offered) {
    const ToolRun run = RunTool({"--input", (folder / "in.png").string(), "--original", (folder / "in.png").string(),
                                 "--mode", name, "-o", (folder / "out.png").string()});
    EXPECT_EQ(run.exitCode, 0) << name << ": " << run.err;
  }
}

TEST(Completion, OffersImageFilesAndFoldersForAnImageAndAnyFileForThePlugin) {
  TempFolder folder;
  for (const char* name : {"a.png", "b.EXR", "c.tif", "notes.txt"}) std::ofstream(folder / name) << "x";
  fs::create_directory(folder / "shots");
  EXPECT_EQ(Completions({"pelund-render", "--input", ""}, folder.path()),
            (std::set<std::string>{"a.png", "b.EXR", "c.tif", "shots"}));
  EXPECT_EQ(Completions({"pelund-render", "-o", "n"}, folder.path()), std::set<std::string>{});
  EXPECT_EQ(Completions({"pelund-render", "--plugin", "n"}, folder.path()), std::set<std::string>{"notes.txt"});
  EXPECT_EQ(Completions({"pelund-render", "--out-dir", ""}, folder.path()), std::set<std::string>{"shots"});
  EXPECT_EQ(Completions({"pelund-render", "--opacity", ""}, folder.path()), std::set<std::string>{});
}

}  // namespace
}  // namespace preview_test
