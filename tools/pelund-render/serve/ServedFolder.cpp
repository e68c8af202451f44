#include "ServedFolder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "Errors.h"
#include "FrameSequence.h"

namespace pelund::render::serve {
namespace {

namespace fs = std::filesystem;

constexpr int MOST_FOLDER_LEVELS = 3;
constexpr std::size_t MOST_NAMES = 5000;

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

// The name as given, its control characters shown as '?' so the reason stays one printable line.
BadInput Refused(std::string_view field, std::string_view name, std::string_view why) {
  std::string shown(name);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return BadInput(std::string(field) + " '" + shown + "': " + std::string(why));
}

// "a/b.0012.png" as ("a/b.", 4 digits, ".png") and 12, when the name ends in a frame number.
struct FrameName {
  std::string prefix, suffix;
  std::size_t digits = 0;
  int frame = 0;
};
std::optional<FrameName> SplitFrameNumber(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  std::size_t start = dot;
  while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1])) != 0) --start;
  const std::size_t digits = dot - start;
  constexpr std::size_t MOST_DIGITS = 8;
  if (digits == 0 || digits > MOST_DIGITS) return std::nullopt;
  return FrameName{name.substr(0, start), name.substr(dot), digits, std::stoi(name.substr(start, digits))};
}

}  // namespace

bool HasImageExtension(std::string_view name) {
  static constexpr std::array EXTENSIONS = {".png", ".tif", ".tiff", ".exr", ".jpg", ".jpeg"};
  const std::string lower = Lower(name);
  return std::any_of(EXTENSIONS.begin(), EXTENSIONS.end(), [&](std::string_view extension) {
    return lower.ends_with(extension) && lower.size() > extension.size();
  });
}

ServedFolder::ServedFolder(const fs::path& root) {
  std::error_code error;
  root_ = fs::canonical(root, error);
  if (error || !fs::is_directory(root_, error)) throw BadInput(Quoted("--serve", root) + ": no such folder");
}

bool ServedFolder::inside(const fs::path& resolved) const {
  const auto [rootEnd, at] = std::mismatch(root_.begin(), root_.end(), resolved.begin(), resolved.end());
  return rootEnd == root_.end();
}

fs::path ServedFolder::pathOf(std::string_view name, std::string_view field) const {
  if (name.empty()) throw Refused(field, name, "no name given");
  if (name.front() == '/') throw Refused(field, name, "an absolute path; names are relative to the served folder");
  if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f || c == '\\'; }))
    throw Refused(field, name, "control characters and backslashes are refused");
  const fs::path relative(name);
  for (const fs::path& part : relative)
    if (part == "..") throw Refused(field, name, "'..' is refused; names stay inside the served folder");
  if (!HasImageExtension(name)) throw Refused(field, name, "not an image name (.png, .tif, .tiff, .exr, .jpg, .jpeg)");
  fs::path full = root_ / relative;
  // The parts that exist, links followed, must stay inside; a frame pattern's file may not exist.
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(full, error);
  if (error || !inside(resolved)) throw Refused(field, name, "leads out of the served folder");
  return full;
}

void ServedFolder::checkInside(const fs::path& file, std::string_view field) const {
  std::error_code error;
  const fs::path resolved = fs::canonical(file, error);
  if (error) throw Refused(field, file.string(), "no such file");
  if (!inside(resolved)) throw Refused(field, file.string(), "leads out of the served folder");
}

std::vector<ListedImage> ServedFolder::list() const {
  std::vector<std::string> names;
  std::error_code error;
  fs::recursive_directory_iterator walk(root_, fs::directory_options::skip_permission_denied, error);
  for (; !error && walk != fs::recursive_directory_iterator() && names.size() < MOST_NAMES; walk.increment(error)) {
    if (walk.depth() >= MOST_FOLDER_LEVELS) walk.disable_recursion_pending();
    const fs::path relative = walk->path().lexically_relative(root_);
    const std::string name = relative.generic_string();
    if (name.starts_with('.') || name.find("/.") != std::string::npos) {
      if (walk->is_directory(error)) walk.disable_recursion_pending();
      continue;
    }
    std::error_code fileError;
    if (!walk->is_regular_file(fileError) || !HasImageExtension(name)) continue;
    const fs::path resolved = fs::canonical(walk->path(), fileError);
    if (!fileError && inside(resolved)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  // Names that differ only in an equally long frame number are one sequence.
  std::map<std::tuple<std::string, std::size_t, std::string>, std::vector<int>> sequences;
  for (const std::string& name : names)
    if (const auto split = SplitFrameNumber(name))
      sequences[{split->prefix, split->digits, split->suffix}].push_back(split->frame);
  std::vector<ListedImage> listed;
  std::set<std::tuple<std::string, std::size_t, std::string>> done;
  for (const std::string& name : names) {
    const auto split = SplitFrameNumber(name);
    if (split) {
      const auto key = std::tuple{split->prefix, split->digits, split->suffix};
      std::vector<int>& frames = sequences[key];
      if (frames.size() > 1) {
        if (done.insert(key).second)
          listed.push_back({split->prefix + "%0" + std::to_string(split->digits) + "d" + split->suffix, frames});
        continue;
      }
    }
    listed.push_back({name, {}});
  }
  return listed;
}

}  // namespace pelund::render::serve
