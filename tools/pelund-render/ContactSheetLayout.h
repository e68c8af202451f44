// Where each tile of a contact sheet goes: a grid of cells, each a tile above its label,
// under a title strip, with the same margin around and between cells.
#pragma once

#include <algorithm>
#include <cmath>

namespace pelund::render {

struct ContactSheetLayout {
  static constexpr int kMargin = 8;
  static constexpr int kTitleHeight = 30;
  static constexpr int kLabelHeight = 22;
  static constexpr int kMinCellWidth = 120;  // room for the longest mode name at the label's size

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

  int cellWidth() const { return std::max(tileWidth, kMinCellWidth); }
  int cellHeight() const { return tileHeight + kLabelHeight; }
  int width() const { return kMargin + columns * (cellWidth() + kMargin); }
  int height() const { return kTitleHeight + kMargin + rows * (cellHeight() + kMargin); }

  int cellX(int index) const { return kMargin + (index % columns) * (cellWidth() + kMargin); }
  int cellY(int index) const { return kTitleHeight + kMargin + (index / columns) * (cellHeight() + kMargin); }
  int tileX(int index) const { return cellX(index) + (cellWidth() - tileWidth) / 2; }
  int tileY(int index) const { return cellY(index); }
  int labelY(int index) const { return cellY(index) + tileHeight; }
};

}  // namespace pelund::render
