#pragma once

#include <string>

#include "poetry/sounds.h"

namespace kovani::server::craft {

// How one pronunciation of a word ends, as the rhyme finder compares endings. Phones are kept
// as strings of their enum values (one byte each), so an ending is cheap to compare and hash.
struct RhymeEnding {
  // From the last stressed vowel on, stress dropped; an unstressed IH after it is heard as AH
  // (spirit / merit), as the poem reader hears it. Equal tails rhyme perfectly.
  std::string tail;
  poetry::Phone stressedVowel = poetry::Phone::AH;  // the vowel the tail starts with
  int tailSyllables = 0;
  std::string lastSyllable;   // the last vowel and the consonants after it
  bool lastStressed = false;  // whether that vowel is the stressed one
  std::string coda;           // the consonants after the last vowel
};

// The ending of `pronunciation`. The stressed vowel is the last with primary or secondary
// stress ("sometime" ends on a stressed "time"), except that a final IY after the primary
// stress is not stressed: the dictionary gives the -y of some words a secondary stress
// ("probably", "company", "wiki"), which would make them rhyme with "tree". A pronunciation
// with no stressed vowel (the weak forms of "the", "a", "to") has no ending: its `tail` is
// empty.
RhymeEnding rhymeEndingOf(const poetry::Pronunciation& pronunciation);

}  // namespace kovani::server::craft
