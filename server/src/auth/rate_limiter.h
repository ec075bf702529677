#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kovani::server {

// Counts failures per key in a sliding window. In memory: a restart forgets them, which only
// ever errs towards letting a writer in.
class RateLimiter {
 public:
  RateLimiter(int maxFailures, int64_t windowSeconds) : maxFailures_(maxFailures), windowSeconds_(windowSeconds) {}

  // Seconds until `key` may try again, or 0 when it may try now.
  int64_t waitFor(const std::string& key, int64_t now);
  void recordFailure(const std::string& key, int64_t now);
  void forget(const std::string& key);

 private:
  void expire(std::deque<int64_t>& times, int64_t now) const;
  int maxFailures_;
  int64_t windowSeconds_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::deque<int64_t>> failures_;
};

}  // namespace kovani::server
