#include "FilePixels.h"

#include <OpenImageIO/imageio.h>

#include <span>

#include "RowBlocks.h"
#include "pixels/PixelTraits.h"

namespace pelund::render {
namespace {

using OIIO::TypeDesc;

simhost::Rgba Promote(const float* channels, const FileLayout& layout) {
  const bool grey = layout.channels <= 2;
  simhost::Rgba p{channels[0], channels[grey ? 0 : 1], channels[grey ? 0 : 2],
                  layout.alpha >= 0 ? channels[layout.alpha] : 1.0f};
  if (layout.premultiplied && layout.alpha >= 0 && p.a > 0.0f) p = {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
  return p;
}

template <class Pixel>
void HostRowFromFloats(const float* channels, const FileLayout& layout, std::span<Pixel> row) {
  for (Pixel& pixel : row) {
    pixel = simhost::FromRgba<Pixel>(Promote(channels, layout));
    channels += layout.channels;
  }
}

template <class Pixel>
void FloatsFromHostRow(std::span<const Pixel> row, const FileLayout& layout, float* channels) {
  const bool keepAlpha = layout.alpha >= 0;
  for (const Pixel& pixel : row) {
    const simhost::Rgba p = simhost::ToRgba(pixel);
    const float scale = layout.premultiplied || !keepAlpha ? p.a : 1.0f;
    channels[0] = p.r * scale;
    channels[1] = p.g * scale;
    channels[2] = p.b * scale;
    if (keepAlpha) channels[3] = p.a;
    channels += layout.channels;
  }
}

}  // namespace

void HostPixelsFromFile(const std::byte* file, const FileLayout& layout, simhost::Image& image) {
  const int values = layout.width * layout.channels;
  const bool floats = layout.type == TypeDesc::FLOAT;
  ForRowBlocks(layout.height, layout.bytesPerRow(), [&](int first, int end) {
    std::vector<float> converted(floats ? 0 : values);
    for (int y = first; y < end; ++y) {
      const std::byte* stored = file + layout.bytesPerRow() * static_cast<std::size_t>(y);
      const float* channels = reinterpret_cast<const float*>(stored);
      if (!floats) {
        OIIO::convert_pixel_values(layout.type, stored, TypeDesc::FLOAT, converted.data(), values);
        channels = converted.data();
      }
      simhost::WithPixelType(image.depth(), [&]<class Pixel>(simhost::PixelTag<Pixel>) {
        HostRowFromFloats(channels, layout, image.row<Pixel>(y));
      });
    }
  });
}

std::vector<std::byte> FilePixelsFromHost(const simhost::Image& image, const FileLayout& layout) {
  std::vector<std::byte> file(layout.bytesPerRow() * static_cast<std::size_t>(layout.height));
  const int values = layout.width * layout.channels;
  const bool floats = layout.type == TypeDesc::FLOAT;
  ForRowBlocks(layout.height, layout.bytesPerRow(), [&](int first, int end) {
    std::vector<float> converted(floats ? 0 : values);
    for (int y = first; y < end; ++y) {
      std::byte* stored = file.data() + layout.bytesPerRow() * static_cast<std::size_t>(y);
      float* channels = floats ? reinterpret_cast<float*>(stored) : converted.data();
      simhost::WithPixelType(image.depth(), [&]<class Pixel>(simhost::PixelTag<Pixel>) {
        FloatsFromHostRow(image.row<Pixel>(y), layout, channels);
      });
      if (!floats) OIIO::convert_pixel_values(TypeDesc::FLOAT, channels, layout.type, stored, values);
    }
  });
  return file;
}

}  // namespace pelund::render
