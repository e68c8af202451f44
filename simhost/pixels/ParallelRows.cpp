#include "ParallelRows.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace simhost {

namespace {

// Below this many pixels a block costs less than starting its thread.
constexpr std::int64_t kMinPixelsPerWorker = 32 * 1024;
// Beyond this, more threads mostly contend for memory bandwidth.
constexpr int kMaxWorkers = 16;

std::atomic<int> requestedWorkers{0};

}  // namespace

void SetRowWorkers(int count) { requestedWorkers = std::clamp(count, 0, kMaxWorkers); }

int RowWorkers() {
  if (const int n = requestedWorkers; n > 0) return n;
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxWorkers);
}

void ForEachRowBlock(std::int64_t first, std::int64_t end, std::int64_t width,
                     const std::function<void(std::int64_t, std::int64_t)>& body) {
  const std::int64_t rows = end - first;
  if (rows <= 0) return;
  const std::int64_t blocks = std::min({std::int64_t{RowWorkers()}, rows, rows * width / kMinPixelsPerWorker});
  if (blocks <= 1) return body(first, end);
  auto blockStart = [&](std::int64_t i) { return first + rows * i / blocks; };
  // jthreads join on leaving, also when starting one fails.
  std::vector<std::jthread> workers;
  workers.reserve(static_cast<std::size_t>(blocks - 1));
  for (std::int64_t i = 1; i < blocks; ++i) workers.emplace_back(body, blockStart(i), blockStart(i + 1));
  body(first, blockStart(1));
}

}  // namespace simhost
