// Pixels between an image file's channel buffer (interleaved, rows packed, one channel type)
// and the host's layout, converted in bulk. Each value is converted exactly as one
// Image::get or Image::set and OpenImageIO's own conversion of a float would.
#pragma once

#include <OpenImageIO/typedesc.h>

#include <cstddef>
#include <vector>

#include "pixels/Image.h"

namespace pelund::render {

struct FileLayout {
  int width = 0;
  int height = 0;
  int channels = 0;
  OIIO::TypeDesc type;
  int alpha = -1;              // the channel holding alpha, or -1
  bool premultiplied = false;  // colour is held multiplied by alpha

  std::size_t bytesPerRow() const { return static_cast<std::size_t>(width) * channels * type.size(); }
};

// Grey fills green and blue, a missing alpha reads 1, premultiplied colour is divided by
// alpha where alpha is above 0. image has the layout's size.
void HostPixelsFromFile(const std::byte* file, const FileLayout& layout, simhost::Image& image);

// Colour is multiplied by alpha when premultiplied; a layout without alpha holds the colour
// over black.
std::vector<std::byte> FilePixelsFromHost(const simhost::Image& image, const FileLayout& layout);

}  // namespace pelund::render
