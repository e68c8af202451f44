#include "TextLabel.h"

#include <algorithm>

#include "ImageLibrary.h"
#include "PixelTraits.h"

namespace pelund::render {

void DrawTextLabel(simhost::Image& target, Box box, std::string_view text, int fontSize, simhost::Rgba textColour,
                   simhost::Rgba background) {
  const std::vector<simhost::Rgba> drawn =
      OpenImageIo().drawText(box.width, box.height, text, fontSize, textColour, background);
  simhost::WithPixelType(target.depth(), [&]<class Pixel>(simhost::PixelTag<Pixel>) {
    for (int y = 0; y < box.height; ++y) {
      const std::span<Pixel> row = target.row<Pixel>(box.y + y).subspan(box.x, box.width);
      std::transform(drawn.begin() + static_cast<std::ptrdiff_t>(y) * box.width,
                     drawn.begin() + static_cast<std::ptrdiff_t>(y + 1) * box.width, row.begin(),
                     simhost::FromRgba<Pixel>);
    }
  });
}

}  // namespace pelund::render
