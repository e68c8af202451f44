// A popup's items as the plug-in declares them ("A|B|(-|C"), and lookup of what a user typed.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ModeAliases.h"

namespace pelund::render {

struct MenuItem {
  int number;  // from 1, dividers included, as the host stores the value
  std::string text;
  bool divider;
  std::vector<std::string> aliases;  // other names accepted for it
};

class PopupMenu {
 public:
  // Each alias joins the item whose text it names; one naming no item is left out. An inexact
  // name is refused with its nearest items.
  explicit PopupMenu(std::string_view itemTexts, std::span<const ModeAlias> aliases = {},
                     std::span<const InexactName> inexact = {});

  const std::vector<MenuItem>& items() const { return items_; }
  std::vector<MenuItem> namedItems() const;
  const std::string& textOf(int number) const;

  // A named item's text or alias, regardless of case, spaces, '-' and '_' ("in-front",
  // "SoftLight"), or a named item's number. Anything else throws BadInput naming option and
  // the nearest texts.
  int resolve(std::string_view typed, std::string_view option) const;

 private:
  std::vector<MenuItem> items_;
  std::span<const InexactName> inexact_;
};

// Levenshtein distance; exposed for the suggestions' tests.
int EditDistance(std::string_view a, std::string_view b);

}  // namespace pelund::render
