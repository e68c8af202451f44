#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Errors.h"
#include "OptionTable.h"
#include "Options.h"

namespace pelund::render {
namespace {

// Edits to turn one name into the other, a swap of neighbours counting as one: "--opactiy"
// is one from "--opacity".
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

const OptionRow* FindRow(std::string_view name) {
  for (const OptionRow& row : OptionTable())
    if (row.name == name || (!row.shortName.empty() && row.shortName == name)) return &row;
  return nullptr;
}

// The closest long names, when close enough to be a slip of the fingers.
BadInput UnknownOption(std::string_view argument, std::string_view name) {
  constexpr size_t MOST_EDITS = 2;
  size_t best = MOST_EDITS + 1;
  std::vector<std::string_view> nearest;
  for (const OptionRow& row : OptionTable()) {
    const size_t edits = EditDistance(name, row.name);
    if (edits < best) nearest.clear(), best = edits;
    if (edits == best) nearest.push_back(row.name);
  }
  std::string message = std::string(argument) + ": unknown option; ";
  for (size_t i = 0; i < nearest.size(); ++i)
    message += (i == 0 ? "did you mean " : i + 1 == nearest.size() ? " or " : ", ") + std::string(nearest[i]);
  return BadInput(message + (nearest.empty() ? "see --help" : "? see --help"));
}

// The first option given whose scope the run lacks.
void CheckScopes(const Options& o, const std::vector<const OptionRow*>& given) {
  for (const OptionRow* row : given) {
    if (o.samples && row->scope == Scope::NOT_SAMPLES)
      throw BadInput(std::string(row->shortName.empty() ? row->name : row->shortName) +
                     ": not with --samples (the samples render every mode in both placements)");
    if (!o.samples && row->scope == Scope::ONLY_SAMPLES)
      throw BadInput(std::string(row->name) + ": only with --samples; name outputs with -o or --contact-sheet");
    if (!o.serveDir && row->scope == Scope::ONLY_SERVE) throw BadInput(std::string(row->name) + ": only with --serve");
  }
}

// --quiet and --verbose are two rows setting one value, so the repeat check misses them.
void CheckVerbosity(const std::vector<const OptionRow*>& given) {
  const auto named = [&](std::string_view name) {
    return std::any_of(given.begin(), given.end(), [&](const OptionRow* row) { return row->name == name; });
  };
  if (named("--quiet") && named("--verbose")) throw BadInput("--quiet and --verbose: give one of them");
}

void CheckCombination(const Options& o, const std::vector<const OptionRow*>& given) {
  CheckVerbosity(given);
  if (o.json && !o.info && !o.listModes) throw BadInput("--json: only with --info or --list-modes");
  if (o.help || o.listModes || o.version || o.listFormats) return;
  CheckScopes(o, given);
  if (o.linear && o.depth == 32) throw BadInput("--linear: not with --depth 32; float pixels are linear light already");
  if (!o.samples && !o.contactSheet)
    for (const char* option : {"--tile-size", "--modes"})
      if (std::any_of(given.begin(), given.end(), [&](const OptionRow* row) { return row->name == option; }))
        throw BadInput(std::string(option) + ": only with --contact-sheet or --samples");
  if (o.samples) return;
  if (o.serveDir) {
    for (const auto& [given, name] : {std::pair{o.input.has_value(), "--input"},
                                      {o.original.has_value(), "--original"},
                                      {!o.inputLayer.empty(), "--input-layer"},
                                      {!o.originalLayer.empty(), "--original-layer"},
                                      {o.inputOrigin.has_value(), "--input-origin"},
                                      {o.originalOrigin.has_value(), "--original-origin"},
                                      {o.output.has_value(), "-o"},
                                      {o.contactSheet.has_value(), "--contact-sheet"},
                                      {o.frames.has_value(), "--frames"}})
      if (given)
        throw BadInput(std::string(name) + ": not with --serve (the page picks the layers, frames and outputs)");
    return;
  }
  if (!o.input && !o.original)
    throw BadInput("--input and --original: missing; give both, or --samples for the built-in samples");
  if (o.input.has_value() != o.original.has_value())
    throw BadInput(o.input ? "--original: missing; --input needs it" : "--input: missing; --original needs it");
  if (!o.output && !o.contactSheet) throw BadInput("-o: missing; give -o FILE, --contact-sheet FILE or both");
}

}  // namespace

Options ParseCommandLine(const std::vector<std::string>& arguments, const std::filesystem::path& defaultPlugin) {
  Options options;
  options.plugin = defaultPlugin;
  std::vector<const OptionRow*> given;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    const size_t equals = argument.starts_with("--") ? argument.find('=') : std::string_view::npos;
    const std::string_view name = argument.substr(0, equals);
    const OptionRow* row = FindRow(name);
    if (row == nullptr) throw UnknownOption(argument, name);
    if (std::find(given.begin(), given.end(), row) != given.end())
      throw BadInput(std::string(name) + ": given twice; give each option once");
    given.push_back(row);
    std::string_view value;
    if (row->value.empty()) {
      if (equals != std::string_view::npos) throw BadInput(std::string(name) + ": takes no value");
    } else if (row->value.starts_with('[') && equals == std::string_view::npos) {
      // An optional value: the next argument, unless that is an option.
      if (i + 1 < arguments.size() && !arguments[i + 1].starts_with('-')) value = arguments[++i];
    } else if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      throw BadInput(std::string(name) + ": needs a value");
    }
    row->set(options, name, value);
  }
  CheckCombination(options, given);
  return options;
}

}  // namespace pelund::render
