// The one place where pixel operations use threads: rows of an area split into blocks, run by
// the calling thread and a pool of threads started once for the process. How many threads one
// call may use is the caller's to say, so two hosts on two threads never share a setting.
#pragma once

#include <cstdint>
#include <functional>

namespace simhost {

// The cores this process may run on: its affinity mask where the system has one (taskset,
// container limits), else the machine's.
int UsableCores();

// Threads a call may use when the caller allows "all": the usable cores, capped.
int AllRowWorkers();

// Lowers that cap for the rest of the process, for a program sharing its machine with other
// jobs (a render farm's slot); calls that name a count of their own keep it.
void LimitAllRowWorkers(int most);

// Calls body(blockFirst, blockEnd) on disjoint blocks covering rows [first, end), on at most
// `workers` threads at once (0: AllRowWorkers()), the calling thread among them, and returns
// when all are done. Areas too small to repay a second thread run on the calling thread
// alone. body must not throw.
void ForEachRowBlock(int workers, std::int64_t first, std::int64_t end, std::int64_t width,
                     const std::function<void(std::int64_t, std::int64_t)>& body);

// ForEachRowBlock for a body that may throw: once the blocks under way have finished, rethrows
// the first exception any block threw; blocks not yet begun when one throws may be skipped.
void ForEachRowBlockRethrowing(int workers, std::int64_t first, std::int64_t end, std::int64_t width,
                               const std::function<void(std::int64_t, std::int64_t)>& body);

}  // namespace simhost
