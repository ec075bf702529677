#pragma once

#include <cstddef>
#include <string>

namespace kovani::server {

// Text from a client that the service shows back (a field name in a refusal) must be
// well-formed UTF-8, or the answer could not be serialised.

// `text` with every ill-formed UTF-8 sequence replaced by U+FFFD, cut to at most `maxBytes`
// bytes at a character boundary (never inside a letter).
std::string wellFormedPrefix(const std::string& text, size_t maxBytes);

}  // namespace kovani::server
