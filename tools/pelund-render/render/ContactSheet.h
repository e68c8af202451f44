// A grid of renders, one per mode, each labelled with its menu text.
#pragma once

#include <string>
#include <vector>

#include "Image.h"
#include "Options.h"

namespace pelund::render {

struct SheetTile {
  std::string label;
  simhost::Image image;  // every tile of one sheet has the same size and depth
};

// An opaque sheet at the tiles' depth. With Backdrop::None each tile's pixels are the
// render's own, alpha included; with Backdrop::Checker they are shown over a checkerboard.
simhost::Image BuildContactSheet(const std::vector<SheetTile>& tiles, const std::string& title, Backdrop backdrop);

}  // namespace pelund::render
