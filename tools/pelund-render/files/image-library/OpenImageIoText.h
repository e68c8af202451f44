// The contact sheets' text, drawn with OpenImageIO's FreeType text and a DejaVu font, inside
// the image library module.
#pragma once

#include <string_view>
#include <vector>

#include "Image.h"

namespace pelund::render {

// As ImageLibrary's drawText.
std::vector<simhost::Rgba> DrawTextWithOpenImageIo(int width, int height, std::string_view text, int fontSize,
                                                   simhost::Rgba ink, simhost::Rgba background);

}  // namespace pelund::render
