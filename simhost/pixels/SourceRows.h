// The source rows a pixel callback reads, set aside first when it also writes that world.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Clip.h"
#include "HostRecords.h"

namespace simhost {

class SourceRows {
 public:
  // Copies box out of src when src is dst, since the areas read and written may overlap and
  // rows may be written in any order.
  SourceRows(int workers, const PF_EffectWorld& src, const PF_EffectWorld& dst, const Box& box, std::size_t pixelBytes);
  // Rows the caller holds, stride bytes apart.
  SourceRows(const std::byte* first, std::int64_t stride) : first_(first), stride_(stride) {}

  // Row y of the box, counted from its top.
  const std::byte* row(std::int64_t y) const { return first_ + y * stride_; }
  template <class Pixel>
  const Pixel* row(std::int64_t y) const {
    return reinterpret_cast<const Pixel*>(row(y));
  }

 private:
  std::unique_ptr<std::byte[]> snapshot_;
  const std::byte* first_;
  std::int64_t stride_;
};

}  // namespace simhost
