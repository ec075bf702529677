/*
 * Registers the rhyme lookup route. Each call authenticates the caller, checks that the body holds
 * only a well-formed word, counts the lookup against a per-account limiter that lives as long as
 * the route, and answers from the one shared finder.
 */
#include "craft/rhyme_routes.h"

#include <limits>
#include <memory>
#include <string>

#include "auth/rate_limiter.h"
#include "craft/rhyme_finder.h"
#include "craft/rhyme_request.h"
#include "http/api_error.h"
#include "http/json_body.h"

namespace kovani::server {

namespace {

const std::string kRhymes = "/api/v1/desk/rhymes/";

Reply lookUpRhymes(ServiceContext& context, RateLimiter& limiter, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const JsonBody body = JsonBody::parse(request.http.body);
  body.allowOnly({"word"});
  const auto word =
      craft::rhymeLookupWord(body.string("word", 0, std::numeric_limits<size_t>::max()));
  if (!word) refuseField("word", "Expected one word: letters, apostrophes and hyphens.");
  // Only lookups that would run are counted: a refused body costs the writer nothing.
  const int64_t wait = limiter.admit(std::to_string(userId), epochSeconds());
  if (wait > 0) {
    ApiError error{429, "rate_limited", "Too many rhyme lookups; wait a little."};
    // The limiter's wait in seconds becomes the Retry-After value.
    error.retryAfterSeconds = static_cast<int>(wait);
    throw error;
  }
  const craft::RhymeAnswer answer = craft::RhymeFinder::shared().find(*word);
  return Reply{200, {{"word", *word}, {"perfect", answer.perfect}, {"slant", answer.slant}}};
}

}  // namespace

void addRhymeRoutes(Router& router, ServiceContext& context) {
  // The limiter is made once per registration and held by the handler through the shared pointer;
  // the context is captured by reference, so it must outlive the router.
  const auto limiter = std::make_shared<RateLimiter>(kRhymeLookupsPerMinute, 60);
  router.add("POST", kRhymes, [&context, limiter](const RouteRequest& request) {
    return lookUpRhymes(context, *limiter, request);
  });
}

}  // namespace kovani::server
