#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kovani::server::poetry {

// A ghazal's radif: the phrase both lines of its opening couplet end on, which every later
// couplet's second line returns to. Found the way the desk finds it for its insert action, so
// the checklist and the desk name the same phrase.

// The words of a line as the radif is found: lower case, every character that is not a
// letter, digit, white space, straight apostrophe or hyphen removed, split at white space,
// straight apostrophes trimmed from each word's ends.
std::vector<std::string> radifWords(std::string_view line);

// The words that `first` and `second` (both from radifWords) end on alike, leaving at least one
// word of the shorter line; empty when they end differently or a line has no word.
std::vector<std::string> radifOf(const std::vector<std::string>& first,
                                 const std::vector<std::string>& second);

}  // namespace kovani::server::poetry
