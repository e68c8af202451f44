#include "FrameList.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "Errors.h"

namespace pelund::render {
namespace {

std::optional<int> Number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || value < 0) return std::nullopt;
  return value;
}

struct Run {
  int first = 0, last = 0, step = 1;
  bool complement = false;  // "y": the frames that step skips
};

constexpr std::string_view EXPECTED = "expected frames like 1-48, 1-48x2 or 1,3,7-9 (no negative numbers)";

// One part of a list, or what is wrong with it.
std::variant<Run, std::string> ParseRun(std::string_view part) {
  const size_t stepAt = part.find_first_of("xy");
  const std::string_view range = part.substr(0, stepAt);
  const size_t dash = range.find('-', 1);
  const auto first = Number(range.substr(0, dash));
  const auto last = dash == std::string_view::npos ? first : Number(range.substr(dash + 1));
  if (!first || !last) return std::string(EXPECTED);
  if (stepAt == std::string_view::npos) return Run{*first, *last};
  if (dash == std::string_view::npos) return "a step needs a range, as in 1-48x2, not '" + std::string(part) + "'";
  const auto step = Number(part.substr(stepAt + 1));
  if (!step || *step < 1)
    return "expected a step of at least 1 after '" + std::string(1, part[stepAt]) + "' in '" + std::string(part) + "'";
  return Run{*first, *last, *step, part[stepAt] == 'y'};
}

// How many frames the run holds, counted without walking it.
long long CountOf(const Run& run) {
  const long long span = static_cast<long long>(run.last) - run.first + 1;
  const long long stepped = (span - 1) / run.step + 1;
  return run.complement ? span - stepped : stepped;
}

}  // namespace

std::vector<int> ParseFrameList(std::string_view option, std::string_view text) {
  const auto bad = [&](const std::string& problem) { return BadInput(Quoted(option, text) + ": " + problem); };
  std::vector<Run> runs;
  long long count = 0;
  for (size_t start = 0; start <= text.size();) {
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view part = text.substr(start, comma - start);
    const auto parsed = ParseRun(part);
    if (const auto* problem = std::get_if<std::string>(&parsed)) throw bad(*problem);
    const Run& run = std::get<Run>(parsed);
    if (run.last < run.first) throw bad("the last frame comes before the first in '" + std::string(part) + "'");
    count += CountOf(run);
    if (count > MAX_FRAME_COUNT) throw bad("more than " + std::to_string(MAX_FRAME_COUNT) + " frames");
    runs.push_back(run);
    start = comma + 1;
  }
  if (count == 0) throw bad("the list holds no frames");
  std::vector<int> frames;
  frames.reserve(static_cast<size_t>(count));
  std::set<int> seen;
  const auto add = [&](long long frame) {
    if (!seen.insert(static_cast<int>(frame)).second) throw bad("frame " + std::to_string(frame) + " comes twice");
    frames.push_back(static_cast<int>(frame));
  };
  for (const Run& run : runs) {
    if (!run.complement) {
      for (long long frame = run.first; frame <= run.last; frame += run.step) add(frame);
    } else if (run.step > 1) {
      // Block by block, each but the last holding frames, so the walk is as long as the count.
      for (long long block = run.first; block <= run.last; block += run.step)
        for (long long frame = block + 1; frame < block + run.step && frame <= run.last; ++frame) add(frame);
    }
  }
  return frames;
}

std::string FrameListText(const std::vector<int>& frames) {
  std::string text;
  for (size_t i = 0; i < frames.size();) {
    size_t end = i;
    while (end + 1 < frames.size() && frames[end + 1] == frames[end] + 1) ++end;
    if (!text.empty()) text += ',';
    text += std::to_string(frames[i]);
    if (end > i) text += "-" + std::to_string(frames[end]);
    i = end + 1;
  }
  return text;
}

}  // namespace pelund::render
