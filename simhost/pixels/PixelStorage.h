// The memory of an image or a world, laid out as the host lays out a world: guard rows above
// and below, each row starting on an aligned boundary after a guard column, so that a decoded
// image can become a world, and a world the result image, without a copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace simhost {

struct WorldLayout {
  // Rows and columns of guard pattern around every world: at least this many pixels on each
  // side, more where rows are padded so that each starts on a ROW_ALIGNMENT-byte boundary.
  static constexpr int GUARD_PIXELS = 4;
  static constexpr int ROW_ALIGNMENT = 64;

  std::int64_t rowbytes = 0;  // from one row's start to the next's, guards included
  std::int64_t rows = 0;      // guard rows included

  std::int64_t bytes() const { return rowbytes * rows; }
  // Of the first pixel, from the storage's start.
  std::int64_t pixelOffset() const { return GUARD_PIXELS * rowbytes + ROW_ALIGNMENT; }
};

// The layout of an image or world of this size; pixelBytes: of one pixel at its depth.
inline WorldLayout LayoutOf(std::int64_t pixelBytes, std::int64_t width, std::int64_t height) {
  constexpr std::int64_t ALIGN = WorldLayout::ROW_ALIGNMENT, GUARD = WorldLayout::GUARD_PIXELS;
  static_assert(ALIGN >= GUARD * 16, "the left guard column holds a float pixel's guard");
  return {(ALIGN + (width + GUARD) * pixelBytes + ALIGN - 1) / ALIGN * ALIGN, height + 2 * GUARD};
}

// Zeroed, ROW_ALIGNMENT-aligned bytes. calloc hands out large blocks as fresh pages, which the
// system zeroes when first touched, so the threads that fill rows take those page faults side
// by side. Copies copy every byte.
class PixelStorage {
 public:
  PixelStorage() = default;
  explicit PixelStorage(std::size_t bytes);
  PixelStorage(const PixelStorage& other);
  PixelStorage& operator=(const PixelStorage& other);
  // Leaves other empty.
  PixelStorage(PixelStorage&& other) noexcept;
  PixelStorage& operator=(PixelStorage&& other) noexcept;
  ~PixelStorage() = default;

  std::byte* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  struct Free {
    void operator()(std::byte* block) const { std::free(block); }
  };
  std::unique_ptr<std::byte, Free> block_;
  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace simhost
