#include "Clip.h"

#include <algorithm>

namespace simhost {

Box BoxOf(const PF_LRect& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

Box BoundsOf(const PF_EffectWorld& world) { return {0, 0, world.width, world.height}; }

Box Intersect(const Box& a, const Box& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

Placement ClipPlacement(const Box& wanted, const PF_EffectWorld& src, std::int64_t dx, std::int64_t dy,
                        const PF_EffectWorld& dst) {
  const Box dstInSource{-dx, -dy, dst.width - dx, dst.height - dy};
  return {Intersect(Intersect(wanted, BoundsOf(src)), dstInSource), dx, dy};
}

}  // namespace simhost
