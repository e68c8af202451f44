// The memory of an image or a world, laid out as the host lays out a world: guard rows above
// and below, each row starting on an aligned boundary after a guard column, so that a decoded
// image can become a world, and a world the result image, without a copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "HugePages.h"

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

// Zeroed memory without writing it: calloc hands out large blocks as fresh pages, which the
// system zeroes when first touched, so the threads that fill the rows take those page faults
// side by side rather than the allocation taking them all on one thread.
template <class T>
struct ZeroedAllocator {
  using value_type = T;  // NOLINT(readability-identifier-naming): the standard allocator interface
  ZeroedAllocator() = default;
  template <class U>
  explicit ZeroedAllocator(const ZeroedAllocator<U>& /*unused*/) {}
  T* allocate(std::size_t count) {
    void* memory = std::calloc(count, sizeof(T));
    if (memory == nullptr) throw std::bad_alloc();
    AdviseHugePages(memory, count * sizeof(T));
    return static_cast<T*>(memory);
  }
  void deallocate(T* memory, std::size_t /*count*/) { std::free(memory); }
  // Value-initialisation of an element calloc has already zeroed.
  template <class U>
  void construct(U* /*element*/) {}
  template <class U, class... Args>
  void construct(U* element, Args&&... args) {
    ::new (static_cast<void*>(element)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) = default;
};
// Zeroed, ROW_ALIGNMENT-aligned bytes, from ZeroedAllocator. Copies copy every byte.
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
