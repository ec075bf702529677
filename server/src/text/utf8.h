#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kovani::server {

// Text from a client that the service shows back (a field name in a refusal) must be
// well-formed UTF-8, or the answer could not be serialised.

// `text` with every ill-formed UTF-8 sequence replaced by U+FFFD, cut to at most `maxBytes`
// bytes at a character boundary (never inside a letter).
std::string wellFormedPrefix(const std::string& text, size_t maxBytes);

// One code point of UTF-8 and the bytes it takes.
struct CodePoint {
  char32_t value = 0;
  size_t length = 1;
};

// The code point at byte `at` of `text`; an ill-formed byte reads as U+FFFD of length 1.
CodePoint decodeAt(std::string_view text, size_t at);

}  // namespace kovani::server
