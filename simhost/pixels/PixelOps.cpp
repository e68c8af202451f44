#include "PixelOps.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "Clip.h"
#include "ParallelRows.h"
#include "PixelTraits.h"
#include "SourceRows.h"
#include "WorldAccess.h"

namespace simhost {

Depth ResolveWorlds(const WorldStore& store, const char* call, std::initializer_list<WorldArgument> worlds) {
  auto fail = [&](const std::string& what) { throw HostCallError(std::string(call) + ": " + what); };
  const WorldArgument* first = nullptr;
  Depth depth{};
  for (const WorldArgument& w : worlds) {
    const std::string where = std::string(w.role) + " world";
    if (w.world == nullptr) fail(where + " is null");
    Depth found{};
    try {
      found = store.depthOf(*w.world);
    } catch (const HostCallError& e) {
      fail(where + ": " + e.what());
    }
    if (first == nullptr) {
      first = &w;
      depth = found;
    } else if (found != depth) {
      fail(std::string(first->role) + " is " + std::to_string(static_cast<int>(depth)) + "-bit but " + w.role + " is " +
           std::to_string(static_cast<int>(found)) + "-bit");
    }
  }
  return depth;
}

namespace {

// A value of one repeated byte (transparent black, the usual clear) by memset; any other: one
// row filled pixel by pixel, the others copied from it while it is still in cache.
template <class Pixel>
void FillBox(int workers, const PF_EffectWorld& world, const Box& box, const Pixel& value) {
  const auto rowBytes = static_cast<std::size_t>(box.width()) * sizeof(Pixel);
  std::array<std::byte, sizeof(Pixel)> bytes{};
  std::memcpy(bytes.data(), &value, sizeof(Pixel));
  if (std::all_of(bytes.begin(), bytes.end(), [&](std::byte b) { return b == bytes[0]; })) {
    ForEachRowBlock(workers, box.top, box.bottom, box.width(), [&](std::int64_t top, std::int64_t bottom) {
      for (std::int64_t y = top; y < bottom; ++y) {
        std::memset(PixelAt<Pixel>(world, box.left, y), static_cast<int>(bytes[0]), rowBytes);
      }
    });
    return;
  }
  Pixel* firstRow = PixelAt<Pixel>(world, box.left, box.top);
  std::fill(firstRow, firstRow + box.width(), value);
  ForEachRowBlock(workers, box.top + 1, box.bottom, box.width(), [&](std::int64_t top, std::int64_t bottom) {
    for (std::int64_t y = top; y < bottom; ++y) std::memcpy(PixelAt<Pixel>(world, box.left, y), firstRow, rowBytes);
  });
}

void CopyPlacement(int workers, const PF_EffectWorld& src, const PF_EffectWorld& dst, const Placement& p,
                   std::size_t pixel) {
  const Box& s = p.source;
  const auto rowBytes = static_cast<std::size_t>(s.width()) * pixel;
  const SourceRows from(workers, src, dst, s, pixel);
  std::byte* to = static_cast<std::byte*>(dst.data) + (s.top + p.dy) * dst.rowbytes + (s.left + p.dx) * pixel;
  ForEachRowBlock(workers, 0, s.height(), s.width(), [&](std::int64_t first, std::int64_t end) {
    for (std::int64_t y = first; y < end; ++y) std::memcpy(to + y * dst.rowbytes, from.row(y), rowBytes);
  });
}

}  // namespace

PF_Err FillWorld(WorldStore& store, const PF_Pixel* color, const PF_LRect* rect, PF_EffectWorld* world) {
  const Depth depth = ResolveWorlds(store, "PF_FILL", {{world, "destination"}});
  if (color == nullptr) throw HostCallError("PF_FILL: colour is null");
  const Box box = rect ? Intersect(BoxOf(*rect), BoundsOf(*world)) : BoundsOf(*world);
  if (box.empty()) return PF_Err_NONE;
  WithPixelType(depth, [&]<class Pixel>(PixelTag<Pixel>) {
    FillBox(store.rowWorkers(), *world, box, FromRgba<Pixel>(ToRgba(*color)));
  });
  return PF_Err_NONE;
}

PF_Err CopyWorld(WorldStore& store, const PF_EffectWorld* src, PF_EffectWorld* dst, const PF_LRect* srcRect,
                 const PF_LRect* dstRect) {
  const Depth depth = ResolveWorlds(store, "PF_COPY", {{src, "source"}, {dst, "destination"}});
  const Box from = srcRect ? BoxOf(*srcRect) : BoundsOf(*src);
  const Box to = dstRect ? BoxOf(*dstRect) : BoundsOf(*dst);
  // Nothing lands in an empty destination, whatever the source; a destination rectangle
  // clipped to nothing by saturated offsets is one.
  if (to.empty()) return PF_Err_NONE;
  if (from.width() != to.width() || from.height() != to.height()) {
    throw HostCallError("PF_COPY: source rect is " + std::to_string(from.width()) + "x" +
                        std::to_string(from.height()) + " but destination rect is " + std::to_string(to.width()) + "x" +
                        std::to_string(to.height()) + "; this host does not scale");
  }
  const Placement p = ClipPlacement(from, *src, to.left - from.left, to.top - from.top, *dst);
  if (!p.source.empty()) CopyPlacement(store.rowWorkers(), *src, *dst, p, PixelBytes(depth));
  return PF_Err_NONE;
}

}  // namespace simhost
