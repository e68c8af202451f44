// The prologue of every pixel callback, and pixel addressing.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "HostRecords.h"
#include "WorldStore.h"

namespace simhost {

struct WorldArgument {
  const PF_EffectWorld* world;
  const char* role;  // "source", "destination"
};

// Checks that every world is one the store made, as it made it, and that all share one depth,
// which it returns; throws HostCallError naming the call and the argument otherwise.
Depth ResolveWorlds(const WorldStore& store, const char* call, std::initializer_list<WorldArgument> worlds);

template <class Pixel>
Pixel* PixelAt(const PF_EffectWorld& world, std::int64_t x, std::int64_t y) {
  return reinterpret_cast<Pixel*>(static_cast<char*>(world.data) + y * world.rowbytes) + x;
}

}  // namespace simhost
