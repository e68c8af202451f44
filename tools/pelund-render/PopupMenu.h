// A popup's items as the plug-in declares them ("A|B|(-|C"), and lookup of what a user typed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelund::render {

struct MenuItem {
  int number;  // from 1, dividers included, as the host stores the value
  std::string text;
  bool divider;
};

class PopupMenu {
 public:
  explicit PopupMenu(std::string_view itemTexts);

  const std::vector<MenuItem>& items() const { return items_; }
  std::vector<MenuItem> namedItems() const;
  const std::string& textOf(int number) const;

  // A named item's text, case-insensitive, with '-', '_' and ' ' alike ("in-front"), or a
  // named item's number. Anything else throws BadInput naming option and the nearest texts.
  int Resolve(std::string_view typed, std::string_view option) const;

 private:
  std::vector<MenuItem> items_;
};

// Levenshtein distance; exposed for the suggestions' tests.
int EditDistance(std::string_view a, std::string_view b);

}  // namespace pelund::render
