#include "FilePixels.h"

#include <Imath/half.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

#include "ParallelRows.h"
#include "PixelTraits.h"

namespace pelund::render {
namespace {

void HalvesToFloats(const std::byte* stored, float* values, std::size_t count) {
  const auto* halves = reinterpret_cast<const Imath::half*>(stored);
  for (std::size_t i = 0; i < count; ++i) values[i] = halves[i];
}

void FloatsToHalves(const float* values, std::byte* stored, std::size_t count) {
  auto* halves = reinterpret_cast<Imath::half*>(stored);
  for (std::size_t i = 0; i < count; ++i) halves[i] = Imath::half(values[i]);
}

template <class Integer>
void IntegersToFloats(const std::byte* stored, float* values, std::size_t count) {
  constexpr float SCALE = 1.0f / std::numeric_limits<Integer>::max();
  for (std::size_t i = 0; i < count; ++i) {
    Integer v;
    std::memcpy(&v, stored + i * sizeof(Integer), sizeof(Integer));
    values[i] = static_cast<float>(v) * SCALE;
  }
}

template <class Integer>
void FloatsToIntegers(const float* values, std::byte* stored, std::size_t count) {
  constexpr auto MAX = static_cast<float>(std::numeric_limits<Integer>::max());
  for (std::size_t i = 0; i < count; ++i) {
    const float rounded = std::round(values[i] * MAX);
    const auto v = static_cast<Integer>(rounded >= 0.0f ? std::min(rounded, MAX) : 0.0f);
    std::memcpy(stored + i * sizeof(Integer), &v, sizeof(Integer));
  }
}

simhost::Rgba Promote(const float* channels, const FileLayout& layout) {
  const bool grey = layout.channels <= 2;
  simhost::Rgba p{channels[0], channels[grey ? 0 : 1], channels[grey ? 0 : 2],
                  layout.alpha >= 0 ? channels[layout.alpha] : 1.0f};
  return layout.premultiplied && layout.alpha >= 0 ? Unpremultiplied(p) : p;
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
const ChannelType U8_CHANNELS{sizeof(std::uint8_t), IntegersToFloats<std::uint8_t>, FloatsToIntegers<std::uint8_t>};
const ChannelType U16_CHANNELS{sizeof(std::uint16_t), IntegersToFloats<std::uint16_t>, FloatsToIntegers<std::uint16_t>};

void HostRowsFromFile(const std::byte* rows, const FileLayout& layout, simhost::Image& image, int first, int count) {
  const auto values = static_cast<std::size_t>(layout.width) * layout.channels;
  const bool floats = layout.type.isFloat();
  simhost::ForEachRowBlockRethrowing(0, 0, count, layout.width, [&](std::int64_t blockFirst, std::int64_t blockEnd) {
    std::vector<float> converted(floats ? 0 : values);
    for (auto i = static_cast<int>(blockFirst); i < blockEnd; ++i) {
      const std::byte* stored = rows + layout.bytesPerRow() * static_cast<std::size_t>(i);
      const float* channels = reinterpret_cast<const float*>(stored);
      if (!floats) {
        layout.type.toFloats(stored, converted.data(), values);
        channels = converted.data();
      }
      simhost::WithPixelType(image.depth(), [&]<class Pixel>(simhost::PixelTag<Pixel>) {
        HostRowFromFloats(channels, layout, image.row<Pixel>(first + i));
      });
    }
  });
}

void HostPixelsFromFile(const std::byte* file, const FileLayout& layout, simhost::Image& image) {
  HostRowsFromFile(file, layout, image, 0, layout.height);
}

void FileRowFromHost(const simhost::Image& image, const FileLayout& layout, int y, std::byte* stored, float* scratch) {
  const bool floats = layout.type.isFloat();
  float* channels = floats ? reinterpret_cast<float*>(stored) : scratch;
  simhost::WithPixelType(image.depth(), [&]<class Pixel>(simhost::PixelTag<Pixel>) {
    FloatsFromHostRow(image.row<Pixel>(y), layout, channels);
  });
  if (!floats) layout.type.fromFloats(channels, stored, static_cast<std::size_t>(layout.width) * layout.channels);
}

FileBytes FilePixelsFromHost(const simhost::Image& image, const FileLayout& layout) {
  FileBytes file(layout.bytesPerRow() * static_cast<std::size_t>(layout.height));
  const auto values = static_cast<std::size_t>(layout.width) * layout.channels;
  simhost::ForEachRowBlockRethrowing(0, 0, layout.height, layout.width, [&](std::int64_t first, std::int64_t end) {
    std::vector<float> scratch(layout.type.isFloat() ? 0 : values);
    for (auto y = static_cast<int>(first); y < end; ++y)
      FileRowFromHost(image, layout, y, file.data() + layout.bytesPerRow() * static_cast<std::size_t>(y),
                      scratch.data());
  });
  return file;
}

}  // namespace pelund::render
