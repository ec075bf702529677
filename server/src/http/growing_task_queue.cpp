#include "http/growing_task_queue.h"

#include <cstdio>
#include <system_error>
#include <thread>

namespace kovani::server {

GrowingTaskQueue::GrowingTaskQueue(size_t minThreads, size_t maxThreads,
                                   std::chrono::milliseconds idleRetirement)
    : minThreads_(minThreads), maxThreads_(maxThreads), idleRetirement_(idleRetirement) {}

GrowingTaskQueue::~GrowingTaskQueue() { shutdown(); }

void GrowingTaskQueue::enqueue(std::function<void()> task) {
  std::unique_lock<std::mutex> hold(mutex_);
  tasks_.push_back(std::move(task));
  if (idle_ >= tasks_.size() || threads_ >= maxThreads_) {
    wake_.notify_one();
    return;
  }
  // Threads are detached: shutdown() waits for the count to reach zero instead of joining.
  try {
    std::thread([this] { work(); }).detach();
    ++threads_;
  } catch (const std::system_error&) {
    // The system refused another thread: the task waits for a running one.
    std::fprintf(stderr, "cannot start another connection thread (%zu running)\n", threads_);
  }
}

void GrowingTaskQueue::work() {
  std::unique_lock<std::mutex> hold(mutex_);
  for (;;) {
    if (tasks_.empty()) {
      if (stopping_) break;
      ++idle_;
      const bool woken =
          wake_.wait_for(hold, idleRetirement_, [this] { return !tasks_.empty() || stopping_; });
      --idle_;
      if (!woken && threads_ > minThreads_) break;
      continue;
    }
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    hold.unlock();
    task();
    hold.lock();
  }
  --threads_;
  // Notified while holding the lock: once it is released this thread touches the queue no more.
  ended_.notify_all();
}

size_t GrowingTaskQueue::threadCount() {
  std::lock_guard<std::mutex> hold(mutex_);
  return threads_;
}

void GrowingTaskQueue::shutdown() {
  std::unique_lock<std::mutex> hold(mutex_);
  stopping_ = true;
  wake_.notify_all();
  ended_.wait(hold, [this] { return threads_ == 0; });
}

}  // namespace kovani::server
