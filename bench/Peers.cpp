#include "Peers.h"

#include <cstring>
#include <new>

#include "WorldStore.h"

namespace pelund::bench {

namespace {

constexpr std::align_val_t ALIGNMENT{simhost::WorldStore::ROW_ALIGNMENT};

std::byte* RowOf(const PF_EffectWorld& world, std::int64_t y) {
  return static_cast<std::byte*>(world.data) + y * world.rowbytes;
}

}  // namespace

void FreeAligned::operator()(std::byte* bytes) const { ::operator delete[](bytes, ALIGNMENT); }

AlignedBytes AlignedBuffer(std::size_t bytes, std::byte value) {
  AlignedBytes buffer(static_cast<std::byte*>(::operator new[](bytes, ALIGNMENT)));
  std::memset(buffer.get(), static_cast<int>(value), bytes);
  return buffer;
}

void MemsetRows(const PF_EffectWorld& world, std::size_t pixelBytes) {
  const std::size_t rowBytes = static_cast<std::size_t>(world.width) * pixelBytes;
  for (std::int64_t y = 0; y < world.height; ++y) std::memset(RowOf(world, y), 0, rowBytes);
}

void MemcpyRows(const PF_EffectWorld& from, const PF_EffectWorld& to, std::size_t pixelBytes) {
  const std::size_t rowBytes = static_cast<std::size_t>(from.width) * pixelBytes;
  for (std::int64_t y = 0; y < from.height; ++y) std::memcpy(RowOf(to, y), RowOf(from, y), rowBytes);
}

}  // namespace pelund::bench
