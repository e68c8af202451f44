#include "Clip.h"

#include <algorithm>

namespace simhost {

Box boxOf(const PF_LRect& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

Box boundsOf(const PF_EffectWorld& world) { return {0, 0, world.width, world.height}; }

Box intersect(const Box& a, const Box& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

Placement clipPlacement(const Box& wanted, const PF_EffectWorld& src, std::int64_t dx, std::int64_t dy,
                        const PF_EffectWorld& dst) {
  const Box dstInSource{-dx, -dy, dst.width - dx, dst.height - dy};
  return {intersect(intersect(wanted, boundsOf(src)), dstInSource), dx, dy};
}

}  // namespace simhost
