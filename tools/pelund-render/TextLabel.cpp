#include "TextLabel.h"

#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Errors.h"
#include "ImageLibrary.h"
#include "pixels/PixelTraits.h"

namespace pelund::render {
namespace {

constexpr int SMALLEST_FONT_SIZE = 8;
constexpr int PADDING = 4;

int FittingFontSize(std::string_view text, int fontSize, int width) {
  for (; fontSize > SMALLEST_FONT_SIZE; --fontSize) {
    const OIIO::ROI size = OIIO::ImageBufAlgo::text_size(text, fontSize, PELUND_LABEL_FONT);
    if (size.defined() && size.width() + 2 * PADDING <= width) break;
  }
  return fontSize;
}

}  // namespace

void DrawTextLabel(simhost::Image& target, Box box, std::string_view text, int fontSize, simhost::Rgba textColour,
                   simhost::Rgba background) {
  ConfigureImageLibrary();
  OIIO::ImageBuf label(OIIO::ImageSpec(box.width, box.height, 4, OIIO::TypeDesc::FLOAT));
  const float fill[] = {background.r, background.g, background.b, background.a};
  const float ink[] = {textColour.r, textColour.g, textColour.b, textColour.a};
  OIIO::ImageBufAlgo::fill(label, fill);
  if (!OIIO::ImageBufAlgo::render_text(label, box.width / 2, box.height / 2, text,
                                       FittingFontSize(text, fontSize, box.width), PELUND_LABEL_FONT, ink,
                                       OIIO::ImageBufAlgo::TextAlignX::Center, OIIO::ImageBufAlgo::TextAlignY::Center))
    throw RenderFailure(std::string("cannot draw labels with the font ") + PELUND_LABEL_FONT + ": " + label.geterror());
  std::vector<simhost::Rgba> drawn(static_cast<size_t>(box.width) * box.height);
  label.get_pixels(label.roi(), OIIO::TypeDesc::FLOAT, drawn.data());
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
