#include "ByteSize.h"

#include <unistd.h>

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "Errors.h"

namespace pelund::render {
namespace {

constexpr std::array<std::string_view, 5> UNITS = {"B", "KiB", "MiB", "GiB", "TiB"};
constexpr double KIBI = 1024.0;

// 0 for bytes, 1 for K and so on; nullopt for anything else.
std::optional<int> UnitPower(std::string_view unit) {
  std::string lower;
  for (char c : unit) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.empty() || lower == "b") return 0;
  const std::string_view prefixes = "kmgt";
  const size_t power = prefixes.find(lower[0]);
  const std::string_view rest = std::string_view(lower).substr(1);
  if (power == std::string_view::npos || !(rest.empty() || rest == "b" || rest == "ib")) return std::nullopt;
  return static_cast<int>(power) + 1;
}

}  // namespace

std::uint64_t ParseByteSize(std::string_view option, std::string_view text) {
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  const auto power = error == std::errc() ? UnitPower(text.substr(end - text.data())) : std::nullopt;
  const double bytes = power ? number * std::pow(KIBI, *power) : 0;
  // Beyond 2^63 no machine has it; the limit would mean none.
  if (!power || !(bytes >= 1) || bytes > 9.2e18)
    throw BadInput(Quoted(option, text) + ": expected an amount of memory above zero, for example 512M or 8G");
  return static_cast<std::uint64_t>(bytes);
}

std::string ByteSizeText(std::uint64_t bytes) {
  auto value = static_cast<double>(bytes);
  size_t unit = 0;
  while (value >= KIBI && unit + 1 < UNITS.size()) {
    value /= KIBI;
    ++unit;
  }
  char text[32];
  const bool whole = value == std::floor(value);
  std::snprintf(text, sizeof text, whole ? "%.0f %s" : "%.1f %s", value, std::string(UNITS.at(unit)).c_str());
  return text;
}

std::uint64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

}  // namespace pelund::render
