/*
 * Measures rhythm from unit lengths in words, where the units are the word-holding lines of a poem
 * or the sentences of a story. It computes the population mean and standard deviation, then picks
 * a verdict using that kind's thresholds.
 */
#include "reports/rhythm.h"

#include <cmath>
#include <vector>

namespace kovani::server::reports {

nlohmann::json rhythmReport(const PieceText& piece, PieceKind kind) {
  const bool poem = kind == PieceKind::poem;
  const std::vector<WordRange>& units = poem ? piece.lineWords : piece.sentences;
  std::vector<size_t> lengths;
  for (const WordRange& unit : units) lengths.push_back(unit.size());

  double mean = 0;
  double stdev = 0;
  if (!lengths.empty()) {
    const double n = static_cast<double>(lengths.size());
    // The mean is built by adding length ÷ n for each unit rather than dividing one sum at the
    // end.
    for (size_t length : lengths) mean += static_cast<double>(length) / n;
    double variance = 0;
    for (size_t length : lengths) {
      const double d = static_cast<double>(length) - mean;
      variance += d * d / n;
    }
    stdev = std::sqrt(variance);
  }
  const RhythmThresholds& rule = poem ? kLineRhythm : kSentenceRhythm;
  // For example, lengths 4 and 12 give a mean of 8, a variance of 16, a stdev of 4 and a variation
  // of 0.5.
  const double variation = mean > 0 ? stdev / mean : 0;
  const char* verdict = "even keel";
  // Staccato is checked first, so a short mean wins even when the variation is high: the 4/12
  // sentence example has a mean of 8, under 9, and is staccato.
  if (mean < rule.staccatoMean)
    verdict = "staccato";
  else if (mean > rule.swellMean || variation > rule.swellVariation)
    verdict = "long swells";

  return {{"report", "rhythm"},
          {"ok", true},
          {"unit", poem ? "line" : "sentence"},
          {"lengths", lengths},
          {"mean", twoPlaces(mean)},
          {"stdev", twoPlaces(stdev)},
          {"verdict", verdict}};
}

}  // namespace kovani::server::reports
