// Every option of the command line, once: the parser, --help, the manual page and the bash
// completion are all read off this table, so none of them can name an option the others lack.
#pragma once

#include <span>
#include <string_view>

#include "Options.h"

namespace pelund::render {

// The parts of --help and of the manual, in the order they appear.
enum class Section { USAGE, IMAGES, SETTINGS, SEQUENCES, SAMPLES, SERVE, INFORMATION, FILES, EXIT_STATUS };

// What the shell offers after the option; WORDS splits the row's value on '|'.
enum class Completion { NOTHING, WORDS, IMAGE, FILE, FOLDER, MODE_NAME };

// Which default the help finds out when it runs: a setting of the loaded plug-in, or the
// plug-in file itself. The manual, written without either, says what it would be.
enum class PluginDefault { NONE, MODE, OPACITY, PLACEMENT, RGB_ONLY, PLUGIN_FILE };

// Where the option may be given: anywhere, only for a render of image files, only with --samples,
// only with --serve.
enum class Scope { ANY, NOT_SAMPLES, ONLY_SAMPLES, ONLY_SERVE };

// Sets what the option asks for. value is empty for a flag. Throws BadInput naming option.
using OptionSetter = void (*)(Options& options, std::string_view option, std::string_view value);

struct OptionRow {
  std::string_view name;       // "--opacity"
  std::string_view shortName;  // "-o", or empty
  std::string_view value;      // what the help calls the value, "PERCENT"; empty for a flag; "[DIR]" optional
  Section section;
  Completion completion;
  PluginDefault pluginDefault;
  Scope scope;
  std::string_view help;  // one paragraph, unwrapped; "(default ...)" where it has a fixed one
  OptionSetter set;
};

// In the order the help lists them, grouped by section.
std::span<const OptionRow> OptionTable();

// A term and what it means, as the exit statuses are listed.
struct TermText {
  std::string_view term;
  std::string_view text;
};

// Paragraphs are "\n\n" apart; one whose lines start with two spaces is kept line for line,
// the others are wrapped to the page.
struct SectionText {
  Section section;
  std::string_view title;
  std::string_view before;  // before the section's options
  std::span<const TermText> terms;
  std::string_view after;  // after them
};

// Every section, in order.
std::span<const SectionText> SectionTexts();

// The tool's name and what it does, in one line: the help's first and the manual's NAME.
inline constexpr std::string_view TOOL_NAME = "pelund-render";
inline constexpr std::string_view TOOL_SUMMARY = "renders PelundComposite through the simulated host";

}  // namespace pelund::render
