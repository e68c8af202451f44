#include "Image.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "PixelTraits.h"

namespace simhost {

std::size_t PixelBytes(Depth depth) {
  return WithPixelType(depth, []<class Pixel>(PixelTag<Pixel>) { return sizeof(Pixel); });
}

Image::Image(Depth depth, int width, int height, int originX, int originY)
    : Image(depth, width, height, originX, originY, PixelStorage()) {}

Image::Image(Depth depth, int width, int height, int originX, int originY, PixelStorage storage)
    : depth_(depth),
      width_(width),
      height_(height),
      originX_(originX),
      originY_(originY),
      storage_(std::move(storage)) {
  if (width < 0 || height < 0) {
    throw std::invalid_argument("Image: negative size " + std::to_string(width) + "x" + std::to_string(height));
  }
  layout_ = LayoutOf(static_cast<std::int64_t>(PixelBytes(depth)), width, height);
  const auto bytes = static_cast<std::size_t>(layout_.bytes());
  if (storage_.data() == nullptr) {
    storage_ = PixelStorage(bytes);
  } else if (storage_.size() != bytes) {
    throw std::invalid_argument("Image: " + std::to_string(storage_.size()) + " bytes of storage for a " +
                                std::to_string(width) + "x" + std::to_string(height) + " image of " +
                                std::to_string(bytes));
  }
}

bool operator==(const Image& a, const Image& b) {
  if (a.depth_ != b.depth_ || a.width_ != b.width_ || a.height_ != b.height_ || a.originX_ != b.originX_ ||
      a.originY_ != b.originY_)
    return false;
  for (int y = 0; y < a.height_; ++y) {
    const std::span<const std::byte> rowA = a.rowBytes(y), rowB = b.rowBytes(y);
    if (!std::equal(rowA.begin(), rowA.end(), rowB.begin())) return false;
  }
  return true;
}

void Image::checkInside(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    throw std::out_of_range("Image: pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") outside " +
                            std::to_string(width_) + "x" + std::to_string(height_));
  }
}

// A row of a zero-width image exists and is empty.
void Image::checkRow(int y) const {
  if (y < 0 || y >= height_) {
    throw std::out_of_range("Image: row " + std::to_string(y) + " outside " + std::to_string(width_) + "x" +
                            std::to_string(height_));
  }
}

std::byte* Image::rowAddress(int y) {
  checkRow(y);
  return storage_.data() + layout_.pixelOffset() + layout_.rowbytes * y;
}

const std::byte* Image::rowAddress(int y) const {
  checkRow(y);
  return storage_.data() + layout_.pixelOffset() + layout_.rowbytes * y;
}

std::span<std::byte> Image::rowBytes(int y) { return {rowAddress(y), bytesPerRow()}; }
std::span<const std::byte> Image::rowBytes(int y) const { return {rowAddress(y), bytesPerRow()}; }

template <class Pixel>
std::span<Pixel> Image::row(int y) {
  if (PixelTraits<Pixel>::DEPTH != depth_) throw std::logic_error("Image::row: pixel type does not match depth");
  return {reinterpret_cast<Pixel*>(rowAddress(y)), static_cast<std::size_t>(width_)};
}

template <class Pixel>
std::span<const Pixel> Image::row(int y) const {
  if (PixelTraits<Pixel>::DEPTH != depth_) throw std::logic_error("Image::row: pixel type does not match depth");
  return {reinterpret_cast<const Pixel*>(rowAddress(y)), static_cast<std::size_t>(width_)};
}

template std::span<PF_Pixel> Image::row<PF_Pixel>(int);
template std::span<PF_Pixel16> Image::row<PF_Pixel16>(int);
template std::span<PF_PixelFloat> Image::row<PF_PixelFloat>(int);
template std::span<const PF_Pixel> Image::row<PF_Pixel>(int) const;
template std::span<const PF_Pixel16> Image::row<PF_Pixel16>(int) const;
template std::span<const PF_PixelFloat> Image::row<PF_PixelFloat>(int) const;

Rgba Image::get(int x, int y) const {
  checkInside(x, y);
  return WithPixelType(depth_, [&]<class Pixel>(PixelTag<Pixel>) { return ToRgba(row<Pixel>(y)[x]); });
}

void Image::set(int x, int y, Rgba value) {
  checkInside(x, y);
  WithPixelType(depth_, [&]<class Pixel>(PixelTag<Pixel>) { row<Pixel>(y)[x] = FromRgba<Pixel>(value); });
}

Image Image::convertedTo(Depth depth) const {
  Image out(depth, width_, height_, originX_, originY_);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) out.set(x, y, get(x, y));
  }
  return out;
}

}  // namespace simhost
