/*
 * Turns a read piece into pacing figures for each block: how many words it has, what share of them
 * are quoted, and how heavy it is compared with the other blocks. The first pass walks the blocks
 * and the sentence list together, so each block collects the sentences that end inside it. The
 * second pass finds the longest block and the longest mean sentence length. Each block's raw
 * weight is then scaled by the largest raw weight, which makes the heaviest block 1.
 */
#include "reports/pacing.h"

#include <algorithm>
#include <vector>

namespace kovani::server::reports {

nlohmann::json pacingReport(const PieceText& piece, PieceKind kind) {
  struct Unit {
    size_t words = 0;
    size_t quoted = 0;
    size_t sentences = 0;
    double sentenceLength() const {
      return sentences == 0 ? 0 : static_cast<double>(words) / static_cast<double>(sentences);
    }
  };
  std::vector<Unit> units;
  size_t sentence = 0;
  for (const WordRange& block : piece.blocks) {
    Unit unit;
    unit.words = block.size();
    for (size_t w = block.first; w < block.end; ++w) unit.quoted += piece.words[w].quoted ? 1 : 0;
    // Sentences never run past a block, so they come block by block.
    while (sentence < piece.sentences.size() && piece.sentences[sentence].end <= block.end) {
      ++unit.sentences;
      ++sentence;
    }
    units.push_back(unit);
  }

  double mostWords = 0;
  double longestSentences = 0;
  for (const Unit& unit : units) {
    mostWords = std::max(mostWords, static_cast<double>(unit.words));
    longestSentences = std::max(longestSentences, unit.sentenceLength());
  }
  std::vector<double> raw;
  for (const Unit& unit : units) {
    // For example, a block of 20 words when the longest has 40 gives 0.5, and a mean sentence of
    // 10 words against a longest of 20 gives 0.5, so its raw weight is 0.5.
    const double length = mostWords > 0 ? static_cast<double>(unit.words) / mostWords : 0;
    const double sentences = longestSentences > 0 ? unit.sentenceLength() / longestSentences : 0;
    raw.push_back(0.5 * length + 0.5 * sentences);
  }
  // No blocks means no raw values, so the weight division below is skipped.
  const double heaviest = raw.empty() ? 0 : *std::max_element(raw.begin(), raw.end());

  nlohmann::json list = nlohmann::json::array();
  for (size_t i = 0; i < units.size(); ++i) {
    const double ratio =
        units[i].words == 0 ? 0 : static_cast<double>(units[i].quoted) / units[i].words;
    list.push_back({{"index", i},
                    {"wordCount", units[i].words},
                    {"dialogueRatio", twoPlaces(ratio)},
                    {"weight", heaviest > 0 ? twoPlaces(raw[i] / heaviest) : 0.0}});
  }
  return {{"report", "pacing"},
          {"ok", true},
          {"unit", kind == PieceKind::poem ? "stanza" : "paragraph"},
          {"units", std::move(list)}};
}

}  // namespace kovani::server::reports
