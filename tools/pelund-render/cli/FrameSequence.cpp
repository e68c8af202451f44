#include "FrameSequence.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

#include "Errors.h"

namespace pelund::render {
namespace {

constexpr int LONE_HASH_DIGITS = 4;

struct FrameField {
  size_t start = std::string_view::npos;
  size_t length = 0;
  int width = 0;  // zero-padded to at least this many digits; a larger number is written whole
};

BadInput BadPattern(std::string_view option, std::string_view pattern, std::string_view problem) {
  return BadInput(Quoted(option, pattern) + ": " + std::string(problem));
}

// The printf field starting at the '%' at i.
FrameField PrintfField(std::string_view pattern, size_t i, std::string_view option) {
  size_t end = i + 1;
  while (end < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[end]))) ++end;
  const std::string_view digits = pattern.substr(i + 1, end - i - 1);
  const bool valid =
      end < pattern.size() && pattern[end] == 'd' && (digits.empty() || digits[0] == '0') && digits.size() <= 3;
  if (!valid) throw BadPattern(option, pattern, "only %d, %0Nd, # or @ may stand for the frame number");
  return {i, end + 1 - i, digits.empty() ? 0 : std::stoi(std::string(digits))};
}

// The run of '#' and '@' starting at i: '#'s as many digits as there are of them, a lone one
// four; each '@' one more. In the render queue's brackets, "[####]", the '#'s count as written.
FrameField WildcardField(std::string_view pattern, size_t i) {
  const size_t end = std::min(pattern.find_first_not_of("#@", i), pattern.size());
  const std::string_view run = pattern.substr(i, end - i);
  const auto hashes = static_cast<int>(std::count(run.begin(), run.end(), '#'));
  const int ats = static_cast<int>(run.size()) - hashes;
  const bool bracketed = i > 0 && pattern[i - 1] == '[' && end < pattern.size() && pattern[end] == ']' && ats == 0;
  if (bracketed) return {i - 1, run.size() + 2, hashes};
  return {i, run.size(), (hashes == 1 ? LONE_HASH_DIGITS : hashes) + ats};
}

// A file of that very name is that file, whatever it holds.
bool ExistsAsWritten(std::string_view name) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(std::filesystem::path(std::string(name)), error));
}

// Locates the one frame field, or none.
FrameField FindField(std::string_view pattern, std::string_view option) {
  FrameField field;
  for (size_t i = pattern.find_first_of("%#@"); i != std::string_view::npos;) {
    const FrameField found = pattern[i] == '%' ? PrintfField(pattern, i, option) : WildcardField(pattern, i);
    if (field.start != std::string_view::npos) throw BadPattern(option, pattern, "more than one frame number");
    field = found;
    i = pattern.find_first_of("%#@", found.start + found.length);
  }
  return field;
}

std::string Numbered(std::string_view pattern, const FrameField& field, int frame) {
  std::string number = std::to_string(frame);
  if (number.size() < static_cast<size_t>(field.width)) number.insert(0, field.width - number.size(), '0');
  return std::string(pattern.substr(0, field.start)) + number + std::string(pattern.substr(field.start + field.length));
}

}  // namespace

bool HasFrameNumber(std::string_view pattern, std::string_view option) {
  return !ExistsAsWritten(pattern) && FindField(pattern, option).start != std::string_view::npos;
}

std::string FileForFrame(std::string_view pattern, int frame, std::string_view option) {
  if (ExistsAsWritten(pattern)) return std::string(pattern);
  const FrameField field = FindField(pattern, option);
  if (field.start == std::string_view::npos) return std::string(pattern);
  return Numbered(pattern, field, frame);
}

std::vector<int> FramesOnDisk(std::string_view pattern, std::string_view option) {
  namespace fs = std::filesystem;
  if (!HasFrameNumber(pattern, option)) return {};
  const fs::path patternPath{std::string(pattern)};
  const std::string name = patternPath.filename().string();
  const FrameField inName = FindField(name, option);
  if (inName.start == std::string_view::npos)
    throw BadPattern(option, pattern, "the frame number must be in the file's name, not its folder's");
  const std::string_view before = std::string_view(name).substr(0, inName.start);
  const std::string_view after = std::string_view(name).substr(inName.start + inName.length);
  const fs::path folder = patternPath.has_parent_path() ? patternPath.parent_path() : ".";
  std::vector<int> frames;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string candidate = entry.path().filename().string();
    if (candidate.size() <= before.size() + after.size() || !candidate.starts_with(before) ||
        !candidate.ends_with(after))
      continue;
    const std::string_view digits =
        std::string_view(candidate).substr(before.size(), candidate.size() - before.size() - after.size());
    int frame = 0;
    const auto [end, problem] = std::from_chars(digits.data(), digits.data() + digits.size(), frame);
    if (problem == std::errc() && end == digits.data() + digits.size() && frame >= 0 &&
        Numbered(name, inName, frame) == candidate)
      frames.push_back(frame);
  }
  std::sort(frames.begin(), frames.end());
  return frames;
}

}  // namespace pelund::render
