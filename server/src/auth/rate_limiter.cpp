/*
 * Keeps, per key, a deque of admission times in ascending order. Every public method holds the
 * mutex; expire and sweep run only under it. admit expires old times and then either records now
 * or answers a wait.
 */
#include "auth/rate_limiter.h"

#include <algorithm>

namespace kovani::server {

// A time counts while time + window > now: with a 60-second window, a time of 100 is dropped at
// now 160.
void RateLimiter::expire(std::deque<int64_t>& times, int64_t now) const {
  while (!times.empty() && times.front() + windowSeconds_ <= now) times.pop_front();
}

// Keys whose attempts all expired are dropped now and then, so guessing at many emails does
// not grow the map for good.
void RateLimiter::sweep(int64_t now) {
  for (auto it = attempts_.begin(); it != attempts_.end();) {
    expire(it->second, now);
    it = it->second.empty() ? attempts_.erase(it) : std::next(it);
  }
}

int64_t RateLimiter::admit(const std::string& key, int64_t now) {
  std::lock_guard<std::mutex> hold(mutex_);
  // Every 1024th admission sweeps the whole map, so the cost of the sweep is spread over many
  // admissions.
  if (++admitted_ % 1024 == 0) sweep(now);
  auto& times = attempts_[key];
  expire(times, now);
  if (static_cast<int>(times.size()) >= maxAttempts_)
    return std::max<int64_t>(times.front() + windowSeconds_ - now, 1);
  times.push_back(now);
  return 0;
}

void RateLimiter::release(const std::string& key, int64_t admittedAt) {
  std::lock_guard<std::mutex> hold(mutex_);
  const auto found = attempts_.find(key);
  if (found == attempts_.end()) return;
  auto& times = found->second;
  // Erases one matching time only, since several attempts can be admitted in the same second.
  const auto at = std::find(times.begin(), times.end(), admittedAt);
  if (at != times.end()) times.erase(at);
}

void RateLimiter::forget(const std::string& key) {
  std::lock_guard<std::mutex> hold(mutex_);
  attempts_.erase(key);
}

}  // namespace kovani::server
