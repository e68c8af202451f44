// Text on a contact sheet, drawn by the image library (OpenImageIO's FreeType text, a DejaVu font).
#pragma once

#include <string_view>

#include "Image.h"

namespace pelund::render {

struct Box {
  int x, y, width, height;
};

// Fills box with background and centres text in it, at fontSize or smaller if it would not
// fit. Throws RenderFailure when the font cannot be loaded.
void DrawTextLabel(simhost::Image& target, Box box, std::string_view text, int fontSize, simhost::Rgba textColour,
                   simhost::Rgba background);

}  // namespace pelund::render
