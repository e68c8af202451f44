#include "ContactSheet.h"

#include "ContactSheetLayout.h"
#include "Errors.h"
#include "TextLabel.h"

namespace pelund::render {
namespace {

constexpr simhost::Rgba kSheetColour{0.13f, 0.13f, 0.14f, 1.0f};
constexpr simhost::Rgba kTextColour{0.92f, 0.92f, 0.92f, 1.0f};
constexpr simhost::Rgba kCheckerLight{0.56f, 0.56f, 0.56f, 1.0f};
constexpr simhost::Rgba kCheckerDark{0.44f, 0.44f, 0.44f, 1.0f};
constexpr int kCheckerSquare = 8;
constexpr int kLabelFontSize = 14;
constexpr int kTitleFontSize = 16;

simhost::Rgba Over(simhost::Rgba top, simhost::Rgba bottom) {
  const auto mix = [&](float t, float b) { return t * top.a + b * (1.0f - top.a); };
  return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), 1.0f};
}

void PlaceTile(simhost::Image& sheet, const simhost::Image& tile, int left, int top, Backdrop backdrop) {
  for (int y = 0; y < tile.height(); ++y)
    for (int x = 0; x < tile.width(); ++x) {
      const bool light = ((x / kCheckerSquare) + (y / kCheckerSquare)) % 2 == 0;
      const simhost::Rgba pixel = tile.get(x, y);
      sheet.set(left + x, top + y,
                backdrop == Backdrop::None ? pixel : Over(pixel, light ? kCheckerLight : kCheckerDark));
    }
}

void FillBackground(simhost::Image& sheet) {
  for (int y = 0; y < sheet.height(); ++y)
    for (int x = 0; x < sheet.width(); ++x) sheet.set(x, y, kSheetColour);
}

}  // namespace

simhost::Image BuildContactSheet(const std::vector<SheetTile>& tiles, const std::string& title, Backdrop backdrop) {
  if (tiles.empty()) throw RenderFailure("contact sheet: no tiles");
  const simhost::Image& first = tiles.front().image;
  const ContactSheetLayout layout(first.width(), first.height(), static_cast<int>(tiles.size()));
  simhost::Image sheet(first.depth(), layout.width(), layout.height());
  FillBackground(sheet);
  DrawTextLabel(sheet, {0, 0, layout.width(), ContactSheetLayout::kTitleHeight}, title, kTitleFontSize, kTextColour,
                kSheetColour);
  for (int i = 0; i < layout.tileCount; ++i) {
    const simhost::Image& tile = tiles[i].image;
    if (tile.width() != first.width() || tile.height() != first.height() || tile.depth() != first.depth())
      throw RenderFailure("contact sheet: the render of '" + tiles[i].label + "' differs in size or depth");
    PlaceTile(sheet, tile, layout.tileX(i), layout.tileY(i), backdrop);
    DrawTextLabel(sheet, {layout.cellX(i), layout.labelY(i), layout.cellWidth(), ContactSheetLayout::kLabelHeight},
                  tiles[i].label, kLabelFontSize, kTextColour, kSheetColour);
  }
  return sheet;
}

}  // namespace pelund::render
