#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include "ByteSize.h"
#include "Errors.h"
#include "FrameList.h"
#include "Options.h"

namespace pelund::render {
namespace {

constexpr int MAX_DOWNSAMPLE = 64;

BadInput Bad(std::string_view option, std::string_view value, std::string_view problem) {
  return BadInput(std::string(option) + " '" + std::string(value) + "': " + std::string(problem));
}

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

int ParseInt(std::string_view option, std::string_view text) {
  const auto value = ParseNumber<int>(text);
  if (!value) throw Bad(option, text, "not a whole number");
  return *value;
}

double ParseOpacity(std::string_view option, std::string_view text) {
  const auto value = ParseNumber<double>(text.ends_with('%') ? text.substr(0, text.size() - 1) : text);
  if (!value || !std::isfinite(*value)) throw Bad(option, text, "not a number");
  if (*value < 0.0 || *value > 100.0) throw Bad(option, text, "opacity runs from 0 to 100 percent");
  return *value;
}

bool ParseOnOff(std::string_view option, std::string_view text) {
  if (text == "on") return true;
  if (text == "off") return false;
  throw Bad(option, text, "expected on or off");
}

int ParseDepth(std::string_view option, std::string_view text) {
  const auto value = ParseNumber<int>(text);
  if (!value || (*value != 8 && *value != 16 && *value != 32)) throw Bad(option, text, "expected 8, 16 or 32");
  return *value;
}

int ParseDownsample(std::string_view option, std::string_view text) {
  const int factor = ParseInt(option, text);
  if (factor < 1 || factor > MAX_DOWNSAMPLE)
    throw Bad(option, text, "downsampling runs from 1 to " + std::to_string(MAX_DOWNSAMPLE));
  return factor;
}

// "X,Y" or oiiotool's "+X+Y", "-X+Y" and so on.
std::optional<std::pair<std::string_view, std::string_view>> SplitOrigin(std::string_view text) {
  const size_t comma = text.find(',');
  if (comma != std::string_view::npos) return std::pair{text.substr(0, comma), text.substr(comma + 1)};
  const size_t secondSign = text.find_first_of("+-", 1);
  if (text.empty() || (text[0] != '+' && text[0] != '-') || secondSign == std::string_view::npos) return std::nullopt;
  const auto withoutPlus = [](std::string_view part) { return part.starts_with('+') ? part.substr(1) : part; };
  return std::pair{withoutPlus(text.substr(0, secondSign)), withoutPlus(text.substr(secondSign))};
}

Point ParseOrigin(std::string_view option, std::string_view text) {
  const auto parts = SplitOrigin(text);
  const auto x = parts ? ParseNumber<int>(parts->first) : std::nullopt;
  const auto y = parts ? ParseNumber<int>(parts->second) : std::nullopt;
  if (!x || !y) throw Bad(option, text, "expected X,Y or +X+Y in whole pixels, for example 10,-20 or +10-20");
  if (std::abs(*x) > MAX_ORIGIN || std::abs(*y) > MAX_ORIGIN)
    throw Bad(option, text, "origins run from -" + std::to_string(MAX_ORIGIN) + " to " + std::to_string(MAX_ORIGIN));
  return {*x, *y};
}

Backdrop ParseBackdrop(std::string_view option, std::string_view text) {
  if (text == "checker") return Backdrop::CHECKER;
  if (text == "none") return Backdrop::NONE;
  throw Bad(option, text, "expected checker or none");
}

using Setter = std::function<void(Options&, std::string_view option, std::string_view value)>;

const std::map<std::string, Setter, std::less<>>& ValueOptions() {
  static const std::map<std::string, Setter, std::less<>> options = {
      {"--input", [](Options& o, auto, auto v) { o.input = std::string(v); }},
      {"--original", [](Options& o, auto, auto v) { o.original = std::string(v); }},
      {"-o", [](Options& o, auto, auto v) { o.output = std::string(v); }},
      {"--output", [](Options& o, auto, auto v) { o.output = std::string(v); }},
      {"--contact-sheet", [](Options& o, auto, auto v) { o.contactSheet = std::string(v); }},
      {"--mode", [](Options& o, auto, auto v) { o.mode = std::string(v); }},
      {"--placement", [](Options& o, auto, auto v) { o.placement = std::string(v); }},
      {"--opacity", [](Options& o, auto n, auto v) { o.opacityPercent = ParseOpacity(n, v); }},
      {"--rgb-only", [](Options& o, auto n, auto v) { o.rgbOnly = ParseOnOff(n, v); }},
      {"--depth", [](Options& o, auto n, auto v) { o.depth = ParseDepth(n, v); }},
      {"--downsample", [](Options& o, auto n, auto v) { o.downsample = ParseDownsample(n, v); }},
      {"--input-origin", [](Options& o, auto n, auto v) { o.inputOrigin = ParseOrigin(n, v); }},
      {"--original-origin", [](Options& o, auto n, auto v) { o.originalOrigin = ParseOrigin(n, v); }},
      {"--frames", [](Options& o, auto n, auto v) { o.frames = ParseFrameList(n, v); }},
      {"--max-memory", [](Options& o, auto n, auto v) { o.maxMemoryBytes = ParseByteSize(n, v); }},
      {"--out-dir", [](Options& o, auto, auto v) { o.outDir = std::filesystem::path(v); }},
      {"--plugin", [](Options& o, auto, auto v) { o.plugin = std::filesystem::path(v); }},
      {"--backdrop", [](Options& o, auto n, auto v) { o.backdrop = ParseBackdrop(n, v); }},
  };
  return options;
}

void CheckSamplesCombination(const Options& o) {
  for (const auto& [given, name] : {std::pair{o.input.has_value(), "--input"},
                                    {o.original.has_value(), "--original"},
                                    {o.output.has_value(), "-o"},
                                    {o.contactSheet.has_value(), "--contact-sheet"},
                                    {o.mode.has_value(), "--mode"},
                                    {o.placement.has_value(), "--placement"},
                                    {o.frames.has_value(), "--frames"},
                                    {o.inputOrigin.has_value(), "--input-origin"},
                                    {o.originalOrigin.has_value(), "--original-origin"}})
    if (given)
      throw BadInput(std::string(name) + ": not with --samples (the samples render every mode in both placements)");
}

void CheckCombination(const Options& o) {
  if (o.help || o.listModes) return;
  if (o.samples) return CheckSamplesCombination(o);
  if (o.outDir) throw BadInput("--out-dir: only with --samples; name outputs with -o or --contact-sheet");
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
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      options.help = true;
      continue;
    }
    if (argument == "--list-modes") {
      options.listModes = true;
      continue;
    }
    if (argument == "--samples") {
      options.samples = true;
      continue;
    }
    const size_t equals = argument.starts_with("--") ? argument.find('=') : std::string_view::npos;
    const std::string_view name = argument.substr(0, equals);
    const auto setter = ValueOptions().find(name);
    if (setter == ValueOptions().end()) throw BadInput(std::string(argument) + ": unknown option; see --help");
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      throw BadInput(std::string(name) + ": needs a value");
    }
    setter->second(options, name, value);
  }
  CheckCombination(options);
  return options;
}

}  // namespace pelund::render
