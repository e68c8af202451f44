#include "ParallelRows.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace simhost {

namespace {

// Less work than this per thread costs less to run than to hand to another thread on a busy
// machine: a 256 x 256 call stays on the calling thread.
constexpr std::int64_t MIN_PIXELS_PER_THREAD = std::int64_t{128} * 1024;
// Beyond this, more threads mostly contend for memory bandwidth.
constexpr int MAX_WORKERS = 16;
// Blocks per thread: small, so that threads that wake late or run slower than the others still
// share the work evenly, and the last block ends soon after the others.
constexpr std::int64_t BLOCKS_PER_WORKER = 16;
// Calls come in runs, such as a frame's fill, copy and blend: a pool thread that finds no job
// looks again for this long before it sleeps, since waking it costs more than a block.
constexpr std::chrono::microseconds LOOK_BEFORE_SLEEP{100};

struct Job {
  const std::function<void(std::int64_t, std::int64_t)>* body;
  std::int64_t first, rows, blocks;
  int maxHelpers;
  int helpers = 0;  // pool threads inside runBlocks; guarded by the pool's mutex
  std::atomic<std::int64_t> next{0};
  std::atomic<std::int64_t> finished{0};

  void runBlocks() {
    for (std::int64_t b; (b = next.fetch_add(1)) < blocks;) {
      (*body)(first + rows * b / blocks, first + rows * (b + 1) / blocks);
      finished.fetch_add(1);
    }
  }
};

// Threads wait for jobs; a job's caller runs its blocks too, so a call never waits for a pool
// thread that another host keeps busy.
class Pool {
 public:
  ~Pool() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void run(Job& job) {
    {
      const std::lock_guard lock(mutex_);
      while (static_cast<int>(threads_.size()) < job.maxHelpers) threads_.emplace_back([this] { serve(); });
      queue_.push_back(&job);
      posted_.fetch_add(1, std::memory_order_release);
    }
    for (int i = 0; i < job.maxHelpers; ++i) wake_.notify_one();
    job.runBlocks();
    std::unique_lock lock(mutex_);
    std::erase(queue_, &job);
    done_.wait(lock, [&] { return job.helpers == 0 && job.finished.load() == job.blocks; });
  }

 private:
  void serve() {
    std::unique_lock lock(mutex_);
    while (true) {
      Job* open = openJob();
      if (open == nullptr && !stopping_) {
        const std::uint64_t seen = posted_.load(std::memory_order_relaxed);
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + LOOK_BEFORE_SLEEP;
        while (posted_.load(std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < until) {
          std::this_thread::yield();
        }
        lock.lock();
        wake_.wait(lock, [&] { return stopping_ || (open = openJob()) != nullptr; });
      }
      if (stopping_) return;
      Job& job = *open;
      ++job.helpers;
      lock.unlock();
      job.runBlocks();
      lock.lock();
      std::erase(queue_, &job);
      if (--job.helpers == 0) done_.notify_all();
    }
  }

  // The oldest job that may take another helper and has blocks left for it.
  Job* openJob() const {
    const auto it = std::find_if(queue_.begin(), queue_.end(),
                                 [](const Job* j) { return j->helpers < j->maxHelpers && j->next.load() < j->blocks; });
    return it == queue_.end() ? nullptr : *it;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<Job*> queue_;
  std::vector<std::thread> threads_;
  std::atomic<std::uint64_t> posted_{0};  // jobs queued so far, watched without the mutex
  bool stopping_ = false;
};

Pool& SharedPool() {
  static Pool instance;
  return instance;
}

}  // namespace

int UsableCores() {
#if defined(__linux__)
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
#endif
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

namespace {
std::atomic<int> allRowWorkersCap{MAX_WORKERS};
}  // namespace

int AllRowWorkers() { return std::min(UsableCores(), allRowWorkersCap.load(std::memory_order_relaxed)); }

void LimitAllRowWorkers(int most) {
  allRowWorkersCap.store(std::clamp(most, 1, MAX_WORKERS), std::memory_order_relaxed);
}

void ForEachRowBlock(int workers, std::int64_t first, std::int64_t end, std::int64_t width,
                     const std::function<void(std::int64_t, std::int64_t)>& body) {
  const std::int64_t rows = end - first;
  if (rows <= 0) return;
  const std::int64_t allowed = std::clamp(workers > 0 ? workers : AllRowWorkers(), 1, MAX_WORKERS);
  const std::int64_t threads = std::clamp<std::int64_t>(rows * width / MIN_PIXELS_PER_THREAD, 1, allowed);
  const std::int64_t blocks = std::min(threads * BLOCKS_PER_WORKER, rows);
  if (threads == 1 || blocks <= 1) return body(first, end);
  Job job{&body, first, rows, blocks, static_cast<int>(std::min(threads, blocks) - 1)};
  SharedPool().run(job);
}

void ForEachRowBlockRethrowing(int workers, std::int64_t first, std::int64_t end, std::int64_t width,
                               const std::function<void(std::int64_t, std::int64_t)>& body) {
  std::mutex guard;
  std::exception_ptr thrown;
  std::atomic<bool> failed{false};
  ForEachRowBlock(workers, first, end, width, [&](std::int64_t top, std::int64_t bottom) {
    if (failed.load(std::memory_order_relaxed)) return;
    try {
      body(top, bottom);
    } catch (...) {
      const std::lock_guard lock(guard);
      if (!thrown) thrown = std::current_exception();
      failed.store(true, std::memory_order_relaxed);
    }
  });
  if (thrown) std::rethrow_exception(thrown);
}

}  // namespace simhost
