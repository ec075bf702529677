#pragma once

#include <optional>
#include <string>
#include <vector>

#include "poetry/word_reader.h"

namespace kovani::server::poetry {

// How closely two line-end words rhyme, weakest first. Assonance and consonance are the two
// kinds of slant rhyme.
enum class RhymeMatch {
  None,
  // The same stressed vowel before the same consonants but for voicing or the nasal
  // (grace / ways, time / mine), an old eye rhyme (symmetry / eye, brow / glow), or the same
  // spelled ending.
  Assonance,
  // The same closing consonants after another vowel (love / prove, come / home).
  Consonance,
  // The last syllables match, stressed in one word only (sea / memory, less / gentleness).
  Unstressed,
  // Everything from the last stressed vowel on matches (day / away, fire / desire).
  Perfect,
};

// The closest match between any pronunciation of `a` and any of `b`. The same word twice
// (whatever its case or apostrophes, or as the last part of a hyphenated word) is no rhyme.
RhymeMatch rhymeBetween(const WordReading& a, const WordReading& b);

// One line of a poem for the rhyme scheme.
struct RhymeLine {
  const WordReading* endWord = nullptr;  // null when the line has no word
  int stanza = 0;                        // lines of one stanza share the number
};

// The rhyme letters of a poem's lines and its scheme.
struct RhymeScheme {
  // Per line: "A", "B", … (after "Z": "AA", "AB", …) in order of first appearance, or none
  // for a line that rhymes with no other.
  std::vector<std::optional<std::string>> letters;
  // The letters line by line, "x" for a line that rhymes with none, stanzas separated by
  // spaces ("ABAB CDCD EFEF GG", "xAxA xBxB"); none when fewer than a third of the lines
  // rhyme, so unrhymed verse has no scheme.
  std::optional<std::string> scheme;
};

// Groups lines that rhyme. First perfect rhymes: a line joins the group of an earlier line it
// rhymes with perfectly while that group is alive (its last line at most four lines back); a
// rhyme sound that comes back after that starts a new letter. Then, in a poem where at least
// a quarter of the lines have a perfect or unstressed rhyme close by, each line still alone
// joins the closest match within four lines in its stanza: the strongest match first, another
// lone line before a formed group, then the nearest. Last, groups that now reach a perfect
// rhyme of each other within four lines merge.
RhymeScheme rhymeSchemeOf(const std::vector<RhymeLine>& lines);

}  // namespace kovani::server::poetry
