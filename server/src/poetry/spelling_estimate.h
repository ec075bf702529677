#pragma once

#include <string>
#include <string_view>

namespace kovani::server::poetry {

// The last resort for a word that neither the dictionary nor the rules of inflection and
// compounding can read: syllables and stress guessed from the spelling.

// One digit per guessed syllable (at least one): the stress the spelling suggests, with one
// primary stress. `spelling` is folded (lower case ASCII letters; other characters are
// ignored).
std::string estimatedStress(std::string_view spelling);

// The letters that decide what a word rhymes with when no pronunciation is known: from the
// vowel group the guessed stress falls on to the end, a silent final "e" kept with the
// consonants before it and y written as i ("love" → "ove", "myrtle" → "irtle").
std::string spelledRhyme(std::string_view spelling);

}  // namespace kovani::server::poetry
