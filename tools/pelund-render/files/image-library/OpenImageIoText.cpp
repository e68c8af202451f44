#include "OpenImageIoText.h"

#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>

#include <string>

#include "Errors.h"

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

std::vector<simhost::Rgba> DrawTextWithOpenImageIo(int width, int height, std::string_view text, int fontSize,
                                                   simhost::Rgba ink, simhost::Rgba background) {
  OIIO::ImageBuf label(OIIO::ImageSpec(width, height, 4, OIIO::TypeDesc::FLOAT));
  const float fill[] = {background.r, background.g, background.b, background.a};
  const float colour[] = {ink.r, ink.g, ink.b, ink.a};
  OIIO::ImageBufAlgo::fill(label, fill);
  if (!OIIO::ImageBufAlgo::render_text(label, width / 2, height / 2, text, FittingFontSize(text, fontSize, width),
                                       PELUND_LABEL_FONT, colour, OIIO::ImageBufAlgo::TextAlignX::Center,
                                       OIIO::ImageBufAlgo::TextAlignY::Center))
    throw RenderFailure(std::string("cannot draw labels with the font ") + PELUND_LABEL_FONT + ": " + label.geterror());
  std::vector<simhost::Rgba> drawn(static_cast<size_t>(width) * height);
  label.get_pixels(label.roi(), OIIO::TypeDesc::FLOAT, drawn.data());
  return drawn;
}

}  // namespace pelund::render
