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

// What the sheet's heading says: the settings, and the layers' files.
struct SheetHeading {
  std::string settings, files;
};

// An opaque sheet at the tiles' depth. With Backdrop::None each tile's pixels are the
// render's own, alpha included; with Backdrop::Checker they are shown over a checkerboard.
simhost::Image BuildContactSheet(const std::vector<SheetTile>& tiles, const SheetHeading& heading, Backdrop backdrop);

// The image scaled down to width x height, each pixel the average of the pixels it covers,
// weighted by alpha; the image itself when it has that size already.
simhost::Image ScaledDown(simhost::Image image, int width, int height);

}  // namespace pelund::render
