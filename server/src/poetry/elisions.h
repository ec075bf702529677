#pragma once

#include <vector>

#include "poetry/sounds.h"

namespace kovani::server::poetry {

// The shorter forms verse allows a word besides its full pronunciation: "ev'ry" for every,
// "flow'r" for flower, "heav'n" for heaven, "glor-yous" for glorious. A line may take either;
// the meter decides. The rules, each dropping or gliding one unstressed vowel:
//   - a vowel gliding into a following unstressed ER or AH+L (fire, flower, trial);
//   - an unstressed ER before another vowel (every, wandering, memory);
//   - an unstressed AH or IH between a consonant and L, R or N before another unstressed
//     vowel, after a stressed one (family, desolate, listening);
//   - an unstressed IY or IH before another unstressed vowel (glorious, various);
//   - an unstressed AH or IH between V and a final N (heaven, given, even).
// Returns each rule applied alone and all of them together, without repeats and without the
// full form itself; empty when no rule applies.
std::vector<Pronunciation> elidedForms(const Pronunciation& full);

// The form written with an apostrophe in place of the vowel of the `syllable`th (0-based)
// syllable ("heav'n": syllable 1; "ev'ry": syllable 1, where ER leaves its R). Returns the
// full form unchanged when that syllable does not exist or is stressed ("lov'd" is "loved"
// already).
Pronunciation elideAt(const Pronunciation& full, int syllable);

}  // namespace kovani::server::poetry
