#include "ParallelRows.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace simhost {

namespace {

// A block smaller than this costs less to run than to hand to another thread on a busy
// machine: a 256 x 256 call stays on the calling thread.
constexpr std::int64_t MIN_PIXELS_PER_BLOCK = std::int64_t{128} * 1024;
// Beyond this, more threads mostly contend for memory bandwidth.
constexpr int MAX_WORKERS = 16;
// Blocks per thread: a thread that wakes late then delays the call by one small block only.
constexpr std::int64_t BLOCKS_PER_WORKER = 4;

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
      Job* open = nullptr;
      wake_.wait(lock, [&] { return stopping_ || (open = openJob()) != nullptr; });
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

  // The oldest job that may take another helper.
  Job* openJob() const {
    const auto it = std::find_if(queue_.begin(), queue_.end(), [](const Job* j) { return j->helpers < j->maxHelpers; });
    return it == queue_.end() ? nullptr : *it;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<Job*> queue_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

Pool& SharedPool() {
  static Pool instance;
  return instance;
}

}  // namespace

int AllRowWorkers() { return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, MAX_WORKERS); }

void ForEachRowBlock(int workers, std::int64_t first, std::int64_t end, std::int64_t width,
                     const std::function<void(std::int64_t, std::int64_t)>& body) {
  const std::int64_t rows = end - first;
  if (rows <= 0) return;
  const std::int64_t threads = std::clamp(workers > 0 ? workers : AllRowWorkers(), 1, MAX_WORKERS);
  const std::int64_t blocks = std::min({threads * BLOCKS_PER_WORKER, rows, rows * width / MIN_PIXELS_PER_BLOCK});
  if (threads == 1 || blocks <= 1) return body(first, end);
  Job job{&body, first, rows, blocks, static_cast<int>(std::min(threads, blocks) - 1)};
  SharedPool().run(job);
}

}  // namespace simhost
