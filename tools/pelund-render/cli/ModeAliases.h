// Names that compositors type for the menu's operations: ImageMagick's -compose names, the
// W3C compositing operators, CSS mix-blend-mode values and Nuke's Merge operations, where they
// differ from the menu text by more than case and separators. Each is the same operation as its
// item, alpha included, with RGB Only off; a name whose operation no item does exactly is
// refused with the items nearest to it.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace pelund::render {

struct ModeAlias {
  std::string_view name;
  std::string_view menuText;  // the one item it stands for
};

std::span<const ModeAlias> ModeAliases();

struct InexactName {
  std::string_view name;
  std::array<std::string_view, 3> nearest;  // menu texts, the nearest first; unused ones empty
};

std::span<const InexactName> InexactNames();

}  // namespace pelund::render
