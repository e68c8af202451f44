// Where each tile of a contact sheet goes: a grid of cells, each a tile above its label,
// under a title strip, with the same margin around and between cells.
#pragma once

#include <algorithm>
#include <cmath>

namespace pelund::render {

struct ContactSheetLayout {
  static constexpr int MARGIN = 8;
  static constexpr int TITLE_HEIGHT = 30;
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
