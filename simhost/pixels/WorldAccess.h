// Argument checks and pixel addressing shared by the pixel callbacks.
#pragma once

#include <cstdint>

#include "HostRecords.h"
#include "WorldStore.h"

namespace simhost {

// The depth of a world argument; throws HostCallError naming the call and the argument.
Depth requireDepth(const WorldStore& store, const PF_EffectWorld* world, const char* call, const char* role);

template <class Pixel>
Pixel* pixelAt(const PF_EffectWorld& world, std::int64_t x, std::int64_t y) {
  return reinterpret_cast<Pixel*>(static_cast<char*>(world.data) + y * world.rowbytes) + x;
}

}  // namespace simhost
