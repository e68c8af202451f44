#include "WorldStore.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <utility>

#include "ParallelRows.h"

namespace simhost {

namespace {

constexpr std::int64_t GUARD = WorldStore::GUARD_PIXELS;
constexpr std::int64_t ALIGN = WorldStore::ROW_ALIGNMENT;

// Each row: one alignment unit of guard, the pixels, then guard up to the next row.
std::int64_t RightGuardBytes(std::int64_t rowbytes, std::int64_t width, std::int64_t pixel) {
  return rowbytes - ALIGN - width * pixel;
}

}  // namespace

struct WorldStore::Allocation {
  int id = 0;
  Depth depth{};
  std::int64_t rowbytes = 0;
  std::int64_t totalBytes = 0;
  PixelStorage buffer;
  std::unique_ptr<PF_EffectWorld> world;

  std::string name() const {
    return "world #" + std::to_string(id) + " (" + std::to_string(world->width) + "x" + std::to_string(world->height) +
           ", " + std::to_string(static_cast<int>(depth)) + "-bit)";
  }
  std::byte* rowStart(std::int64_t bufferRow) const { return buffer.data() + bufferRow * rowbytes; }
};

namespace {

// By memcmp against a block of the pattern: a byte-by-byte loop made the check cost as much as
// a blend.
bool AllGuard(const std::byte* begin, std::int64_t count) {
  static const auto pattern = [] {
    std::array<std::byte, 4096> block{};
    block.fill(WorldStore::GUARD_BYTE);
    return block;
  }();
  for (std::int64_t done = 0; done < count;) {
    const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(count - done, pattern.size()));
    if (std::memcmp(begin + done, pattern.data(), chunk) != 0) return false;
    done += static_cast<std::int64_t>(chunk);
  }
  return true;
}

void Poison(std::byte* begin, std::int64_t bytes, Depth depth) {
  if (depth == Depth::F32) {
    for (std::int64_t i = 0; i + 4 <= bytes; i += 4) std::memcpy(begin + i, &WorldStore::POISON_FLOAT_BITS, 4);
  } else {
    std::fill(begin, begin + bytes, WorldStore::POISON_BYTE);
  }
}

}  // namespace

WorldStore::WorldStore() = default;
WorldStore::~WorldStore() = default;

PF_EffectWorld* WorldStore::create(Depth depth, int width, int height, int originX, int originY, Contents contents) {
  if (contents == Contents::TRANSPARENT_BLACK) {
    return allocate(depth, width, height, originX, originY, PixelStorage(), {});  // zeroed storage
  }
  return allocate(depth, width, height, originX, originY, PixelStorage(),
                  [&](std::byte* pixels, std::int64_t bytes, int /*y*/) { Poison(pixels, bytes, depth); });
}

PF_EffectWorld* WorldStore::createFrom(const Image& image) {
  return allocate(image.depth(), image.width(), image.height(), image.originX(), image.originY(), PixelStorage(),
                  [&](std::byte* pixels, std::int64_t /*bytes*/, int y) {
                    const std::span<const std::byte> row = image.rowBytes(y);
                    std::copy(row.begin(), row.end(), pixels);
                  });
}

PF_EffectWorld* WorldStore::adopt(Image image) {
  const Depth depth = image.depth();
  const int width = image.width(), height = image.height(), originX = image.originX(), originY = image.originY();
  return allocate(depth, width, height, originX, originY, std::move(image).takeStorage(), {});
}

PF_EffectWorld* WorldStore::duplicate(const PF_EffectWorld& world) {
  const Depth depth = find(world).depth;
  return allocate(depth, world.width, world.height, world.origin_x, world.origin_y, PixelStorage(),
                  [&](std::byte* pixels, std::int64_t bytes, int y) {
                    std::copy_n(static_cast<const std::byte*>(world.data) + std::int64_t{y} * world.rowbytes, bytes,
                                pixels);
                  });
}

PF_EffectWorld* WorldStore::allocate(Depth depth, int width, int height, int originX, int originY, PixelStorage storage,
                                     const RowWriter& pixels) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width < 0 || height < 0) throw HostCallError("new world: negative size " + size);
  const auto pixel = static_cast<std::int64_t>(PixelBytes(depth));
  const WorldLayout layout = LayoutOf(pixel, width, height);
  const std::int64_t rowbytes = layout.rowbytes;
  if (rowbytes > MAX_WORLD_BYTES / layout.rows) {
    throw HostCallError("new world: " + size + " at " + std::to_string(static_cast<int>(depth)) +
                        " bits is larger than the host allows");
  }
  auto a = std::make_unique<Allocation>();
  a->id = nextId_++;
  a->depth = depth;
  a->rowbytes = rowbytes;
  a->totalBytes = layout.bytes();
  a->buffer = storage.data() != nullptr ? std::move(storage) : PixelStorage(static_cast<std::size_t>(a->totalBytes));
  if (a->buffer.size() != static_cast<std::size_t>(a->totalBytes)) {
    throw std::logic_error("new world: storage of " + std::to_string(a->buffer.size()) + " bytes for a " + size +
                           " world of " + std::to_string(a->totalBytes));
  }
  // Guard bands, then each row's guards and pixels, rows on several threads, which also take
  // a fresh buffer's page faults side by side.
  const std::int64_t right = RightGuardBytes(rowbytes, width, pixel);
  std::fill_n(a->rowStart(0), GUARD * rowbytes, GUARD_BYTE);
  std::fill_n(a->rowStart(GUARD + height), GUARD * rowbytes, GUARD_BYTE);
  ForEachRowBlock(rowWorkers_, 0, height, width, [&](std::int64_t first, std::int64_t end) {
    for (std::int64_t y = first; y < end; ++y) {
      std::byte* row = a->rowStart(y + GUARD);
      std::fill_n(row, ALIGN, GUARD_BYTE);
      if (pixels) pixels(row + ALIGN, width * pixel, static_cast<int>(y));
      std::fill_n(row + ALIGN + width * pixel, right, GUARD_BYTE);
    }
  });
  a->world = std::make_unique<PF_EffectWorld>();
  PF_EffectWorld& w = *a->world;
  w.world_flags = PF_WorldFlag_WRITEABLE | (depth == Depth::U16 ? PF_WorldFlag_DEEP : 0);
  w.data = a->rowStart(GUARD) + ALIGN;
  w.rowbytes = static_cast<A_long>(rowbytes);
  w.width = width;
  w.height = height;
  w.extent_hint = {0, 0, width, height};
  w.pix_aspect_ratio = {1, 1};
  w.origin_x = originX;
  w.origin_y = originY;
  PF_EffectWorld* result = &w;
  worlds_.emplace(w.data, std::move(a));
  return result;
}

void WorldStore::release(PF_EffectWorld* world) {
  if (world == nullptr) throw HostCallError("dispose world: world is null");
  const auto it = worlds_.find(world->data);
  if (it == worlds_.end() || it->second->world.get() != world) {
    throw HostCallError("dispose world: not a world this host allocated");
  }
  worlds_.erase(it);
}

const WorldStore::Allocation& WorldStore::find(const PF_EffectWorld& world) const {
  if (world.data == nullptr) throw HostCallError("world has no pixels (data is null)");
  const auto it = worlds_.find(world.data);
  if (it == worlds_.end()) throw HostCallError("world's data pointer is not one this host allocated");
  const Allocation& a = *it->second;
  const PF_EffectWorld& real = *a.world;
  if (world.width != real.width || world.height != real.height || world.rowbytes != real.rowbytes) {
    throw HostCallError("world claims " + std::to_string(world.width) + "x" + std::to_string(world.height) +
                        " with rowbytes " + std::to_string(world.rowbytes) + " but " + a.name() + " has rowbytes " +
                        std::to_string(real.rowbytes));
  }
  return a;
}

Depth WorldStore::depthOf(const PF_EffectWorld& world) const { return find(world).depth; }

Image WorldStore::toImage(const PF_EffectWorld& world) const {
  const Depth depth = find(world).depth;
  Image image(depth, world.width, world.height, world.origin_x, world.origin_y);
  ForEachRowBlock(rowWorkers_, 0, world.height, world.width, [&](std::int64_t first, std::int64_t end) {
    for (auto y = static_cast<int>(first); y < end; ++y) {
      // A zero-width image's rows are empty spans with no storage; copy, not memcpy, allows that.
      const std::span<std::byte> row = image.rowBytes(y);
      std::copy_n(static_cast<const std::byte*>(world.data) + std::int64_t{y} * world.rowbytes, row.size(),
                  row.begin());
    }
  });
  return image;
}

Image WorldStore::takeImage(const PF_EffectWorld& world) {
  find(world);
  const auto it = worlds_.find(world.data);
  const std::unique_ptr<Allocation> taken = std::move(it->second);
  worlds_.erase(it);
  const PF_EffectWorld& real = *taken->world;
  return {taken->depth, real.width, real.height, real.origin_x, real.origin_y, std::move(taken->buffer)};
}

void WorldStore::checkGuards() const {
  for (const auto& entry : worlds_) {
    const Allocation& a = *entry.second;
    const std::int64_t right =
        RightGuardBytes(a.rowbytes, a.world->width, static_cast<std::int64_t>(PixelBytes(a.depth)));
    const std::int64_t height = a.world->height;
    auto fail = [&](const char* band) {
      throw HostCallError("guard band broken: " + a.name() + ", " + band + " band");
    };
    if (!AllGuard(a.rowStart(0), GUARD * a.rowbytes)) fail("top");
    if (!AllGuard(a.rowStart(GUARD + height), GUARD * a.rowbytes)) fail("bottom");
    for (std::int64_t y = GUARD; y < GUARD + height; ++y) {
      if (!AllGuard(a.rowStart(y), ALIGN)) fail("left");
      if (!AllGuard(a.rowStart(y + 1) - right, right)) fail("right");
    }
  }
}

}  // namespace simhost
