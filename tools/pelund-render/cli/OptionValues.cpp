#include "OptionValues.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

namespace pelund::render {
namespace {

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// `what` names the values in the refusal: "threads run from 1 to 1024".
int ParseIntFrom1To(int most, std::string_view what, std::string_view option, std::string_view text) {
  const auto value = ParseNumber<int>(text);
  if (!value) throw BadValue(option, text, "not a whole number");
  if (*value < 1 || *value > most)
    throw BadValue(option, text, std::string(what) + " run from 1 to " + std::to_string(most));
  return *value;
}

std::optional<std::pair<std::string_view, std::string_view>> SplitOrigin(std::string_view text) {
  const size_t comma = text.find(',');
  if (comma != std::string_view::npos) return std::pair{text.substr(0, comma), text.substr(comma + 1)};
  const size_t secondSign = text.find_first_of("+-", 1);
  if (text.empty() || (text[0] != '+' && text[0] != '-') || secondSign == std::string_view::npos) return std::nullopt;
  const auto withoutPlus = [](std::string_view part) { return part.starts_with('+') ? part.substr(1) : part; };
  return std::pair{withoutPlus(text.substr(0, secondSign)), withoutPlus(text.substr(secondSign))};
}

}  // namespace

BadInput BadValue(std::string_view option, std::string_view value, std::string_view problem) {
  return BadInput(Quoted(option, value) + ": " + std::string(problem));
}

double ParseOpacity(std::string_view option, std::string_view text) {
  const auto value = ParseNumber<double>(text.ends_with('%') ? text.substr(0, text.size() - 1) : text);
  if (!value || !std::isfinite(*value)) throw BadValue(option, text, "not a number");
  if (*value < 0.0 || *value > 100.0) throw BadValue(option, text, "opacity runs from 0 to 100 percent");
  return *value;
}

std::optional<std::string> OpacityNote(std::string_view option, std::string_view text) {
  if (text.ends_with('%')) return std::nullopt;
  const double percent = ParseOpacity(option, text);
  if (percent <= 0.0 || percent >= 1.0) return std::nullopt;
  std::ostringstream note;
  note << option << " '" << text << "': taken as " << percent << " percent; for a 0-to-1 mix of " << percent
       << " write " << percent * 100 << "%";
  return note.str();
}

bool ParseOnOff(std::string_view option, std::string_view text) {
  if (text == "on") return true;
  if (text == "off") return false;
  throw BadValue(option, text, "expected on or off");
}

int ParseDepth(std::string_view option, std::string_view text) {
  const auto value = ParseNumber<int>(text);
  if (!value || (*value != 8 && *value != 16 && *value != 32)) throw BadValue(option, text, "expected 8, 16 or 32");
  return *value;
}

int ParseDownsample(std::string_view option, std::string_view text) {
  return ParseIntFrom1To(MAX_DOWNSAMPLE, "downsampling factors", option, text);
}

Point ParseOrigin(std::string_view option, std::string_view text) {
  const auto parts = SplitOrigin(text);
  const auto x = parts ? ParseNumber<int>(parts->first) : std::nullopt;
  const auto y = parts ? ParseNumber<int>(parts->second) : std::nullopt;
  if (!x || !y) throw BadValue(option, text, "expected X,Y or +X+Y in whole pixels, for example 10,-20 or +10-20");
  if (BeyondMaxOrigin(*x) || BeyondMaxOrigin(*y))
    throw BadValue(option, text,
                   "origins run from -" + std::to_string(MAX_ORIGIN) + " to " + std::to_string(MAX_ORIGIN));
  return {*x, *y};
}

TileLimit ParseTileSize(std::string_view option, std::string_view text) {
  const size_t by = text.find('x');
  const auto width = ParseNumber<int>(text.substr(0, by));
  const auto height = by == std::string_view::npos ? std::optional<int>() : ParseNumber<int>(text.substr(by + 1));
  if (!width || (by != std::string_view::npos && !height))
    throw BadValue(option, text, "expected a width, or width x height, in pixels: 320 or 320x180");
  for (const int side : {*width, height.value_or(1)})
    if (side < 1 || side > MAX_IMAGE_SIDE)
      throw BadValue(option, text, "tile sides run from 1 to " + std::to_string(MAX_IMAGE_SIDE) + " pixels");
  return {*width, height};
}

int ParseThreads(std::string_view option, std::string_view text) {
  return ParseIntFrom1To(MAX_THREADS, "threads", option, text);
}

ExrChannels ParseExrType(std::string_view option, std::string_view text) {
  if (text == "half") return ExrChannels::HALF;
  if (text == "float") return ExrChannels::FLOAT;
  throw BadValue(option, text, "expected half or float");
}

Backdrop ParseBackdrop(std::string_view option, std::string_view text) {
  if (text == "checker") return Backdrop::CHECKER;
  if (text == "none") return Backdrop::NONE;
  throw BadValue(option, text, "expected checker or none");
}

PngCompression ParsePngCompression(std::string_view option, std::string_view text) {
  constexpr std::array<std::pair<std::string_view, PngFilter>, 6> FILTERS{{{"none", PngFilter::NONE},
                                                                           {"sub", PngFilter::SUB},
                                                                           {"up", PngFilter::UP},
                                                                           {"average", PngFilter::AVERAGE},
                                                                           {"paeth", PngFilter::PAETH},
                                                                           {"adaptive", PngFilter::ADAPTIVE}}};
  constexpr int MAX_LEVEL = 9;
  PngCompression compression;
  const size_t colon = text.find(':');
  const auto level = ParseNumber<int>(text.substr(0, colon));
  if (!level || *level < 0 || *level > MAX_LEVEL)
    throw BadValue(option, text,
                   "expected a level from 0 to 9, then perhaps :none, :sub, :up, :average, :paeth or "
                   ":adaptive, for example 1:sub");
  compression.level = *level;
  if (colon == std::string_view::npos) return compression;
  const std::string_view name = text.substr(colon + 1);
  for (const auto& [filterName, filter] : FILTERS)
    if (name == filterName) {
      compression.filter = filter;
      return compression;
    }
  throw BadValue(option, text, "the filter is none, sub, up, average, paeth or adaptive");
}

int ParsePort(std::string_view option, std::string_view text) {
  constexpr int LAST_PORT = 65535;
  const auto value = ParseNumber<int>(text);
  if (!value || *value < 0 || *value > LAST_PORT) throw BadValue(option, text, "expected a port from 0 to 65535");
  return *value;
}

std::string ParseListenAddress(std::string_view option, std::string_view text) {
  const bool addressCharacters =
      !text.empty() && text.find_first_not_of("0123456789abcdefABCDEF.:") == std::string_view::npos;
  if (!addressCharacters) throw BadValue(option, text, "expected a numeric address, as 127.0.0.1 or ::1");
  return std::string(text);
}

}  // namespace pelund::render
