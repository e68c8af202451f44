#include "Worlds.h"

#include <algorithm>
#include <cstdint>

namespace pelund_fuzz {
namespace {

// 24 bits from the seed and the pixel's place.
std::uint32_t Channel(std::uint32_t seed, int x, int y, int channel) {
  std::uint32_t h = seed ^ (static_cast<std::uint32_t>(x) * 0x9E3779B1u) ^
                    (static_cast<std::uint32_t>(y) * 0x85EBCA77u) ^ (static_cast<std::uint32_t>(channel) * 0xC2B2AE3Du);
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h & 0xFFFFFFu;
}

// Each channel in the depth's own range: 0..255, 0..32768, 0..1, floats finer than any integer
// depth's steps, so that a blend's rounding shows.
template <class Pixel, class Convert>
void Fill(simhost::Image& image, std::uint32_t seed, Convert convert) {
  for (int y = 0; y < image.height(); ++y) {
    const std::span<Pixel> row = image.row<Pixel>(y);
    for (int x = 0; x < image.width(); ++x) {
      Pixel& pixel = row[static_cast<std::size_t>(x)];
      pixel.alpha = convert(Channel(seed, x, y, 0));
      pixel.red = convert(Channel(seed, x, y, 1));
      pixel.green = convert(Channel(seed, x, y, 2));
      pixel.blue = convert(Channel(seed, x, y, 3));
    }
  }
}

A_long Place(A_long from, A_long offset) {
  return static_cast<A_long>(static_cast<std::uint32_t>(from) + static_cast<std::uint32_t>(offset));
}

}  // namespace

A_long WorldLeft(const WorldChoice& world, const PF_LRect& output) { return Place(output.left, world.offsetX); }
A_long WorldTop(const WorldChoice& world, const PF_LRect& output) { return Place(output.top, world.offsetY); }

simhost::Image MakeImage(simhost::Depth depth, const WorldChoice& world, const PF_LRect& output) {
  simhost::Image image(depth, world.width, world.height, WorldLeft(world, output), WorldTop(world, output));
  switch (depth) {
    case simhost::Depth::U8:
      Fill<PF_Pixel>(image, world.seed, [](std::uint32_t v) { return static_cast<A_u_char>(v >> 16); });
      break;
    case simhost::Depth::U16:
      Fill<PF_Pixel16>(image, world.seed,
                       [](std::uint32_t v) { return static_cast<A_u_short>((v >> 16) * 32768 / 255); });
      break;
    case simhost::Depth::F32:
      // Exact 0 and 1 as often as at the other depths.
      Fill<PF_PixelFloat>(image, world.seed, [](std::uint32_t v) {
        const std::uint32_t level = v >> 16;
        return level == 0 || level == 255 ? static_cast<float>(level) / 255.0f : static_cast<float>(v) / 16777215.0f;
      });
      break;
  }
  return image;
}

PF_LRect OutputRect(const WorldChoice& world) {
  const A_long left = std::min<A_long>(world.offsetX, INT32_MAX - world.width);
  const A_long top = std::min<A_long>(world.offsetY, INT32_MAX - world.height);
  return {left, top, left + world.width, top + world.height};
}

}  // namespace pelund_fuzz
