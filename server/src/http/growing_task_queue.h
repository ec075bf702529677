#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace kovani::server {

// The HTTP layer's workers: one thread per open connection, started when a connection arrives
// and no thread is free, up to `maxThreads`. A thread left idle for `idleRetirement` ends
// (never below `minThreads`), so a burst of connections does not keep its threads, nor the
// database connections they opened, for good. At the cap, connections wait in order.
//
// Each connection holds its thread while it waits between requests, so a fixed pool is
// emptied by a few hundred slow or idle clients; growing keeps a fresh client answered while
// the connection limits (see service_http_server.h) end the slow ones.
class GrowingTaskQueue : public httplib::TaskQueue {
 public:
  GrowingTaskQueue(size_t minThreads, size_t maxThreads, std::chrono::milliseconds idleRetirement);
  ~GrowingTaskQueue() override;

  void enqueue(std::function<void()> task) override;
  // Runs the tasks already queued, then waits for every thread to end.
  void shutdown() override;
  // The threads running now; threads start only inside enqueue, so this is exact after it.
  size_t threadCount();

 private:
  void work();

  const size_t minThreads_;
  const size_t maxThreads_;
  const std::chrono::milliseconds idleRetirement_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable ended_;
  std::deque<std::function<void()>> tasks_;
  size_t threads_ = 0;
  size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace kovani::server
