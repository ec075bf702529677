#pragma once

#include <httplib.h>

#include <cstdint>
#include <string>

#include "auth/rate_limiter.h"
#include "store/storage.h"

namespace kovani::server {

// What every route shares: the storage (one connection per worker thread), the service's
// public origin for the links it makes, and the sign-in rate limiters.
class ServiceContext {
 public:
  ServiceContext(std::string databasePath, std::string publicOrigin, std::string outboxPath);

  // This thread's storage, opened on first use.
  Storage& storage();
  const std::string& origin() const { return origin_; }
  const std::string& outboxPath() const { return outboxPath_; }
  // Sign-in attempts: 5 per email and 30 per client address within 10 minutes (a success
  // clears its email's and does not count for its address).
  RateLimiter& emailLimiter() { return emailLimiter_; }
  RateLimiter& addressLimiter() { return addressLimiter_; }

  // The account of the request's bearer token; 401 `unauthorized` when the header is missing or
  // the token is unknown or ended.
  int64_t authenticatedUser(const httplib::Request& request);

 private:
  std::string databasePath_;
  std::string origin_;
  std::string outboxPath_;
  RateLimiter emailLimiter_{5, 600};
  RateLimiter addressLimiter_{30, 600};
};

// The current time as ISO 8601 UTC with milliseconds and "Z".
std::string isoNow();
// Seconds since the epoch.
int64_t epochSeconds();

// The bearer token of a request, or "" when there is none.
std::string bearerToken(const httplib::Request& request);

}  // namespace kovani::server
