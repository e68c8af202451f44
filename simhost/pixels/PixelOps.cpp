#include "PixelOps.h"

#include <algorithm>
#include <cstring>

#include "Clip.h"
#include "ParallelRows.h"
#include "PixelTraits.h"
#include "SourceRows.h"
#include "WorldAccess.h"

namespace simhost {

Depth requireDepth(const WorldStore& store, const PF_EffectWorld* world, const char* call, const char* role) {
  const std::string where = std::string(call) + ": " + role + " world";
  if (world == nullptr) throw HostCallError(where + " is null");
  try {
    return store.depthOf(*world);
  } catch (const HostCallError& e) {
    throw HostCallError(where + ": " + e.what());
  }
}

namespace {

template <class Pixel>
void fillBox(const PF_EffectWorld& world, const Box& box, const Pixel& value) {
  ForEachRowBlock(box.top, box.bottom, box.width(), [&](std::int64_t top, std::int64_t bottom) {
    for (std::int64_t y = top; y < bottom; ++y) {
      Pixel* row = pixelAt<Pixel>(world, 0, y);
      std::fill(row + box.left, row + box.right, value);
    }
  });
}

void copyPlacement(const PF_EffectWorld& src, const PF_EffectWorld& dst, const Placement& p, std::size_t pixel) {
  const Box& s = p.source;
  const auto rowBytes = static_cast<std::size_t>(s.width()) * pixel;
  const SourceRows from(src, dst, s, pixel);
  std::byte* to = static_cast<std::byte*>(dst.data) + (s.top + p.dy) * dst.rowbytes + (s.left + p.dx) * pixel;
  ForEachRowBlock(0, s.height(), s.width(), [&](std::int64_t first, std::int64_t end) {
    for (std::int64_t y = first; y < end; ++y) std::memcpy(to + y * dst.rowbytes, from.row(y), rowBytes);
  });
}

}  // namespace

PF_Err FillWorld(WorldStore& store, const PF_Pixel* color, const PF_LRect* rect, PF_EffectWorld* world) {
  const Depth depth = requireDepth(store, world, "PF_FILL", "destination");
  if (color == nullptr) throw HostCallError("PF_FILL: colour is null");
  const Box box = rect ? intersect(boxOf(*rect), boundsOf(*world)) : boundsOf(*world);
  if (box.empty()) return PF_Err_NONE;
  withPixelType(depth, [&]<class Pixel>(PixelTag<Pixel>) { fillBox(*world, box, fromRgba<Pixel>(toRgba(*color))); });
  return PF_Err_NONE;
}

PF_Err CopyWorld(WorldStore& store, const PF_EffectWorld* src, PF_EffectWorld* dst, const PF_LRect* srcRect,
                 const PF_LRect* dstRect) {
  const Depth srcDepth = requireDepth(store, src, "PF_COPY", "source");
  const Depth dstDepth = requireDepth(store, dst, "PF_COPY", "destination");
  if (srcDepth != dstDepth) {
    throw HostCallError("PF_COPY: source is " + std::to_string(static_cast<int>(srcDepth)) +
                        "-bit but destination is " + std::to_string(static_cast<int>(dstDepth)) + "-bit");
  }
  const Box from = srcRect ? boxOf(*srcRect) : boundsOf(*src);
  const Box to = dstRect ? boxOf(*dstRect) : boundsOf(*dst);
  // Nothing lands in an empty destination, whatever the source; a destination rectangle
  // clipped to nothing by saturated offsets is one.
  if (to.empty()) return PF_Err_NONE;
  if (from.width() != to.width() || from.height() != to.height()) {
    throw HostCallError("PF_COPY: source rect is " + std::to_string(from.width()) + "x" +
                        std::to_string(from.height()) + " but destination rect is " + std::to_string(to.width()) + "x" +
                        std::to_string(to.height()) + "; this host does not scale");
  }
  const Placement p = clipPlacement(from, *src, to.left - from.left, to.top - from.top, *dst);
  if (!p.source.empty()) copyPlacement(*src, *dst, p, pixelBytes(srcDepth));
  return PF_Err_NONE;
}

}  // namespace simhost
