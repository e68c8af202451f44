// Up to a number of threads that run tasks in the order given, each started when a task finds
// none idle. Tasks not yet begun when it ends are dropped, their futures left broken: whoever
// would have waited for them has gone.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pelund::render {

class TaskThreads {
 public:
  explicit TaskThreads(std::size_t most) : most_(most) {}
  ~TaskThreads();
  TaskThreads(const TaskThreads&) = delete;
  TaskThreads& operator=(const TaskThreads&) = delete;

  template <class Task>
  auto submit(Task task) -> std::future<decltype(task())> {
    std::packaged_task<decltype(task())()> packaged(std::move(task));
    auto result = packaged.get_future();
    queue(std::make_unique<Queued<decltype(task())>>(std::move(packaged)));
    return result;
  }

 private:
  struct Runnable {
    virtual ~Runnable() = default;
    virtual void run() = 0;
  };
  template <class Result>
  struct Queued final : Runnable {
    explicit Queued(std::packaged_task<Result()> task) : task(std::move(task)) {}
    void run() override { task(); }
    std::packaged_task<Result()> task;
  };

  void queue(std::unique_ptr<Runnable> task);
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::unique_ptr<Runnable>> tasks_;
  bool stopping_ = false;
  std::size_t idle_ = 0;
  std::size_t most_;
  std::vector<std::thread> threads_;
};

}  // namespace pelund::render
