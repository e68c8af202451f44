#include "SourceRows.h"

#include <cstring>

#include "ParallelRows.h"

namespace simhost {

SourceRows::SourceRows(int workers, const PF_EffectWorld& src, const PF_EffectWorld& dst, const Box& box,
                       std::size_t pixelBytes)
    : first_(static_cast<const std::byte*>(src.data) + box.top * src.rowbytes +
             box.left * static_cast<std::int64_t>(pixelBytes)),
      stride_(src.rowbytes) {
  if (src.data != dst.data) return;
  const auto rowBytes = static_cast<std::int64_t>(pixelBytes) * box.width();
  snapshot_ = std::make_unique_for_overwrite<std::byte[]>(static_cast<std::size_t>(rowBytes * box.height()));
  ForEachRowBlock(workers, 0, box.height(), box.width(), [&](std::int64_t first, std::int64_t end) {
    for (std::int64_t y = first; y < end; ++y) {
      std::memcpy(&snapshot_[y * rowBytes], row(y), static_cast<std::size_t>(rowBytes));
    }
  });
  first_ = snapshot_.get();
  stride_ = rowBytes;
}

}  // namespace simhost
