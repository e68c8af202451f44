#include "TaskThreads.h"

#include <algorithm>

namespace pelund::render {

TaskThreads::~TaskThreads() {
  std::deque<std::unique_ptr<Runnable>> dropped;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(tasks_);
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void TaskThreads::queue(std::unique_ptr<Runnable> task) {
  {
    const std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    if (idle_ < tasks_.size() && threads_.size() < std::max<std::size_t>(1, most_))
      threads_.emplace_back([this] { work(); });
  }
  wake_.notify_one();
}

void TaskThreads::work() {
  for (;;) {
    std::unique_ptr<Runnable> task;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      --idle_;
      if (stopping_) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task->run();
  }
}

}  // namespace pelund::render
