#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kovani::server {

// Counts sign-in attempts per key in a sliding window. An attempt is counted when it is
// admitted, before its password is checked, so attempts sent at once cannot pass the limit
// together: at most `maxAttempts` are ever admitted in a window. In memory: a restart forgets
// them, which only ever errs towards letting a writer in.
class RateLimiter {
 public:
  RateLimiter(int maxAttempts, int64_t windowSeconds)
      : maxAttempts_(maxAttempts), windowSeconds_(windowSeconds) {}

  // Admits and counts an attempt of `key` at `now` and answers 0, or answers the seconds until
  // `key` may try again (and counts nothing).
  int64_t admit(const std::string& key, int64_t now);
  // Takes back one attempt of `key` admitted at `admittedAt` (one that must not count).
  void release(const std::string& key, int64_t admittedAt);
  // Forgets every attempt of `key`.
  void forget(const std::string& key);

 private:
  void expire(std::deque<int64_t>& times, int64_t now) const;
  void sweep(int64_t now);
  int maxAttempts_;
  int64_t windowSeconds_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::deque<int64_t>> attempts_;
  uint64_t admitted_ = 0;
};

}  // namespace kovani::server
