#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "text/utf8.h"

namespace kovani::server {

// A refused request: the HTTP status and the error envelope's members. Routes throw it; the
// router turns it into {"error":{"code","message",…}}. `code` is one of the closed list the
// desk knows (unauthorized, not_found, invalid_request, payload_too_large, rate_limited,
// server_error, capped, handoff_expired, …).
struct ApiError {
  int status;
  std::string code;
  std::string message;
  nlohmann::json extra = nlohmann::json::object();  // field, cap, rev, …
  int retryAfterSeconds = 0;                        // sent as Retry-After when positive
};

[[noreturn]] inline void refuse(int status, std::string code, std::string message,
                                nlohmann::json extra = nlohmann::json::object()) {
  throw ApiError{status, std::move(code), std::move(message), std::move(extra)};
}

// The refusal names the field as the client sent it, cut to 40 bytes without splitting a
// letter; a name that is not UTF-8 (a query name such as %FF) is shown with U+FFFD.
[[noreturn]] inline void refuseField(const std::string& field, const std::string& message) {
  refuse(400, "invalid_request", message, {{"field", wellFormedPrefix(field, 40)}});
}

[[noreturn]] inline void refuseNotFound() { refuse(404, "not_found", "Not found."); }

// The envelope of an error.
nlohmann::json errorEnvelope(const ApiError& error);

}  // namespace kovani::server
