/*
 * Checks readFraming, which decides from the request headers alone how a body will arrive: no
 * body, a fixed length or chunks, or else a refusal with an HTTP status and an error code. Lengths
 * up to the limit are accepted, while malformed or conflicting framing gets 400, a length over the
 * limit 413, and a content coding other than identity 415. pending tells whether any body bytes
 * remain to be read.
 */
#include "http/request_framing.h"

#include <gtest/gtest.h>

using namespace kovani::server;

namespace {

// 2 MiB, or 2,097,152 bytes. The limit is inclusive: that exact length is accepted and one byte
// more is refused.
constexpr uint64_t kLimit = 2 * 1024 * 1024;

struct FramingCase {
  const char* name;
  httplib::Headers headers;
  int refusedWith;  // 0 when accepted
  BodyFraming::Kind kind;
  // length is checked only for accepted cases; refused rows leave it at 0.
  uint64_t length;
};

}  // namespace

TEST(RequestFraming, ReadsOrRefusesFromTheHeadersAlone) {
  using Kind = BodyFraming::Kind;
  // A length too large for 64 bits is still 413, not a parse error, while a sign, letters or an
  // empty value give 400. chunked must stand alone in Transfer-Encoding and may not come with a
  // Content-Length, and two differing Content-Length headers are refused.
  const FramingCase cases[] = {
      {"no body headers: an empty body", {}, 0, Kind::none, 0},
      {"a length", {{"Content-Length", "12"}}, 0, Kind::length, 12},
      {"a zero length", {{"Content-Length", "0"}}, 0, Kind::length, 0},
      {"the limit itself", {{"Content-Length", std::to_string(kLimit)}}, 0, Kind::length, kLimit},
      {"chunks", {{"Transfer-Encoding", "chunked"}}, 0, Kind::chunked, 0},
      {"chunks in capitals", {{"Transfer-Encoding", "Chunked"}}, 0, Kind::chunked, 0},
      {"the identity coding",
       {{"Content-Encoding", "identity"}, {"Content-Length", "2"}},
       0,
       Kind::length,
       2},
      {"one over the limit", {{"Content-Length", std::to_string(kLimit + 1)}}, 413, Kind::none, 0},
      {"a petabyte", {{"Content-Length", "1000000000000000"}}, 413, Kind::none, 0},
      {"more digits than 64 bits hold",
       {{"Content-Length", "99999999999999999999999"}},
       413,
       Kind::none,
       0},
      {"a negative length", {{"Content-Length", "-1"}}, 400, Kind::none, 0},
      {"a length with letters", {{"Content-Length", "12abc"}}, 400, Kind::none, 0},
      {"an empty length", {{"Content-Length", ""}}, 400, Kind::none, 0},
      {"two lengths that differ",
       {{"Content-Length", "1"}, {"Content-Length", "2"}},
       400,
       Kind::none,
       0},
      {"a coding before chunks", {{"Transfer-Encoding", "gzip, chunked"}}, 400, Kind::none, 0},
      {"a coding without chunks", {{"Transfer-Encoding", "gzip"}}, 400, Kind::none, 0},
      {"chunks and a length",
       {{"Transfer-Encoding", "chunked"}, {"Content-Length", "5"}},
       400,
       Kind::none,
       0},
      {"a gzip body",
       {{"Content-Encoding", "gzip"}, {"Content-Length", "29000"}},
       415,
       Kind::none,
       0},
      {"a brotli body in chunks",
       {{"Content-Encoding", "br"}, {"Transfer-Encoding", "chunked"}},
       415,
       Kind::none,
       0},
  };
  for (const FramingCase& c : cases) {
    const FramingVerdict verdict = readFraming(c.headers, kLimit);
    if (c.refusedWith == 0) {
      EXPECT_FALSE(verdict.refusal) << c.name;
      EXPECT_EQ(verdict.framing.kind, c.kind) << c.name;
      EXPECT_EQ(verdict.framing.length, c.length) << c.name;
    } else {
      ASSERT_TRUE(verdict.refusal) << c.name;
      EXPECT_EQ(verdict.refusal->status, c.refusedWith) << c.name;
      // Only 413 carries payload_too_large; both 400 and 415 carry invalid_request.
      EXPECT_EQ(verdict.refusal->code,
                c.refusedWith == 413 ? "payload_too_large" : "invalid_request")
          << c.name;
    }
  }
}

TEST(RequestFraming, OnlyLengthsAboveZeroAndChunksLeaveABodyToRead) {
  // With no body headers and with a zero length alike, nothing remains to read.
  EXPECT_FALSE(readFraming({}, kLimit).framing.pending());
  EXPECT_FALSE(readFraming({{"Content-Length", "0"}}, kLimit).framing.pending());
  EXPECT_TRUE(readFraming({{"Content-Length", "1"}}, kLimit).framing.pending());
  EXPECT_TRUE(readFraming({{"Transfer-Encoding", "chunked"}}, kLimit).framing.pending());
}

TEST(RequestFraming, ALengthOverTheLimitIsRefusedWithTheLengthItAnnounced) {
  // So that a body a little over the limit can be dropped before the answer.
  const FramingVerdict verdict = readFraming({{"Content-Length", "3000000"}}, kLimit);
  // 3,000,000 exceeds the 2,097,152 limit, yet the refused verdict still keeps kind length and the
  // announced count.
  ASSERT_TRUE(verdict.refusal);
  EXPECT_EQ(verdict.framing.kind, BodyFraming::Kind::length);
  EXPECT_EQ(verdict.framing.length, 3000000u);
}
