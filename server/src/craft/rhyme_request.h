#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kovani::server::craft {

// The word of a rhyme lookup, checked by the rule the desk checks before it sends one: the
// typed text trimmed of white space (what JavaScript's trim removes), then 1 to 50 characters
// (counted in UTF-16 units, as the desk counts them): an optional leading apostrophe (straight
// or curly), a letter, then letters, apostrophes (straight or curly) and hyphens. Letters are
// those of Unicode's letter categories. Answers the trimmed word, or nullopt when the text is
// no such word (ill-formed UTF-8 included).
std::optional<std::string> rhymeLookupWord(std::string_view typed);

// True for a code point of Unicode's letter categories (Lu, Ll, Lt, Lm, Lo).
bool isUnicodeLetter(char32_t codePoint);

}  // namespace kovani::server::craft
