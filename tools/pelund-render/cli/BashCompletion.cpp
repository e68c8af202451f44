#include <algorithm>
#include <cctype>
#include <string>

#include "ManualPage.h"
#include "OptionTable.h"

namespace pelund::render {
namespace {

// compgen -X with one ending at a time, in either case, needs no extglob of the user's shell.
std::string ImageFiles() {
  std::string out = "compopt -o filenames; COMPREPLY=($(compgen -d -- \"$cur\")";
  const std::string_view endings = IMAGE_FILE_ENDINGS;
  for (size_t start = 0; start < endings.size();) {
    const size_t end = std::min(endings.find('|', start), endings.size());
    std::string ending(endings.substr(start, end - start));
    out += " $(compgen -f -X '!*." + ending + "' -- \"$cur\")";
    for (char& c : ending) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    out += " $(compgen -f -X '!*." + ending + "' -- \"$cur\")";
    start = end + 1;
  }
  return out + ")";
}

std::string Words(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '|') c = ' ';
  return out;
}

// The case pattern of the options taking a value that completes as kind.
std::string NamesCompleting(Completion kind) {
  std::string names;
  for (const OptionRow& row : OptionTable()) {
    if (row.completion != kind || row.value.empty()) continue;
    for (const std::string_view name : {row.shortName, row.name})
      if (!name.empty()) names += (names.empty() ? "" : "|") + std::string(name);
  }
  return names;
}

}  // namespace

std::string BashCompletion(const std::vector<std::string>& modeNames) {
  std::string options, modes;
  for (const OptionRow& row : OptionTable())
    for (const std::string_view name : {row.shortName, row.name})
      if (!name.empty()) options += (options.empty() ? "" : " ") + std::string(name);
  for (const std::string& name : modeNames) modes += (modes.empty() ? "" : " ") + name;

  std::string out = "# bash completion for " + std::string(TOOL_NAME) + "\n_pelund_render() {\n" +
                    "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n" + "  local options='" +
                    options + "'\n" + "  local modes='" + modes + "'\n" + "  case $prev in\n";
  for (const OptionRow& row : OptionTable())
    if (row.completion == Completion::WORDS)
      out += "    " + std::string(row.name) + ") COMPREPLY=($(compgen -W '" + Words(row.value) +
             "' -- \"$cur\")); return ;;\n";
  const auto addCase = [&](Completion kind, const std::string& action) {
    const std::string names = NamesCompleting(kind);
    if (!names.empty()) out += "    " + names + ") " + action + "; return ;;\n";
  };
  addCase(Completion::MODE_NAME, "COMPREPLY=($(compgen -W \"$modes\" -- \"${cur,,}\"))");
  addCase(Completion::IMAGE, ImageFiles());
  addCase(Completion::FILE, "compopt -o filenames; COMPREPLY=($(compgen -f -- \"$cur\"))");
  addCase(Completion::FOLDER, "compopt -o filenames; COMPREPLY=($(compgen -d -- \"$cur\"))");
  addCase(Completion::NOTHING, "COMPREPLY=()");
  out += "  esac\n  COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n}\n";
  return out + "complete -F _pelund_render " + std::string(TOOL_NAME) + "\n";
}

}  // namespace pelund::render
