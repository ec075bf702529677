/*
 * Decides from a request's headers alone how its body is framed, and whether to refuse the request
 * before any body is read. Content-Encoding is checked first, then Transfer-Encoding, which
 * refuses any Content-Length beside it, then every Content-Length copy. The verdict keeps the
 * announced length even when it refuses for size, so the router can drop that many bytes before
 * answering.
 */
#include "http/request_framing.h"

#include <cctype>
#include <string>

namespace kovani::server {

namespace {

// Header values may carry spaces or tabs around them and differ in case. Both are removed before
// comparing, so " Chunked " reads as chunked.
std::string trimmedLower(const std::string& text) {
  size_t start = 0;
  size_t end = text.size();
  while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  std::string out = text.substr(start, end - start);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

FramingVerdict refused(int status, const char* code, const char* message) {
  return {{}, ApiError{status, code, message}};
}

}  // namespace

FramingVerdict readFraming(const httplib::Headers& headers, uint64_t maxBodyBytes) {
  for (auto [it, end] = headers.equal_range("Content-Encoding"); it != end; ++it) {
    const std::string coding = trimmedLower(it->second);
    // An empty value or identity means no coding, so either is let through.
    if (!coding.empty() && coding != "identity") {
      return refused(415, "invalid_request",
                     "Request bodies are accepted without a content coding only.");
    }
  }

  const auto [codings, codingsEnd] = headers.equal_range("Transfer-Encoding");
  const bool hasTransferCoding = codings != codingsEnd;
  const bool hasLength = headers.find("Content-Length") != headers.end();
  if (hasTransferCoding) {
    // A second Transfer-Encoding header, or a list such as "gzip, chunked", is refused; only the
    // exact value chunked passes.
    if (std::next(codings) != codingsEnd || trimmedLower(codings->second) != "chunked") {
      return refused(400, "invalid_request", "The only transfer coding accepted is chunked.");
    }
    if (hasLength)
      return refused(400, "invalid_request", "A request cannot have both a length and chunks.");
    return {{BodyFraming::Kind::chunked, 0}, std::nullopt};
  }
  // With neither header, the default BodyFraming means no body.
  if (!hasLength) return {};

  std::optional<uint64_t> length;
  for (auto [it, end] = headers.equal_range("Content-Length"); it != end; ++it) {
    const std::string text = trimmedLower(it->second);
    // A sign, a decimal point or a comma-joined list such as "5, 5" is refused here.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
      return refused(400, "invalid_request", "The Content-Length is not a length.");
    }
    // Twenty digits could overflow, and are over every limit anyway.
    if (text.size() > 19)
      return refused(413, "payload_too_large", "The request body is too large.");
    // At most 19 digits fit in uint64_t, so stoull cannot throw out_of_range here.
    const uint64_t value = std::stoull(text);
    // Repeated equal lengths are accepted; differing ones are refused.
    if (length && *length != value)
      return refused(400, "invalid_request", "The Content-Length is not a length.");
    length = value;
  }
  // length is set by now, because hasLength guaranteed at least one Content-Length, and each one
  // passed the checks above.
  if (*length > maxBodyBytes) {
    FramingVerdict tooLarge = refused(413, "payload_too_large", "The request body is too large.");
    tooLarge.framing = {BodyFraming::Kind::length, *length};
    return tooLarge;
  }
  return {{BodyFraming::Kind::length, *length}, std::nullopt};
}

}  // namespace kovani::server
