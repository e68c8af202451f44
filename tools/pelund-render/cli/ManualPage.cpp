#include "ManualPage.h"

#include <algorithm>
#include <cctype>

#include "OptionTable.h"

namespace pelund::render {
namespace {

// Backslashes and a line's leading '.' or '\'' would be read as requests.
std::string Escaped(std::string_view text) {
  std::string out;
  bool lineStart = true;
  for (const char c : text) {
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\')
      out += "\\e";
    else
      out += c;
    lineStart = c == '\n';
  }
  return out;
}

// Option names keep their minus signs when the page is rendered in typographic fonts.
std::string Minus(std::string_view text) {
  std::string out;
  for (const char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

std::string Paragraphs(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const size_t end = text.find("\n\n");
    const std::string_view paragraph = text.substr(0, end);
    if (paragraph.starts_with("  "))
      out += ".PP\n.nf\n" + Escaped(paragraph) + "\n.fi\n";
    else
      out += ".PP\n" + Escaped(paragraph) + "\n";
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 2);
  }
  return out;
}

std::string DefaultText(PluginDefault which) {
  switch (which) {
    case PluginDefault::NONE:
      return "";
    case PluginDefault::PLUGIN_FILE:
      return "; default the plug-in installed in lib/ beside the tool's bin/, else the one it was built with";
    case PluginDefault::MODE:
    case PluginDefault::OPACITY:
    case PluginDefault::PLACEMENT:
    case PluginDefault::RGB_ONLY:
      return "; default the effect's own, which --help shows";
  }
  return "";
}

std::string Upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

}  // namespace

std::string ManualPage() {
  std::string out = ".TH " + Upper(TOOL_NAME) + " 1 \"\" \"PelundComposite\" \"User Commands\"\n.SH NAME\n" +
                    Minus(TOOL_NAME) + " \\- " + Escaped(TOOL_SUMMARY) + "\n";
  for (const SectionText& section : SectionTexts()) {
    out += ".SH " + Upper(section.section == Section::USAGE ? "synopsis" : section.title) + "\n";
    out += Paragraphs(section.before);
    for (const OptionRow& row : OptionTable()) {
      if (row.section != section.section) continue;
      out += ".TP\n";
      if (!row.shortName.empty()) out += "\\fB" + Minus(row.shortName) + "\\fR, ";
      out += "\\fB" + Minus(row.name) + "\\fR";
      if (!row.value.empty()) out += " \\fI" + Escaped(row.value) + "\\fR";
      out += "\n" + Escaped(row.help) + DefaultText(row.pluginDefault) + "\n";
    }
    for (const TermText& term : section.terms)
      out += ".TP\n\\fB" + Escaped(term.term) + "\\fR\n" + Escaped(term.text) + "\n";
    out += Paragraphs(section.after);
  }
  return out;
}

}  // namespace pelund::render
