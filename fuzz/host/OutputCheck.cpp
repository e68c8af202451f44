#include "OutputCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "pixels/WorldStore.h"

namespace pelund_fuzz {
namespace {

using simhost::Image;

bool Covers(const Image* image, const Image& output, int x, int y) {
  if (image == nullptr) return false;
  const std::int64_t left = std::int64_t{image->originX()} - output.originX();
  const std::int64_t top = std::int64_t{image->originY()} - output.originY();
  return x >= left && x < left + image->width() && y >= top && y < top + image->height();
}

std::span<const std::byte> PixelOf(const Image& image, int x, int y) {
  const std::size_t bytes = simhost::PixelBytes(image.depth());
  return image.rowBytes(y).subspan(static_cast<std::size_t>(x) * bytes, bytes);
}

std::vector<std::byte> PoisonPixel(simhost::Depth depth) {
  std::vector<std::byte> pixel(simhost::PixelBytes(depth), simhost::WorldStore::POISON_BYTE);
  if (depth == simhost::Depth::F32) {
    for (std::size_t i = 0; i < pixel.size(); i += 4) {
      std::memcpy(&pixel[i], &simhost::WorldStore::POISON_FLOAT_BITS, 4);
    }
  }
  return pixel;
}

bool Same(std::span<const std::byte> a, std::span<const std::byte> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

std::string CheckOutput(const Image& output, OutputStage stage, const Composite& composite) {
  const std::vector<std::byte> poison = PoisonPixel(output.depth());
  const std::vector<std::byte> zero(poison.size(), std::byte{0});
  const Image* base = stage >= OutputStage::BASE_COPIED ? composite.base : nullptr;
  const Image* overlay = stage == OutputStage::COMPOSITED ? composite.overlay : nullptr;
  for (int y = 0; y < output.height(); ++y) {
    for (int x = 0; x < output.width(); ++x) {
      const std::span<const std::byte> pixel = PixelOf(output, x, y);
      const char* wrong = nullptr;
      if (stage == OutputStage::UNTOUCHED) {
        if (!Same(pixel, poison)) wrong = "written by a render that must not touch the output";
      } else if (Covers(overlay, output, x, y)) {
        continue;
      } else if (Covers(base, output, x, y)) {
        const auto bx = static_cast<int>(std::int64_t{x} + output.originX() - base->originX());
        const auto by = static_cast<int>(std::int64_t{y} + output.originY() - base->originY());
        if (!Same(pixel, PixelOf(*base, bx, by))) wrong = "differs from the copied base";
      } else if (!Same(pixel, zero)) {
        wrong = "lies outside the composite but is not transparent black";
      }
      if (wrong != nullptr) {
        return "pixel at (" + std::to_string(x) + ", " + std::to_string(y) + ") of the output " + wrong;
      }
    }
  }
  return {};
}

}  // namespace pelund_fuzz
