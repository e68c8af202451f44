#include "FilePixels.h"

#include <Imath/half.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <type_traits>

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

// Integer channels with straight alpha convert one channel at a time, so each stored value's
// host value, and each host value's stored value, is looked up in a table that the float
// conversions above fill: the same values, without a float conversion per channel.
template <class Integer, class Pixel>
const std::vector<typename simhost::PixelTraits<Pixel>::Channel>& HostChannelTable() {
  using Channel = typename simhost::PixelTraits<Pixel>::Channel;
  static const std::vector<Channel> table = [] {
    std::vector<Channel> values(std::size_t{std::numeric_limits<Integer>::max()} + 1);
    for (std::size_t v = 0; v < values.size(); ++v) {
      const auto stored = static_cast<Integer>(v);
      float value = 0;
      IntegersToFloats<Integer>(reinterpret_cast<const std::byte*>(&stored), &value, 1);
      values[v] = simhost::ChannelFromFloat<Channel>(value, simhost::PixelTraits<Pixel>::WHITE);
    }
    return values;
  }();
  return table;
}

template <class Pixel, class Integer>
const std::vector<Integer>& StoredChannelTable() {
  using Channel = typename simhost::PixelTraits<Pixel>::Channel;
  static const std::vector<Integer> table = [] {
    std::vector<Integer> values(std::size_t{std::numeric_limits<Channel>::max()} + 1);
    for (std::size_t c = 0; c < values.size(); ++c) {
      const float value = simhost::ChannelToFloat(static_cast<Channel>(c), simhost::PixelTraits<Pixel>::WHITE);
      FloatsToIntegers<Integer>(&value, reinterpret_cast<std::byte*>(&values[c]), 1);
    }
    return values;
  }();
  return table;
}

template <class Integer>
bool IsInteger(const ChannelType& type) {
  return type.toFloats == IntegersToFloats<Integer>;
}

// Channels counted at compile time, so that each pixel's are copied as one word.
template <class Integer, int CHANNELS, class Pixel>
void HostRowFromChannels(const std::byte* stored, int alpha, std::span<Pixel> row) {
  const auto& table = HostChannelTable<Integer, Pixel>();
  const auto opaque = simhost::FromRgba<Pixel>({0, 0, 0, 1}).alpha;
  constexpr int GREEN = CHANNELS <= 2 ? 0 : 1, BLUE = CHANNELS <= 2 ? 0 : 2;
  std::array<Integer, CHANNELS> v{};
  for (Pixel& pixel : row) {
    std::memcpy(v.data(), stored, sizeof v);
    stored += sizeof v;
    // NOLINTBEGIN(cppcoreguidelines-pro-bounds-constant-array-index): alpha is a channel of the layout
    pixel.red = table[v[0]];
    pixel.green = table[v[GREEN]];
    pixel.blue = table[v[BLUE]];
    pixel.alpha = alpha >= 0 ? table[v[alpha]] : opaque;
    // NOLINTEND(cppcoreguidelines-pro-bounds-constant-array-index)
  }
}

template <class Integer, class Pixel>
void HostRowFromIntegers(const std::byte* stored, const FileLayout& layout, std::span<Pixel> row) {
  switch (layout.channels) {
    case 1:
      return HostRowFromChannels<Integer, 1>(stored, layout.alpha, row);
    case 2:
      return HostRowFromChannels<Integer, 2>(stored, layout.alpha, row);
    case 3:
      return HostRowFromChannels<Integer, 3>(stored, layout.alpha, row);
    default:
      return HostRowFromChannels<Integer, 4>(stored, layout.alpha, row);
  }
}

// RGBA with straight alpha.
template <class Pixel, class Integer>
void IntegersFromHostRow(std::span<const Pixel> row, std::byte* stored) {
  const auto& table = StoredChannelTable<Pixel, Integer>();
  for (const Pixel& pixel : row) {
    const std::array<Integer, 4> v{table[pixel.red], table[pixel.green], table[pixel.blue], table[pixel.alpha]};
    std::memcpy(stored, v.data(), sizeof v);
    stored += sizeof v;
  }
}

// Calls convert with the file's integer type when a table serves the layout and host depth.
template <class Convert>
bool WithIntegerTable(const FileLayout& layout, simhost::Depth depth, bool fromHost, const Convert& convert) {
  if (layout.premultiplied || depth == simhost::Depth::F32 || (fromHost && (layout.channels != 4 || layout.alpha != 3)))
    return false;
  if (IsInteger<std::uint8_t>(layout.type)) {
    convert(std::uint8_t{});
  } else if (IsInteger<std::uint16_t>(layout.type)) {
    convert(std::uint16_t{});
  } else {
    return false;
  }
  return true;
}

}  // namespace

const ChannelType HALF_CHANNELS{sizeof(Imath::half), HalvesToFloats, FloatsToHalves};
const ChannelType U8_CHANNELS{sizeof(std::uint8_t), IntegersToFloats<std::uint8_t>, FloatsToIntegers<std::uint8_t>};
const ChannelType U16_CHANNELS{sizeof(std::uint16_t), IntegersToFloats<std::uint16_t>, FloatsToIntegers<std::uint16_t>};

void HostRowsFromFile(const std::byte* rows, const FileLayout& layout, simhost::Image& image, int first, int count) {
  const bool tabled = WithIntegerTable(layout, image.depth(), false, [&]<class Integer>(Integer) {
    simhost::ForEachRowBlockRethrowing(0, 0, count, layout.width, [&](std::int64_t blockFirst, std::int64_t blockEnd) {
      for (auto i = static_cast<int>(blockFirst); i < blockEnd; ++i)
        simhost::WithPixelType(image.depth(), [&]<class Pixel>(simhost::PixelTag<Pixel>) {
          if constexpr (!std::is_same_v<Pixel, PF_PixelFloat>)
            HostRowFromIntegers<Integer>(rows + layout.bytesPerRow() * static_cast<std::size_t>(i), layout,
                                         image.row<Pixel>(first + i));
        });
    });
  });
  if (tabled) return;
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
  const bool tabled = WithIntegerTable(layout, image.depth(), true, [&]<class Integer>(Integer) {
    simhost::WithPixelType(image.depth(), [&]<class Pixel>(simhost::PixelTag<Pixel>) {
      if constexpr (!std::is_same_v<Pixel, PF_PixelFloat>)
        IntegersFromHostRow<Pixel, Integer>(image.row<Pixel>(y), stored);
    });
  });
  if (tabled) return;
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
