/*
 * RateLimiter(limit, window) counts attempts per key inside a sliding window. admit returns 0 when
 * it lets an attempt through, and otherwise the seconds until the oldest attempt leaves the
 * window; release and forget take attempts back out.
 */
#include "auth/rate_limiter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace kovani::server;

TEST(RateLimiter, AdmitsUpToTheLimitThenTellsTheWait) {
  RateLimiter limiter(3, 600);
  for (int attempt = 0; attempt < 3; ++attempt) EXPECT_EQ(limiter.admit("a", 1000 + attempt), 0);
  // With a 600-second window the attempt at 1000 leaves at 1600, and 1600 - 1010 = 590.
  EXPECT_EQ(limiter.admit("a", 1010), 590);  // the oldest attempt leaves the window at 1600
  EXPECT_EQ(limiter.admit("b", 1010), 0);    // keys are counted apart
  EXPECT_EQ(limiter.admit("a", 1600), 0);    // the oldest has left
}

TEST(RateLimiter, ReleasedAndForgottenAttemptsNoLongerCount) {
  RateLimiter limiter(2, 600);
  EXPECT_EQ(limiter.admit("a", 100), 0);
  EXPECT_EQ(limiter.admit("a", 101), 0);
  EXPECT_GT(limiter.admit("a", 102), 0);
  limiter.release("a", 101);
  // This passes only because the refused attempt at 102 was never recorded; with it, 100 and 102
  // would still fill both places.
  EXPECT_EQ(limiter.admit("a", 103), 0);
  limiter.forget("a");
  EXPECT_EQ(limiter.admit("a", 104), 0);
  EXPECT_EQ(limiter.admit("a", 105), 0);
}

TEST(RateLimiter, AttemptsAtOnceNeverPassTheLimit) {
  RateLimiter limiter(5, 600);
  std::atomic<int> admitted{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 50; ++i) {
    threads.emplace_back([&] {
      if (limiter.admit("burst", 1000) == 0) ++admitted;
    });
  }
  for (auto& thread : threads) thread.join();
  // Fifty threads admit on one key at once and exactly five pass, so the check and the recording
  // happen as one step.
  EXPECT_EQ(admitted.load(), 5);
}
