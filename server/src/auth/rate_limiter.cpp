#include "auth/rate_limiter.h"

namespace kovani::server {

void RateLimiter::expire(std::deque<int64_t>& times, int64_t now) const {
  while (!times.empty() && times.front() + windowSeconds_ <= now) times.pop_front();
}

int64_t RateLimiter::waitFor(const std::string& key, int64_t now) {
  std::lock_guard<std::mutex> hold(mutex_);
  auto found = failures_.find(key);
  if (found == failures_.end()) return 0;
  expire(found->second, now);
  if (static_cast<int>(found->second.size()) < maxFailures_) return 0;
  return found->second.front() + windowSeconds_ - now;
}

void RateLimiter::recordFailure(const std::string& key, int64_t now) {
  std::lock_guard<std::mutex> hold(mutex_);
  auto& times = failures_[key];
  expire(times, now);
  times.push_back(now);
}

void RateLimiter::forget(const std::string& key) {
  std::lock_guard<std::mutex> hold(mutex_);
  failures_.erase(key);
}

}  // namespace kovani::server
