// The "Composite Original" menu: one table, from which the menu text, its item count, the
// default item, the colour group's last item and the transfer mode of every item follow.
#pragma once

#include "HostInterface.h"

// Marks a divider row: it takes the transfer mode of the item after it.
inline constexpr PF_TransferMode MODE_OF_NEXT_ITEM = -1;
inline constexpr char MODE_DIVIDER_TEXT[] = "(-";

struct ModeMenuRow {
  const char* text;  // static lifetime; "(-" is drawn as a divider line
  PF_TransferMode transferMode;
  bool rgbOnlyApplies;  // false for the matte and alpha group
};

// Projects store the item number (row index + 1): rows are never reordered, added or removed.
inline constexpr ModeMenuRow MODE_MENU_ROWS[] = {
    {"Copy", PF_Xfer_COPY, true},
    {"Behind", PF_Xfer_BEHIND, true},
    {"In Front", PF_Xfer_IN_FRONT, true},
    {MODE_DIVIDER_TEXT, MODE_OF_NEXT_ITEM, true},
    {"Darken", PF_Xfer_DARKEN, true},
    {"Multiply", PF_Xfer_MULTIPLY, true},
    {"Linear Burn", PF_Xfer_LINEAR_BURN, true},
    {"Color Burn", PF_Xfer_COLOR_BURN2, true},
    {"Classic Color Burn", PF_Xfer_COLOR_BURN, true},
    {MODE_DIVIDER_TEXT, MODE_OF_NEXT_ITEM, true},
    {"Add", PF_Xfer_ADD, true},
    {"Lighten", PF_Xfer_LIGHTEN, true},
    {"Screen", PF_Xfer_SCREEN, true},
    {"Linear Dodge", PF_Xfer_LINEAR_DODGE, true},
    {"Color Dodge", PF_Xfer_COLOR_DODGE2, true},
    {"Classic Color Dodge", PF_Xfer_COLOR_DODGE, true},
    {MODE_DIVIDER_TEXT, MODE_OF_NEXT_ITEM, true},
    {"Overlay", PF_Xfer_OVERLAY, true},
    {"Soft Light", PF_Xfer_SOFT_LIGHT, true},
    {"Hard Light", PF_Xfer_HARD_LIGHT, true},
    {"Linear Light", PF_Xfer_LINEAR_LIGHT, true},
    {"Vivid Light", PF_Xfer_VIVID_LIGHT, true},
    {"Pin Light", PF_Xfer_PIN_LIGHT, true},
    {"Hard Mix", PF_Xfer_HARD_MIX, true},
    {MODE_DIVIDER_TEXT, MODE_OF_NEXT_ITEM, true},
    {"Difference", PF_Xfer_DIFFERENCE2, true},
    {"Classic Difference", PF_Xfer_DIFFERENCE, true},
    // Misspelt as the effect has always shown it; users and their projects know it so.
    {"Exclution", PF_Xfer_EXCLUSION, true},
    {MODE_DIVIDER_TEXT, MODE_OF_NEXT_ITEM, true},
    {"Hue", PF_Xfer_HUE, true},
    {"Saturation", PF_Xfer_SATURATION, true},
    {"Color", PF_Xfer_COLOR, true},
    {"Luminosity", PF_Xfer_LUMINOSITY, true},
    {MODE_DIVIDER_TEXT, MODE_OF_NEXT_ITEM, false},
    {"Stencil Alpha", PF_Xfer_MULTIPLY_ALPHA, false},
    {"Stencil Luma", PF_Xfer_MULTIPLY_ALPHA_LUMA, false},
    {"Silhouette Alpha", PF_Xfer_MULTIPLY_NOT_ALPHA, false},
    {"Silhouette Luma", PF_Xfer_MULTIPLY_NOT_ALPHA_LUMA, false},
    {MODE_DIVIDER_TEXT, MODE_OF_NEXT_ITEM, false},
    {"Add Alpha", PF_Xfer_ALPHA_ADD, false},
    {"Luminescent Premul", PF_Xfer_ADDITIVE_PREMUL, false},
};

inline constexpr A_short MODE_ITEM_COUNT = sizeof(MODE_MENU_ROWS) / sizeof(MODE_MENU_ROWS[0]);

// Evaluated at compile time only, where an index out of range does not compile.
// NOLINTBEGIN(cppcoreguidelines-pro-bounds-constant-array-index)
namespace mode_menu_detail {

constexpr int TextLength(const char* text) {
  int length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

constexpr int MenuLength() {
  int length = MODE_ITEM_COUNT - 1;  // the separators
  for (const ModeMenuRow& row : MODE_MENU_ROWS) length += TextLength(row.text);
  return length;
}

struct MenuText {
  char chars[MenuLength() + 1];
};

constexpr MenuText JoinMenu() {
  MenuText menu{};
  int at = 0;
  for (int item = 0; item < MODE_ITEM_COUNT; ++item) {
    if (item > 0) menu.chars[at++] = '|';
    for (const char* c = MODE_MENU_ROWS[item].text; *c != '\0'; ++c) menu.chars[at++] = *c;
  }
  return menu;
}

struct ItemModes {
  PF_TransferMode modes[MODE_ITEM_COUNT];
};

constexpr ItemModes ResolveDividers() {
  ItemModes resolved{};
  PF_TransferMode next = PF_Xfer_COPY;
  for (int item = MODE_ITEM_COUNT - 1; item >= 0; --item) {
    if (MODE_MENU_ROWS[item].transferMode != MODE_OF_NEXT_ITEM) next = MODE_MENU_ROWS[item].transferMode;
    resolved.modes[item] = next;
  }
  return resolved;
}

// Item numbers count from 1.
constexpr A_long FirstItemWithMode(PF_TransferMode mode) {
  for (int item = 0; item < MODE_ITEM_COUNT; ++item) {
    if (MODE_MENU_ROWS[item].transferMode == mode) return item + 1;
  }
  return 0;
}

constexpr A_long LastRgbItem() {
  A_long last = 0;
  for (int item = 0; item < MODE_ITEM_COUNT; ++item) {
    if (MODE_MENU_ROWS[item].rgbOnlyApplies) last = item + 1;
  }
  return last;
}

inline constexpr MenuText MENU_TEXT = JoinMenu();
inline constexpr ItemModes ITEM_MODES = ResolveDividers();

}  // namespace mode_menu_detail
// NOLINTEND(cppcoreguidelines-pro-bounds-constant-array-index)

// The popup's items joined by '|', with static lifetime: the popup definition keeps the pointer.
inline constexpr const char* MODE_MENU = mode_menu_detail::MENU_TEXT.chars;
// A new instance composites the original over the input as plain layers do.
inline constexpr A_long MODE_DEFAULT_ITEM = mode_menu_detail::FirstItemWithMode(PF_Xfer_IN_FRONT);
// Items above this one form the matte and alpha group, where RGB Only does not apply.
inline constexpr A_long LAST_RGB_MODE_ITEM = mode_menu_detail::LastRgbItem();

// Any item number to a transfer mode: a divider gives the mode of the item after it, and
// numbers outside the menu give Copy.
constexpr PF_TransferMode TransferModeForItem(A_long item) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index): the index is checked first
  return item >= 1 && item <= MODE_ITEM_COUNT ? mode_menu_detail::ITEM_MODES.modes[item - 1] : PF_Xfer_COPY;
}

// Saved projects depend on these.
static_assert(MODE_ITEM_COUNT == 41);
static_assert(MODE_DEFAULT_ITEM == 3);
static_assert(LAST_RGB_MODE_ITEM == 33);
static_assert(mode_menu_detail::MenuLength() == 398);
