#pragma once

#include <httplib.h>

#include <cstdint>
#include <optional>

#include "http/api_error.h"

namespace kovani::server {

// How a request says its body travels, read from its headers before any of the body is.
struct BodyFraming {
  enum class Kind { none, length, chunked };
  Kind kind = Kind::none;
  uint64_t length = 0;  // for Kind::length

  bool pending() const { return kind == Kind::chunked || (kind == Kind::length && length > 0); }
};

struct FramingVerdict {
  // The body as announced; for a length over the limit, still that length.
  BodyFraming framing;
  std::optional<ApiError> refusal;  // set when the request is refused before its body is read
};

// Reads the framing headers of a request whose body may hold at most `maxBodyBytes`:
// - a `Content-Encoding` other than identity: 415 (bodies are never inflated);
// - a `Transfer-Encoding` other than exactly "chunked", or with a `Content-Length` beside it: 400;
// - a `Content-Length` that is not a decimal number, or several that differ: 400;
// - a `Content-Length` over the limit: 413;
// - neither header: no body (HTTP/1.1 reads it as an empty one).
FramingVerdict readFraming(const httplib::Headers& headers, uint64_t maxBodyBytes);

}  // namespace kovani::server
