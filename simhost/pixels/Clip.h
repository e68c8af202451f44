// Rectangle clipping in 64-bit arithmetic, so that any A_long rectangle or offset is safe.
#pragma once

#include <cstdint>

#include "HostRecords.h"

namespace simhost {

struct Box {
  std::int64_t left, top, right, bottom;
  std::int64_t width() const { return right - left; }
  std::int64_t height() const { return bottom - top; }
  bool empty() const { return left >= right || top >= bottom; }
};

Box BoxOf(const PF_LRect& rect);
Box BoundsOf(const PF_EffectWorld& world);
Box Intersect(const Box& a, const Box& b);

// Source pixels (x, y) land on destination pixels (x + dx, y + dy).
struct Placement {
  Box source;
  std::int64_t dx, dy;
};

// The part of `wanted` that lies in the source world and lands inside the destination world.
Placement ClipPlacement(const Box& wanted, const PF_EffectWorld& src, std::int64_t dx, std::int64_t dy,
                        const PF_EffectWorld& dst);

}  // namespace simhost
