#include "BenchWorlds.h"

#include <map>
#include <tuple>

#include "PixelOps.h"

namespace pelund::bench {

namespace {

// Half-transparent, varied pixels, so that no mode takes its "nothing to do" path everywhere.
simhost::Image Gradient(Depth depth, int width, int height, float phase) {
  simhost::Image image(depth, width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float u = static_cast<float>(x) / static_cast<float>(width);
      const float v = static_cast<float>(y) / static_cast<float>(height);
      image.set(x, y, {u, v, phase, 0.25f + 0.5f * static_cast<float>((x + y) % 2)});
    }
  }
  return image;
}

}  // namespace

std::string DepthName(Depth depth) { return std::to_string(static_cast<int>(depth)) + "-bit"; }

const simhost::Image& CachedGradient(Depth depth, int size, float phase) {
  static std::map<std::tuple<Depth, int, float>, simhost::Image> made;
  const auto key = std::tuple{depth, size, phase};
  auto it = made.find(key);
  if (it == made.end()) {
    const int width = size == SMALL ? SMALL : WIDTH, height = size == SMALL ? SMALL : HEIGHT;
    it = made.emplace(key, Gradient(depth, width, height, phase)).first;
  }
  return it->second;
}

Worlds::Worlds(Depth depth, int size, int workers)
    : src(store.createFrom(CachedGradient(depth, size, SOURCE_PHASE))),
      dst(store.createFrom(CachedGradient(depth, size, DESTINATION_PHASE))) {
  store.setRowWorkers(workers);
}

RestoredWorlds::RestoredWorlds(Depth depth, int size)
    : Worlds(depth, size, 0), fresh(store.createFrom(CachedGradient(depth, size, DESTINATION_PHASE))) {}

void RestoredWorlds::restore() {
  store.setRowWorkers(0);
  simhost::CopyWorld(store, fresh, dst, nullptr, nullptr);
}

void Blend(Worlds& w, PF_TransferMode xfer) {
  PF_CompositeMode mode{};
  mode.xfer = xfer;
  mode.opacity = 200;
  mode.opacitySu = 25700;
  simhost::TransferRect(w.store, PF_Quality_HI, PF_MF_Alpha_STRAIGHT, PF_Field_FRAME, nullptr, w.src, &mode, nullptr, 0,
                        0, w.dst);
}

}  // namespace pelund::bench
