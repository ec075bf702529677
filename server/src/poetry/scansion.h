#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kovani::server::poetry {

// Scanning a line against the feet of English verse.

enum class Foot { Iamb, Trochee, Anapest, Dactyl, Amphibrach };
inline constexpr Foot kFeet[] = {Foot::Iamb, Foot::Trochee, Foot::Anapest, Foot::Dactyl,
                                 Foot::Amphibrach};
inline constexpr int kMaxFeet = 8;

// What a syllable brings to the beat it falls on.
enum class SyllableWeight {
  Primary,       // the stressed syllable of a longer word: wants a strong beat
  Secondary,     // a secondary stress: either beat
  Unstressed,    // an unstressed syllable of a longer word: wants a weak beat
  ContentWord,   // a one-syllable noun, verb, adjective: leans strong
  NeutralWord,   // a one-syllable word that goes either way
  FunctionWord,  // a one-syllable article, preposition, pronoun: leans weak
};

// How well a line fits one meter (a foot and a number of feet): the cost of every syllable
// that sits on a beat it does not want, plus the cost of each substitution used (an initial
// trochee, a feminine ending, a missing first or last weak syllable, a foot of the other
// kind). 0 is a perfect fit; lines that read naturally in the meter stay near 0.2 a syllable.
struct MeterFit {
  Foot foot = Foot::Iamb;
  int feet = 0;
  double cost = 0;
  std::string beats;  // one letter per syllable: 's' strong, 'w' weak
};

// The best fit of `line` for every number of feet from 1 to kMaxFeet that the line can fill
// with `foot`, fewest feet first; empty for an empty line.
std::vector<MeterFit> fitsOf(const std::vector<SyllableWeight>& line, Foot foot);

// The best of fitsOf, or none for an empty line.
std::optional<MeterFit> bestFit(const std::vector<SyllableWeight>& line, Foot foot);

// True when a fit of that cost over that many syllables reads as the meter.
bool holdsMeter(double cost, size_t syllables);

// "iambic", "trochaic", "anapestic", "dactylic", "amphibrachic".
std::string footAdjective(Foot foot);

// "monometer" … "octameter"; empty outside 1..8.
std::string lengthName(int feet);

// "iambic pentameter".
std::string meterName(Foot foot, int feet);

}  // namespace kovani::server::poetry
