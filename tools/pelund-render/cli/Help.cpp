#include <sstream>
#include <string>
#include <vector>

#include "OptionTable.h"
#include "Options.h"

namespace pelund::render {
namespace {

constexpr size_t PAGE_WIDTH = 80;
constexpr size_t INDENT = 2;
constexpr size_t OPTION_COLUMN = 26;  // where an option's text starts
constexpr size_t TERM_COLUMN = 5;     // and an exit status's

// Words of text filled into lines of at most PAGE_WIDTH, each starting at column indent; the
// first line starts at column first (the caller has written up to it), where a word still fits.
std::string Wrapped(std::string_view text, size_t indent, size_t first) {
  std::string out;
  size_t column = first;
  std::istringstream words{std::string(text)};
  for (std::string word; words >> word;) {
    const bool fresh = column <= indent || (column == first && out.empty());
    if (!fresh && column + 1 + word.size() > PAGE_WIDTH) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (!fresh) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
  }
  return out + "\n";
}

// Paragraphs "\n\n" apart; one whose lines start with two spaces is kept as written.
std::string Paragraphs(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const size_t end = text.find("\n\n");
    const std::string_view paragraph = text.substr(0, end);
    if (!out.empty()) out += "\n";
    out += paragraph.starts_with("  ") ? std::string(paragraph) + "\n"
                                       : std::string(INDENT, ' ') + Wrapped(paragraph, INDENT, INDENT);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 2);
  }
  return out;
}

// "  -o, --output FILE" and its text from column on, or from the next line when the label
// leaves no room.
std::string Entry(const std::string& label, std::string_view text, size_t column) {
  std::string out = std::string(INDENT, ' ') + label;
  if (out.size() + 2 > column) {
    out += "\n";
    out += std::string(column, ' ');
  } else {
    out += std::string(column - out.size(), ' ');
  }
  return out + Wrapped(text, column, column);
}

std::string Label(const OptionRow& row) {
  std::string label =
      row.shortName.empty() ? std::string(row.name) : std::string(row.shortName) + ", " + std::string(row.name);
  return row.value.empty() ? label : label + " " + std::string(row.value);
}

std::string DefaultText(PluginDefault which, const std::filesystem::path& defaultPlugin,
                        const std::optional<DeclaredDefaults>& d, const std::string& whyNot) {
  if (which == PluginDefault::PLUGIN_FILE) return "default " + defaultPlugin.string();
  if (!d) return "default the effect's own; " + whyNot;
  std::ostringstream text;
  text << "default ";
  switch (which) {
    case PluginDefault::MODE:
      text << '"' << d->mode << "\" (item " << d->modeItem << ")";
      break;
    case PluginDefault::OPACITY:
      text << d->opacityPercent;
      break;
    case PluginDefault::PLACEMENT:
      text << d->placement;
      break;
    case PluginDefault::RGB_ONLY:
      text << (d->rgbOnly ? "on" : "off");
      break;
    case PluginDefault::NONE:
    case PluginDefault::PLUGIN_FILE:
      break;
  }
  return text.str();
}

}  // namespace

std::string UsageText() {
  return std::string(TOOL_NAME) + ": " + std::string(TOOL_SUMMARY) + R"(; nothing to do.
Usage:
  pelund-render --input FILE --original FILE -o FILE [settings]
  pelund-render --samples [--out-dir DIR]
  pelund-render --help        every option, its default, sequences and files
  pelund-render --list-modes  the mode menu: item numbers, names, host transfer modes
  pelund-render --version     the tool's and the plug-in's versions
)";
}

std::string HelpText(const std::filesystem::path& defaultPlugin, const std::optional<DeclaredDefaults>& defaults,
                     const std::string& whyNoDefaults) {
  std::string out = std::string(TOOL_NAME) + ": " + std::string(TOOL_SUMMARY) + ".\n";
  for (const SectionText& section : SectionTexts()) {
    out += "\n" + std::string(section.title) + ":\n";
    if (!section.before.empty()) out += Paragraphs(section.before);
    for (const OptionRow& row : OptionTable()) {
      if (row.section != section.section) continue;
      std::string text(row.help);
      if (row.pluginDefault != PluginDefault::NONE)
        text += "; " + DefaultText(row.pluginDefault, defaultPlugin, defaults, whyNoDefaults);
      out += Entry(Label(row), text, OPTION_COLUMN);
    }
    for (const TermText& term : section.terms) out += Entry(std::string(term.term), term.text, TERM_COLUMN);
    if (!section.after.empty()) out += Paragraphs(section.after);
  }
  return out;
}

}  // namespace pelund::render
