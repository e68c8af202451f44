#include "PixelStorage.h"

#include <cstring>
#include <utility>

namespace simhost {

PixelStorage::PixelStorage(std::size_t bytes) : size_(bytes) {
  constexpr std::size_t ALIGN = WorldLayout::ROW_ALIGNMENT;
  // calloc aligns to 16 bytes only; the spare bytes before the aligned start are never used.
  block_.reset(ZeroedAllocator<std::byte>().allocate(bytes + ALIGN));
  const auto start = reinterpret_cast<std::uintptr_t>(block_.get());
  data_ = block_.get() + ((ALIGN - start % ALIGN) % ALIGN);
}

PixelStorage::PixelStorage(const PixelStorage& other) : PixelStorage(other.size_) {
  if (size_ > 0) std::memcpy(data_, other.data_, size_);
}

PixelStorage::PixelStorage(PixelStorage&& other) noexcept
    : block_(std::move(other.block_)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

PixelStorage& PixelStorage::operator=(PixelStorage&& other) noexcept {
  block_ = std::move(other.block_);
  data_ = std::exchange(other.data_, nullptr);
  size_ = std::exchange(other.size_, 0);
  return *this;
}

PixelStorage& PixelStorage::operator=(const PixelStorage& other) {
  if (this != &other) *this = PixelStorage(other);
  return *this;
}

}  // namespace simhost
