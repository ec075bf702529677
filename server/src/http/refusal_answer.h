#pragma once

#include <utility>

#include "http/api_error.h"
#include "refusal.h"

namespace kovani::server {

// The refusal as the desk reads it: its status, error code, message and the envelope members
// it carries (cap, field, rev, projectId) or its Retry-After.
ApiError apiErrorOf(const Refusal& refusal);

// The value of an outcome; a refusal is thrown as its ApiError, which the router answers.
template <typename Value>
Value answered(Outcome<Value> outcome) {
  if (outcome.refused()) throw apiErrorOf(outcome.refusal());
  return std::move(outcome).value();
}

}  // namespace kovani::server
