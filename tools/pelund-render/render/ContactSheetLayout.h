// Where each tile of a contact sheet goes: a grid of cells, each a tile above its label,
// under a title strip, with the same margin around and between cells.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "Options.h"

namespace pelund::render {

// A tile of width x height made to fit within most (one side given, or both), proportions
// kept; never made larger.
inline std::pair<int, int> FittedTile(int width, int height, const std::optional<TileLimit>& most) {
  if (!most || width <= 0 || height <= 0) return {width, height};
  double scale = std::min(1.0, static_cast<double>(most->width) / width);
  if (most->height) scale = std::min(scale, static_cast<double>(*most->height) / height);
  return {std::max(1, static_cast<int>(std::lround(width * scale))),
          std::max(1, static_cast<int>(std::lround(height * scale)))};
}

struct ContactSheetLayout {
  static constexpr int MARGIN = 8;
  // The heading: a line of settings above a line of the layers' file names.
  static constexpr int SETTINGS_HEIGHT = 28;
  static constexpr int FILES_HEIGHT = 20;
  static constexpr int TITLE_HEIGHT = SETTINGS_HEIGHT + FILES_HEIGHT;
  static constexpr int LABEL_HEIGHT = 22;
  static constexpr int MIN_CELL_WIDTH = 120;  // room for the longest mode name at the label's size

  int tileWidth = 0;
  int tileHeight = 0;
  int tileCount = 0;
  int columns = 1;
  int rows = 1;

  // Columns chosen so that the sheet comes out near 4:3.
  ContactSheetLayout(int tileW, int tileH, int count) : tileWidth(tileW), tileHeight(tileH), tileCount(count) {
    const double ideal = std::sqrt(4.0 * count * cellHeight() / (3.0 * cellWidth()));
    columns = std::clamp(static_cast<int>(std::ceil(ideal)), 1, std::max(count, 1));
    rows = (count + columns - 1) / columns;
  }

  int cellWidth() const { return std::max(tileWidth, MIN_CELL_WIDTH); }
  int cellHeight() const { return tileHeight + LABEL_HEIGHT; }
  int width() const { return MARGIN + columns * (cellWidth() + MARGIN); }
  int height() const { return TITLE_HEIGHT + MARGIN + rows * (cellHeight() + MARGIN); }

  int cellX(int index) const { return MARGIN + (index % columns) * (cellWidth() + MARGIN); }
  int cellY(int index) const { return TITLE_HEIGHT + MARGIN + (index / columns) * (cellHeight() + MARGIN); }
  int tileX(int index) const { return cellX(index) + (cellWidth() - tileWidth) / 2; }
  int tileY(int index) const { return cellY(index); }
  int labelY(int index) const { return cellY(index) + tileHeight; }
};

}  // namespace pelund::render
