// Images as the page reads them, in one answer: a 4-byte little-endian length, a JSON header
// (padded so the pixels start on a 4-byte boundary) and each image's pixels in R, G, B, A
// order at its depth: bytes at 8 bits, little-endian 16-bit words (0 to 32768, the host's
// range) at 16, little-endian floats at 32. The header lists the images under "images".
#pragma once

#include <span>
#include <string>
#include <utility>

#include "Image.h"
#include "Json.h"

namespace pelund::render::serve {

struct NamedImage {
  std::string name;
  const simhost::Image* image;
};

std::string PixelBundle(JsonList header, std::span<const NamedImage> images);

// At most side pixels wide and tall, every other pixel left out as needed, at 8 bits.
simhost::Image Thumbnail(const simhost::Image& image, int side);

}  // namespace pelund::render::serve
