// The one place where pixel operations use threads: rows of an area split into blocks.
#pragma once

#include <cstdint>
#include <functional>

namespace simhost {

// Most workers ForEachRowBlock starts; 0 means hardware concurrency, capped.
void SetRowWorkers(int count);
int RowWorkers();

// Calls body(blockFirst, blockEnd) on disjoint blocks covering rows [first, end), possibly at
// once on several threads, and returns when all are done. Areas of rows x width too small to
// repay starting threads run on the calling thread alone. body must not throw.
void ForEachRowBlock(std::int64_t first, std::int64_t end, std::int64_t width,
                     const std::function<void(std::int64_t, std::int64_t)>& body);

}  // namespace simhost
