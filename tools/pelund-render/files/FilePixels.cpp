#include "FilePixels.h"

#include <Imath/half.h>

#include <span>

#include "ParallelRows.h"
#include "PixelTraits.h"

namespace pelund::render {
namespace {

void HalvesToFloats(const std::byte* stored, float* values, std::size_t count) {
  const auto* halves = reinterpret_cast<const Imath::half*>(stored);
  for (std::size_t i = 0; i < count; ++i) values[i] = halves[i];
}

// Beyond the largest half, a value would round to infinity, which no output holds: the
// host's float rule (infinity as the largest finite value) holds for halves too.
void FloatsToHalves(const float* values, std::byte* stored, std::size_t count) {
  constexpr float LARGEST = HALF_MAX;
  auto* halves = reinterpret_cast<Imath::half*>(stored);
  for (std::size_t i = 0; i < count; ++i) {
    const float value = values[i] > LARGEST ? LARGEST : values[i] < -LARGEST ? -LARGEST : values[i];
    halves[i] = Imath::half(value);
  }
}

simhost::Rgba Promote(const float* channels, const FileLayout& layout) {
  const bool grey = layout.channels <= 2;
  simhost::Rgba p{channels[0], channels[grey ? 0 : 1], channels[grey ? 0 : 2],
                  layout.alpha >= 0 ? channels[layout.alpha] : 1.0f};
  return layout.premultiplied && layout.alpha >= 0 ? Unpremultiplied(p) : WithAlphaAtLeastZero(p);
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

const ChannelType HALF_CHANNELS{sizeof(Imath::half), HalvesToFloats, FloatsToHalves};

void HostPixelsFromFile(const std::byte* file, const FileLayout& layout, simhost::Image& image) {
  const auto values = static_cast<std::size_t>(layout.width) * layout.channels;
  const bool floats = layout.type.isFloat();
  simhost::ForEachRowBlockRethrowing(0, 0, layout.height, layout.width, [&](std::int64_t first, std::int64_t end) {
    std::vector<float> converted(floats ? 0 : values);
    for (auto y = static_cast<int>(first); y < end; ++y) {
      const std::byte* stored = file + layout.bytesPerRow() * static_cast<std::size_t>(y);
      const float* channels = reinterpret_cast<const float*>(stored);
      if (!floats) {
        layout.type.toFloats(stored, converted.data(), values);
        channels = converted.data();
      }
      simhost::WithPixelType(image.depth(), [&]<class Pixel>(simhost::PixelTag<Pixel>) {
        HostRowFromFloats(channels, layout, image.row<Pixel>(y));
      });
    }
  });
}

FileBytes FilePixelsFromHost(const simhost::Image& image, const FileLayout& layout) {
  FileBytes file(layout.bytesPerRow() * static_cast<std::size_t>(layout.height));
  const auto values = static_cast<std::size_t>(layout.width) * layout.channels;
  const bool floats = layout.type.isFloat();
  simhost::ForEachRowBlockRethrowing(0, 0, layout.height, layout.width, [&](std::int64_t first, std::int64_t end) {
    std::vector<float> converted(floats ? 0 : values);
    for (auto y = static_cast<int>(first); y < end; ++y) {
      std::byte* stored = file.data() + layout.bytesPerRow() * static_cast<std::size_t>(y);
      float* channels = floats ? reinterpret_cast<float*>(stored) : converted.data();
      simhost::WithPixelType(image.depth(), [&]<class Pixel>(simhost::PixelTag<Pixel>) {
        FloatsFromHostRow(image.row<Pixel>(y), layout, channels);
      });
      if (!floats) layout.type.fromFloats(channels, stored, values);
    }
  });
  return file;
}

}  // namespace pelund::render
