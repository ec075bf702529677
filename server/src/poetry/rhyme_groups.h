#pragma once

#include <cstddef>
#include <vector>

#include "poetry/word_reader.h"

namespace kovani::server::poetry {

// Whether words that a verse form wants to rhyme together do: the lines of one letter of a
// rhyme scheme, a ghazal's qafia words.

// How two words answer each other, weakest first: not at all, by the same word again (a
// repetition, not a rhyme), by a slant rhyme, by a perfect rhyme (or one on an unstressed last
// syllable) as rhymeBetween hears them.
enum class RhymeLink { None, Repeat, Slant, Full };

// The link between two words; None when either is null (a line without a word).
RhymeLink rhymeLinkBetween(const WordReading* a, const WordReading* b);

// How a group holds together: `link`, the weakest kind of link needed to join every member to
// the first through the others (None when one stays apart); `apart`, the first member that
// stronger links leave out (0 when `link` is Full); `joined`, how many members the weakest
// links reach from the first, the first included.
struct RhymeGroupHold {
  RhymeLink link = RhymeLink::Full;
  size_t apart = 0;
  size_t joined = 0;
};

// The hold of `members` (null members join nothing). A group that rhymes throughout costs one
// comparison a member; every pair is compared only for a group that does not.
RhymeGroupHold rhymeGroupHold(const std::vector<const WordReading*>& members);

}  // namespace kovani::server::poetry
