#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>

#include "PixelTestSupport.h"

using namespace pixeltest;
using simhost::HostCallError;
using simhost::PixelStorage;
using simhost::WorldStore;

namespace {

std::string MessageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const HostCallError& e) {
    return e.what();
  }
  return "(no HostCallError)";
}

TEST(WorldStore, PoisonedWorldsShowEveryUnwrittenByte) {
  for (Depth depth : ALL_DEPTHS) {
    SCOPED_TRACE(DepthName(depth));
    WorldStore store;
    const PF_EffectWorld* world = store.create(depth, 3, 2, 0, 0, WorldStore::Contents::POISONED);
    const Image image = store.toImage(*world);
    for (int y = 0; y < 2; ++y) {
      const auto bytes = image.rowBytes(y);
      for (std::size_t i = 0; i < bytes.size(); i += 4) {
        if (depth == Depth::F32) {
          std::uint32_t bits;
          std::memcpy(&bits, &bytes[i], 4);
          EXPECT_EQ(bits, WorldStore::POISON_FLOAT_BITS);
        } else {
          EXPECT_EQ(bytes[i], WorldStore::POISON_BYTE);
        }
      }
    }
    if (depth == Depth::F32) {
      EXPECT_TRUE(std::isnan(image.get(1, 1).a));
    }
  }
}

TEST(WorldStore, TransparentWorldsAreZeroAndKeepTheirPlace) {
  for (Depth depth : ALL_DEPTHS) {
    SCOPED_TRACE(DepthName(depth));
    WorldStore store;
    const PF_EffectWorld* world = store.create(depth, 4, 3, -7, 9, WorldStore::Contents::TRANSPARENT_BLACK);
    EXPECT_EQ(store.toImage(*world), Image(depth, 4, 3, -7, 9));
    EXPECT_EQ(store.depthOf(*world), depth);
    EXPECT_EQ(world->world_flags & PF_WorldFlag_DEEP, depth == Depth::U16 ? PF_WorldFlag_DEEP : 0);
  }
}

TEST(WorldStore, ImagesSurviveTheRoundTrip) {
  for (Depth depth : ALL_DEPTHS) {
    SCOPED_TRACE(DepthName(depth));
    WorldStore store;
    const Image image = Patterned(depth, 5, 4, 3);
    EXPECT_EQ(store.toImage(*store.createFrom(image)), image);
  }
}

// Large enough that the rows are written in several blocks on several threads.
TEST(WorldStore, LargeImagesSurviveTheRoundTripOnSeveralThreads) {
  for (Depth depth : ALL_DEPTHS) {
    SCOPED_TRACE(DepthName(depth));
    WorldStore store;
    store.setRowWorkers(4);
    const Image image = Patterned(depth, 1024, 512, 7);
    EXPECT_EQ(store.toImage(*store.createFrom(image)), image);
    EXPECT_NO_THROW(store.checkGuards());
  }
}

TEST(WorldStore, ACopyOfTheWorldRecordIsRecognised) {
  WorldStore store;
  const PF_EffectWorld copy = *store.create(Depth::U16, 2, 2, 0, 0, WorldStore::Contents::TRANSPARENT_BLACK);
  EXPECT_EQ(store.depthOf(copy), Depth::U16);
}

struct BandCase {
  const char* band;
  std::function<std::byte*(const PF_EffectWorld&, std::size_t pixelBytes)> byteIn;
};

TEST(WorldStore, WritesIntoEachGuardBandAreCaught) {
  const std::vector<BandCase> cases{
      {"top", [](const PF_EffectWorld& w, std::size_t) { return static_cast<std::byte*>(w.data) - w.rowbytes; }},
      {"bottom", [](const PF_EffectWorld& w,
                    std::size_t) { return static_cast<std::byte*>(w.data) + std::ptrdiff_t{w.height} * w.rowbytes; }},
      {"left", [](const PF_EffectWorld& w, std::size_t) { return static_cast<std::byte*>(w.data) - 1; }},
      {"right", [](const PF_EffectWorld& w, std::size_t px) { return static_cast<std::byte*>(w.data) + w.width * px; }},
  };
  for (Depth depth : ALL_DEPTHS) {
    for (const BandCase& c : cases) {
      SCOPED_TRACE(DepthName(depth) + " " + c.band);
      WorldStore store;
      store.create(depth, 2, 2, 0, 0, WorldStore::Contents::TRANSPARENT_BLACK);
      PF_EffectWorld* target = store.create(depth, 3, 2, 0, 0, WorldStore::Contents::POISONED);
      EXPECT_NO_THROW(store.checkGuards());
      *c.byteIn(*target, simhost::PixelBytes(depth)) = std::byte{0};
      const std::string message = MessageOf([&] { store.checkGuards(); });
      EXPECT_NE(message.find("world #2 (3x2"), std::string::npos) << message;
      EXPECT_NE(message.find(std::string(c.band) + " band"), std::string::npos) << message;
    }
  }
}

// Rows on cache-line boundaries, so that copies and blends never split a line's stores.
TEST(WorldStore, RowsStartOnSixtyFourByteBoundaries) {
  for (Depth depth : ALL_DEPTHS) {
    for (int width : {1, 3, 16, 17}) {
      SCOPED_TRACE(DepthName(depth) + " width " + std::to_string(width));
      WorldStore store;
      const PF_EffectWorld* world = store.create(depth, width, 3, 0, 0, WorldStore::Contents::TRANSPARENT_BLACK);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(world->data) % 64, 0u);
      EXPECT_EQ(world->rowbytes % 64, 0);
      EXPECT_GE(world->rowbytes, (width + 2 * WorldStore::GUARD_PIXELS) * simhost::PixelBytes(depth));
    }
  }
}

TEST(WorldStore, EveryByteBetweenOneRowAndTheNextIsGuarded) {
  for (Depth depth : ALL_DEPTHS) {
    SCOPED_TRACE(DepthName(depth));
    WorldStore store;
    PF_EffectWorld* world = store.create(depth, 3, 2, 0, 0, WorldStore::Contents::POISONED);
    std::byte* const rowEnd = static_cast<std::byte*>(world->data) + 3 * simhost::PixelBytes(depth);
    std::byte* const nextRow = static_cast<std::byte*>(world->data) + world->rowbytes;
    for (std::byte* b = rowEnd; b < nextRow; ++b) {
      const std::byte kept = *b;
      *b = ~kept;
      const std::string message = MessageOf([&] { store.checkGuards(); });
      EXPECT_TRUE(message.find("left band") != std::string::npos || message.find("right band") != std::string::npos)
          << "byte " << (b - rowEnd) << " past the row: " << message;
      *b = kept;
    }
    EXPECT_NO_THROW(store.checkGuards());
  }
}

struct BadWorldCase {
  const char* name;
  std::function<void(PF_EffectWorld&)> damage;
  const char* expected;
};

TEST(WorldStore, WorldsThatDisagreeWithTheAllocationAreRefused) {
  static float foreign[64];
  const std::vector<BadWorldCase> cases{
      {"wider", [](PF_EffectWorld& w) { ++w.width; }, "claims 5x3"},
      {"taller", [](PF_EffectWorld& w) { w.height = INT_MAX; }, "claims 4x2147483647"},
      {"other rowbytes", [](PF_EffectWorld& w) { w.rowbytes *= 2; }, "rowbytes"},
      {"no pixels", [](PF_EffectWorld& w) { w.data = nullptr; }, "no pixels"},
      {"foreign data", [](PF_EffectWorld& w) { w.data = foreign; }, "not one this host allocated"},
      {"data inside the world", [](PF_EffectWorld& w) { w.data = static_cast<char*>(w.data) + 16; },
       "not one this host allocated"},
  };
  for (const BadWorldCase& c : cases) {
    SCOPED_TRACE(c.name);
    WorldStore store;
    PF_EffectWorld world = *store.create(Depth::F32, 4, 3, 0, 0, WorldStore::Contents::TRANSPARENT_BLACK);
    c.damage(world);
    const std::string message = MessageOf([&] { store.depthOf(world); });
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    EXPECT_NE(MessageOf([&] { store.toImage(world); }).find(c.expected), std::string::npos);
  }
}

TEST(WorldStore, ImpossibleSizesAreRefused) {
  struct SizeCase {
    const char* name;
    int width, height;
    const char* expected;
  };
  const std::vector<SizeCase> cases{
      {"negative width", -1, 4, "negative size -1x4"},
      {"negative height", 4, INT_MIN, "negative size"},
      {"too large", 1 << 20, 1 << 20, "larger than the host allows"},
      {"overflowing product", INT_MAX, INT_MAX, "larger than the host allows"},
  };
  for (Depth depth : ALL_DEPTHS) {
    for (const SizeCase& c : cases) {
      SCOPED_TRACE(DepthName(depth) + " " + c.name);
      WorldStore store;
      const std::string message =
          MessageOf([&] { store.create(depth, c.width, c.height, 0, 0, WorldStore::Contents::POISONED); });
      EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }
  }
}

TEST(WorldStore, EmptyWorldsAreValid) {
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{0, 0}, Size{0, 3}, Size{4, 0}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    WorldStore store;
    const PF_EffectWorld* world =
        store.create(Depth::F32, size.width, size.height, 0, 0, WorldStore::Contents::POISONED);
    EXPECT_EQ(store.depthOf(*world), Depth::F32);
    const Image image = store.toImage(*world);
    EXPECT_EQ(image.width(), size.width);
    EXPECT_EQ(image.height(), size.height);
    EXPECT_NO_THROW(store.createFrom(image));
    EXPECT_NO_THROW(store.checkGuards());
  }
}

TEST(WorldStore, ReleasedAndUnknownWorldsAreRefused) {
  WorldStore store;
  PF_EffectWorld* world = store.create(Depth::U8, 2, 2, 0, 0, WorldStore::Contents::TRANSPARENT_BLACK);
  const PF_EffectWorld stale = *world;
  store.release(world);
  EXPECT_NE(MessageOf([&] { store.depthOf(stale); }).find("not one this host allocated"), std::string::npos);
  EXPECT_NE(MessageOf([&] { store.release(nullptr); }).find("world is null"), std::string::npos);
  PF_EffectWorld copy = *store.create(Depth::U8, 2, 2, 0, 0, WorldStore::Contents::TRANSPARENT_BLACK);
  EXPECT_NE(MessageOf([&] { store.release(&copy); }).find("not a world this host allocated"), std::string::npos);
}

TEST(WorldStore, AdoptedImagesAreWorldsInTheirOwnPixelsWithinGuards) {
  for (Depth depth : ALL_DEPTHS) {
    SCOPED_TRACE(DepthName(depth));
    WorldStore store;
    Image image = Patterned(depth, 5, 3, 1);
    image.setOrigin(-2, 7);
    const Image expected = image;
    const std::byte* pixels = image.rowBytes(0).data();
    PF_EffectWorld* world = store.adopt(std::move(image));
    EXPECT_EQ(world->data, pixels);
    EXPECT_EQ(world->origin_x, -2);
    EXPECT_EQ(store.toImage(*world), expected);
    EXPECT_NO_THROW(store.checkGuards());
    static_cast<std::byte*>(world->data)[-1] = std::byte{0};
    EXPECT_NE(MessageOf([&] { store.checkGuards(); }).find("left band"), std::string::npos);
  }
}

TEST(WorldStore, TakenWorldsAreImagesInTheSamePixelsAndNoLongerWorlds) {
  for (Depth depth : ALL_DEPTHS) {
    SCOPED_TRACE(DepthName(depth));
    WorldStore store;
    const Image expected = Patterned(depth, 6, 4, 2);
    PF_EffectWorld* world = store.createFrom(expected);
    const PF_EffectWorld stale = *world;
    const Image taken = store.takeImage(*world);
    EXPECT_EQ(taken.rowBytes(0).data(), stale.data);
    EXPECT_EQ(taken, expected);
    EXPECT_NE(MessageOf([&] { store.depthOf(stale); }).find("not one this host allocated"), std::string::npos);
  }
}

TEST(WorldStore, DuplicatesHoldTheirWorldsPixelsElsewhere) {
  WorldStore store;
  const Image expected = Patterned(Depth::U16, 7, 3, 3);
  const PF_EffectWorld* world = store.createFrom(expected);
  const PF_EffectWorld* copy = store.duplicate(*world);
  EXPECT_NE(copy->data, world->data);
  EXPECT_EQ(store.toImage(*copy), expected);
  EXPECT_NO_THROW(store.checkGuards());
}

// The guards between rows are the storage's, not the image's.
TEST(Image, EqualityAndStorageAreOfPixelsAndTheirLayout) {
  Image image = Patterned(Depth::U8, 3, 2, 4);
  const Image same = image;
  PixelStorage storage = std::move(image).takeStorage();
  const std::size_t bytes = storage.size();
  storage.data()[0] = std::byte{0x77};
  EXPECT_EQ(Image(Depth::U8, 3, 2, 0, 0, std::move(storage)), same);
  EXPECT_THROW(Image(Depth::U8, 3, 2, 0, 0, PixelStorage(bytes + 1)), std::invalid_argument);
  EXPECT_NE(Image(Depth::U8, 3, 2, 1, 0), Image(Depth::U8, 3, 2, 0, 0));
}

// Small images come from recycled heap memory, large ones from fresh pages; both start zeroed.
TEST(Image, NewImagesAreTransparentBlackInRecycledMemoryToo) {
  for (const int side : {64, 4096}) {
    SCOPED_TRACE(side);
    {
      Image dirty(Depth::F32, side, side);
      for (int y = 0; y < side; ++y) std::ranges::fill(dirty.rowBytes(y), std::byte{0xFF});
    }
    const Image fresh(Depth::F32, side, side);
    for (int y = 0; y < side; ++y)
      ASSERT_TRUE(std::ranges::all_of(fresh.rowBytes(y), [](std::byte b) { return b == std::byte{0}; })) << "row " << y;
  }
}

TEST(Image, ConversionKeepsValuesAndClampsToTheDepth) {
  Image source(Depth::F32, 2, 1, 3, 4);
  source.set(0, 0, {0.5f, 1.0f, 0.0f, 0.25f});
  source.set(1, 0, {1.5f, -0.5f, 0.2f, 1.0f});
  const Image deep = source.convertedTo(Depth::U16);
  EXPECT_EQ(deep.originX(), 3);
  EXPECT_EQ(deep.row<PF_Pixel16>(0)[0].red, 16384);
  EXPECT_EQ(deep.row<PF_Pixel16>(0)[0].green, 32768);
  EXPECT_EQ(deep.row<PF_Pixel16>(0)[1].red, 32768);
  EXPECT_EQ(deep.row<PF_Pixel16>(0)[1].green, 0);
  EXPECT_EQ(deep.row<PF_Pixel16>(0)[1].blue, 6554);  // 0.2 * 32768 = 6553.6
  const Image bytes = source.convertedTo(Depth::U8);
  EXPECT_EQ(bytes.row<PF_Pixel>(0)[0].red, 128);  // 127.5 rounds up
  EXPECT_EQ(bytes.row<PF_Pixel>(0)[1].blue, 51);
  EXPECT_EQ(bytes.convertedTo(Depth::F32).get(0, 0).a, 64.0f / 255.0f);
  EXPECT_THROW(source.get(2, 0), std::out_of_range);
  EXPECT_THROW(source.row<PF_Pixel>(0), std::logic_error);
}

}  // namespace
