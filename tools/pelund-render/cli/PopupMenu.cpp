#include "PopupMenu.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <numeric>

#include "Errors.h"

namespace pelund::render {
namespace {

constexpr std::string_view DIVIDER_TEXT = "(-";
constexpr size_t MAX_SUGGESTIONS = 3;

std::string Normalized(std::string_view text) {
  std::string result;
  for (char c : text)
    if (c != '-' && c != '_' && c != ' ') result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

bool Names(const MenuItem& item, const std::string& key) {
  if (item.divider) return false;
  if (Normalized(item.text) == key) return true;
  return std::any_of(item.aliases.begin(), item.aliases.end(), [&](const auto& a) { return Normalized(a) == key; });
}

int Distance(const MenuItem& item, const std::string& key) {
  int nearest = EditDistance(key, Normalized(item.text));
  for (const std::string& alias : item.aliases) nearest = std::min(nearest, EditDistance(key, Normalized(alias)));
  return nearest;
}

std::string Suggestions(const std::vector<MenuItem>& named, std::string_view typed) {
  const std::string key = Normalized(typed);
  std::vector<std::pair<int, const MenuItem*>> ranked;
  ranked.reserve(named.size());
  for (const MenuItem& item : named) ranked.emplace_back(Distance(item, key), &item);
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Only the near ones: a name far off the best guess is no help.
  const int cutoff = ranked.empty() ? 0 : ranked.front().first + 1;
  std::string text;
  for (size_t i = 0; i < ranked.size() && i < MAX_SUGGESTIONS && ranked[i].first <= cutoff; ++i)
    text += (i == 0 ? "\"" : ", \"") + ranked[i].second->text + "\"";
  return text;
}

}  // namespace

int EditDistance(std::string_view a, std::string_view b) {
  std::vector<int> row(b.size() + 1);
  std::iota(row.begin(), row.end(), 0);
  for (size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      const int above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

PopupMenu::PopupMenu(std::string_view itemTexts, std::span<const ModeAlias> aliases,
                     std::span<const InexactName> inexact)
    : inexact_(inexact) {
  int number = 1;
  for (size_t start = 0;; ++number) {
    const size_t bar = itemTexts.find('|', start);
    const std::string_view text = itemTexts.substr(start, bar == std::string_view::npos ? bar : bar - start);
    items_.push_back({number, std::string(text), text == DIVIDER_TEXT, {}});
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  for (const ModeAlias& alias : aliases) {
    const auto item =
        std::find_if(items_.begin(), items_.end(), [&](const MenuItem& i) { return i.text == alias.menuText; });
    if (item != items_.end()) item->aliases.emplace_back(alias.name);
  }
}

std::vector<MenuItem> PopupMenu::namedItems() const {
  std::vector<MenuItem> named;
  std::copy_if(items_.begin(), items_.end(), std::back_inserter(named), [](const MenuItem& i) { return !i.divider; });
  return named;
}

const std::string& PopupMenu::textOf(int number) const { return items_.at(static_cast<size_t>(number) - 1).text; }

int PopupMenu::resolve(std::string_view typed, std::string_view option) const {
  const std::string where = Quoted(option, typed);
  int number = 0;
  const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), number);
  if (error == std::errc() && end == typed.data() + typed.size()) {
    if (number < 1 || number > static_cast<int>(items_.size()))
      throw BadInput(where + ": item numbers run from 1 to " + std::to_string(items_.size()));
    if (items_[number - 1].divider) throw BadInput(where + ": item " + std::to_string(number) + " is a menu divider");
    return number;
  }
  const std::string key = Normalized(typed);
  for (const MenuItem& item : items_)
    if (Names(item, key)) return item.number;
  for (const InexactName& name : inexact_) {
    if (Normalized(name.name) != key) continue;
    std::string message = where + ": no menu item does exactly this operation; nearest: ";
    const std::size_t listed = message.size();
    for (const std::string_view text : name.nearest)
      if (!text.empty()) message.append(message.size() == listed ? "\"" : ", \"").append(text).append("\"");
    throw BadInput(message);
  }
  throw BadInput(where + ": no such menu item; nearest: " + Suggestions(namedItems(), typed));
}

}  // namespace pelund::render
