#include "ContactSheet.h"

#include <algorithm>
#include <span>

#include "ContactSheetLayout.h"
#include "Errors.h"
#include "ParallelRows.h"
#include "PixelTraits.h"
#include "TextLabel.h"

namespace pelund::render {
namespace {

constexpr simhost::Rgba SHEET_COLOUR{0.13f, 0.13f, 0.14f, 1.0f};
constexpr simhost::Rgba TEXT_COLOUR{0.92f, 0.92f, 0.92f, 1.0f};
constexpr simhost::Rgba CHECKER_LIGHT{0.56f, 0.56f, 0.56f, 1.0f};
constexpr simhost::Rgba CHECKER_DARK{0.44f, 0.44f, 0.44f, 1.0f};
constexpr int CHECKER_SQUARE = 8;
constexpr int LABEL_FONT_SIZE = 14;
constexpr int TITLE_FONT_SIZE = 16;
constexpr int FILES_FONT_SIZE = 13;

simhost::Rgba Over(simhost::Rgba top, simhost::Rgba bottom) {
  const auto mix = [&](float t, float b) { return t * top.a + b * (1.0f - top.a); };
  return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), 1.0f};
}

// Row by row across threads; sheet and tile share a depth, so without a backdrop a row is a copy.
void PlaceTile(simhost::Image& sheet, const simhost::Image& tile, int left, int top, Backdrop backdrop) {
  simhost::ForEachRowBlockRethrowing(0, 0, tile.height(), tile.width(), [&](std::int64_t first, std::int64_t end) {
    simhost::WithPixelType(tile.depth(), [&]<class Pixel>(simhost::PixelTag<Pixel>) {
      for (auto y = static_cast<int>(first); y < end; ++y) {
        const std::span<const Pixel> from = tile.row<Pixel>(y);
        const std::span<Pixel> to = sheet.row<Pixel>(top + y).subspan(static_cast<size_t>(left), from.size());
        if (backdrop == Backdrop::NONE) {
          std::copy(from.begin(), from.end(), to.begin());
          continue;
        }
        for (size_t x = 0; x < from.size(); ++x) {
          const bool light = ((static_cast<int>(x) / CHECKER_SQUARE) + (y / CHECKER_SQUARE)) % 2 == 0;
          to[x] = simhost::FromRgba<Pixel>(Over(simhost::ToRgba(from[x]), light ? CHECKER_LIGHT : CHECKER_DARK));
        }
      }
    });
  });
}

void FillBackground(simhost::Image& sheet) {
  simhost::WithPixelType(sheet.depth(), [&]<class Pixel>(simhost::PixelTag<Pixel>) {
    const Pixel colour = simhost::FromRgba<Pixel>(SHEET_COLOUR);
    for (int y = 0; y < sheet.height(); ++y) std::ranges::fill(sheet.row<Pixel>(y), colour);
  });
}

}  // namespace

simhost::Image ScaledDown(simhost::Image image, int width, int height) {
  if (image.width() == width && image.height() == height) return image;
  simhost::Image scaled(image.depth(), width, height, image.originX(), image.originY());
  const auto span = [](int index, int from, int to) {  // the source pixels target pixel index covers
    const int first = static_cast<int>(static_cast<long long>(index) * from / to);
    return std::pair{first, std::max(first + 1, static_cast<int>(static_cast<long long>(index + 1) * from / to))};
  };
  simhost::ForEachRowBlockRethrowing(0, 0, height, width, [&](std::int64_t first, std::int64_t end) {
    for (auto y = static_cast<int>(first); y < end; ++y) {
      const auto [top, bottom] = span(y, image.height(), height);
      for (int x = 0; x < width; ++x) {
        const auto [left, right] = span(x, image.width(), width);
        double r = 0, g = 0, b = 0, a = 0, plainR = 0, plainG = 0, plainB = 0;
        for (int v = top; v < bottom; ++v)
          for (int u = left; u < right; ++u) {
            const simhost::Rgba p = image.get(u, v);
            r += p.r * p.a, g += p.g * p.a, b += p.b * p.a, a += p.a;
            plainR += p.r, plainG += p.g, plainB += p.b;
          }
        const double count = static_cast<double>(bottom - top) * (right - left);
        scaled.set(x, y,
                   a > 0 ? simhost::Rgba{static_cast<float>(r / a), static_cast<float>(g / a),
                                         static_cast<float>(b / a), static_cast<float>(a / count)}
                         : simhost::Rgba{static_cast<float>(plainR / count), static_cast<float>(plainG / count),
                                         static_cast<float>(plainB / count), 0.0f});
      }
    }
  });
  return scaled;
}

simhost::Image BuildContactSheet(const std::vector<SheetTile>& tiles, const SheetHeading& heading, Backdrop backdrop) {
  if (tiles.empty()) throw RenderFailure("contact sheet: no tiles");
  const simhost::Image& first = tiles.front().image;
  const ContactSheetLayout layout(first.width(), first.height(), static_cast<int>(tiles.size()));
  simhost::Image sheet(first.depth(), layout.width(), layout.height());
  FillBackground(sheet);
  DrawTextLabel(sheet, {0, 0, layout.width(), ContactSheetLayout::SETTINGS_HEIGHT}, heading.settings, TITLE_FONT_SIZE,
                TEXT_COLOUR, SHEET_COLOUR);
  DrawTextLabel(sheet, {0, ContactSheetLayout::SETTINGS_HEIGHT, layout.width(), ContactSheetLayout::FILES_HEIGHT},
                heading.files, FILES_FONT_SIZE, TEXT_COLOUR, SHEET_COLOUR);
  for (int i = 0; i < layout.tileCount; ++i) {
    const simhost::Image& tile = tiles[i].image;
    if (tile.width() != first.width() || tile.height() != first.height() || tile.depth() != first.depth())
      throw RenderFailure("contact sheet: the render of '" + tiles[i].label + "' differs in size or depth");
    PlaceTile(sheet, tile, layout.tileX(i), layout.tileY(i), backdrop);
    DrawTextLabel(sheet, {layout.cellX(i), layout.labelY(i), layout.cellWidth(), ContactSheetLayout::LABEL_HEIGHT},
                  tiles[i].label, LABEL_FONT_SIZE, TEXT_COLOUR, SHEET_COLOUR);
  }
  return sheet;
}

}  // namespace pelund::render
