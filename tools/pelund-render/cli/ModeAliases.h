// Names that compositors type for the menu's operations: ImageMagick's -compose names, the
// W3C compositing operators and CSS mix-blend-mode values, where they differ from the menu
// text by more than case and separators.
#pragma once

#include <span>
#include <string_view>

namespace pelund::render {

struct ModeAlias {
  std::string_view name;
  std::string_view menuText;  // the one item it stands for
};

std::span<const ModeAlias> ModeAliases();

}  // namespace pelund::render
