#include "http/growing_task_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace kovani::server;
using namespace std::chrono_literals;

namespace {

// Tasks that hold their thread until released, counting how many run at once.
struct HeldTasks {
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  int finished = 0;
  bool released = false;

  std::function<void()> task() {
    return [this] {
      std::unique_lock<std::mutex> hold(mutex);
      ++running;
      changed.notify_all();
      changed.wait(hold, [this] { return released; });
      ++finished;
      changed.notify_all();
    };
  }
  // Waits (bounded) until `count` tasks run at once.
  bool awaitRunning(int count) {
    std::unique_lock<std::mutex> hold(mutex);
    return changed.wait_for(hold, 30s, [&] { return running >= count; });
  }
  void release() {
    std::lock_guard<std::mutex> hold(mutex);
    released = true;
    changed.notify_all();
  }
};

}  // namespace

TEST(GrowingTaskQueue, StartsAThreadForEachTaskThatFindsNoneFree) {
  GrowingTaskQueue queue(2, 500, 30s);
  HeldTasks held;
  for (int i = 0; i < 300; ++i) queue.enqueue(held.task());
  EXPECT_TRUE(held.awaitRunning(300));
  held.release();
  queue.shutdown();
  EXPECT_EQ(held.finished, 300);
}

TEST(GrowingTaskQueue, AtTheCapTasksWaitTheirTurn) {
  GrowingTaskQueue queue(1, 4, 30s);
  HeldTasks held;
  for (int i = 0; i < 10; ++i) queue.enqueue(held.task());
  EXPECT_TRUE(held.awaitRunning(4));
  // Threads start only inside enqueue, so the cap is visible at once: no fifth can run.
  EXPECT_EQ(queue.threadCount(), 4u);
  {
    std::lock_guard<std::mutex> hold(held.mutex);
    EXPECT_EQ(held.running, 4);
  }
  held.release();
  queue.shutdown();
  EXPECT_EQ(held.finished, 10);
}
