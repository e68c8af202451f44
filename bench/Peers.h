// The plain code the pixel operations are measured against, outside the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "HostRecords.h"

namespace pelund::bench {

struct FreeAligned {
  void operator()(std::byte* bytes) const;
};
using AlignedBytes = std::unique_ptr<std::byte[], FreeAligned>;

// Starts on a 64-byte boundary, as the worlds' rows do: memset and memcpy run at other speeds
// on other alignments.
AlignedBytes AlignedBuffer(std::size_t bytes, std::byte value);

// Work shared on OpenMP threads is handed out in this many chunks per thread, as the host's
// pool hands out its blocks, so that a thread another process holds up delays no fixed share.
constexpr int CHUNKS_PER_THREAD = 16;

// memset and memcpy over the very rows that a fill or copy of a whole world writes, one call per
// row, on one thread.
void MemsetRows(const PF_EffectWorld& world, std::size_t pixelBytes);
void MemcpyRows(const PF_EffectWorld& from, const PF_EffectWorld& to, std::size_t pixelBytes);

}  // namespace pelund::bench
