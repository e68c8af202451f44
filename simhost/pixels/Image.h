// A host-independent picture of one world's pixels, for building inputs and checking results.
#pragma once

#include <cstddef>
#include <ostream>
#include <span>
#include <utility>
#include <vector>

#include "HostRecords.h"
#include "PixelStorage.h"

namespace simhost {

enum class Depth { U8 = 8, U16 = 16, F32 = 32 };

// How test frameworks and messages print a depth.
inline std::ostream& operator<<(std::ostream& out, Depth depth) { return out << static_cast<int>(depth) << "-bit"; }

// Bytes of one host pixel (four channels, alpha first) at a depth.
std::size_t PixelBytes(Depth depth);

// Straight alpha; nominally 0..1, though float images may hold values beyond.
struct Rgba {
  float r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Rows laid out as a host world's (PixelStorage.h), guards included.
class Image {
 public:
  // Transparent black.
  Image(Depth depth, int width, int height, int originX = 0, int originY = 0);
  // Pixels already laid out for this depth and size, as WorldStore hands a world's out;
  // throws std::invalid_argument when the storage is not of that layout's size.
  Image(Depth depth, int width, int height, int originX, int originY, PixelStorage storage);

  Depth depth() const { return depth_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int originX() const { return originX_; }
  int originY() const { return originY_; }
  // Places the same pixels elsewhere.
  void setOrigin(int originX, int originY) {
    originX_ = originX;
    originY_ = originY;
  }

  // 8-bit channels read as v/255, 16-bit as v/32768, float as stored.
  Rgba get(int x, int y) const;
  // Rounds to nearest and clamps to the depth's range; float is stored as given.
  void set(int x, int y, Rgba value);

  // Host-layout rows; Pixel must be the depth's type (PF_Pixel, PF_Pixel16 or PF_PixelFloat).
  template <class Pixel>
  std::span<Pixel> row(int y);
  template <class Pixel>
  std::span<const Pixel> row(int y) const;
  std::span<std::byte> rowBytes(int y);
  std::span<const std::byte> rowBytes(int y) const;
  std::size_t bytesPerRow() const { return static_cast<std::size_t>(width_) * PixelBytes(depth_); }
  // From one row's start to the next's.
  std::size_t rowStride() const { return static_cast<std::size_t>(layout_.rowbytes); }
  // The image's memory, guards and all, for a world to take; the image is empty after.
  PixelStorage takeStorage() && { return std::move(storage_); }

  // Converts channel values, never reinterprets bytes.
  Image convertedTo(Depth depth) const;

  // Same depth, size, origin and pixel bytes; the guards between rows are no part of an image.
  friend bool operator==(const Image& a, const Image& b);

 private:
  std::byte* rowAddress(int y);
  const std::byte* rowAddress(int y) const;
  void checkRow(int y) const;
  void checkInside(int x, int y) const;

  Depth depth_;
  int width_;
  int height_;
  int originX_;
  int originY_;
  WorldLayout layout_;
  PixelStorage storage_;
};

}  // namespace simhost
