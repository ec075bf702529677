#pragma once

#include <nlohmann/json.hpp>

#include "reports/piece_text.h"

namespace kovani::server::reports {

// Rhythm: how long the units run, in words. Units are the sentences of a story and the lines
// of a poem that hold words (blank lines and lines of bare punctuation, such as "* * *", are
// left out). `mean` and `stdev` (population) are given to two decimal places.
//
// The verdict, by the mean and the coefficient of variation (stdev ÷ mean):
//   "staccato"     the units are short on average: under kStaccatoMean words;
//   "long swells"  the units are long on average (over kSwellMean words), or their lengths
//                  rise and fall widely (variation over kSwellVariation), so the long ones set
//                  the pace;
//   "even keel"    anything else: units of middling length, close to one another.
// Sentences and lines have thresholds of their own: a verse line is a third of a middling
// sentence, and lines vary far less.
struct RhythmThresholds {
  double staccatoMean;
  double swellMean;
  double swellVariation;
};
inline constexpr RhythmThresholds kSentenceRhythm{9.0, 24.0, 0.75};
inline constexpr RhythmThresholds kLineRhythm{4.5, 11.0, 0.45};

nlohmann::json rhythmReport(const PieceText& piece, PieceKind kind);

}  // namespace kovani::server::reports
