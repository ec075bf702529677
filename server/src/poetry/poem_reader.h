#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "poetry/scansion.h"
#include "poetry/word_reader.h"

namespace kovani::server::poetry {

// The reading of a poem: syllables and stress per word and line, a meter hint per line, the
// rhyme letters, and for the whole a meter summary and rhyme scheme.

struct WordAnalysis {
  std::string word;  // as written in the line
  int syllables = 0;
  std::string stress;       // one digit per syllable; one-syllable words as the line reads them
  bool unknown = false;     // not in the dictionary and not made from words that are
  bool overridden = false;  // the writer's correction decided the count
};

struct LineAnalysis {
  size_t index = 0;  // 0-based line of the text
  std::string text;
  int syllables = 0;
  std::vector<WordAnalysis> words;
  std::string pattern;                     // the words' stress digits run together
  std::optional<std::string> meterHint;    // "iambic pentameter"; none when no meter fits
  std::optional<std::string> rhymeLetter;  // none when the line rhymes with no other
  std::optional<std::string> endWord;      // the line's last word; none for a line without
};

struct PoemAnalysis {
  std::vector<LineAnalysis> lines;  // every line of the text, blank ones included
  // The prevailing meter ("iambic pentameter"; "common meter" for quatrains alternating
  // iambic tetrameter and trimeter, "short meter" for 3-3-4-3); none when no meter holds
  // more than half of a rhymed poem's lines, or two thirds of an unrhymed one's.
  std::optional<std::string> meterSummary;
  std::optional<std::string> rhymeScheme;  // see RhymeScheme::scheme
};

// A writer's correction of a word's syllable count, for every place the word occurs.
struct SyllableCorrection {
  int syllables = 1;
  std::optional<std::string> stress;  // one digit per syllable; derived when absent
};

// Corrections by correctionKey of the word.
using SyllableCorrections = std::map<std::string, SyllableCorrection>;

// The key a word's correction is kept under: lower case, apostrophes straightened.
std::string correctionKey(std::string_view word);

// Reads poems. Keeps the scansions of the stress patterns it met last (up to
// kCachedPatterns), so a poem analysed again after an edit scans only its changed lines.
// Safe to share between threads; `words` must outlive it.
class PoemReader {
 public:
  static constexpr size_t kCachedPatterns = 20000;

  explicit PoemReader(const WordReader& words);

  // The reading of `text` (UTF-8; lines end with LF, CR LF or CR). Where a word may be
  // said with more or fewer syllables ("flow'r", "ev'ry", "fi-er"), the line takes the
  // reading its meter wants; a line in no meter takes every word's usual reading.
  PoemAnalysis read(std::string_view text, const SyllableCorrections& corrections = {}) const;

 private:
  // The fits of a stress pattern in every foot (indexed like kFeet).
  using PatternFits = std::vector<std::vector<MeterFit>>;
  std::shared_ptr<const PatternFits> fitsOfPattern(
      const std::vector<SyllableWeight>& weights) const;

  const WordReader& words_;
  mutable std::mutex patternsMutex_;
  mutable std::unordered_map<std::string, std::shared_ptr<const PatternFits>> patterns_;
};

}  // namespace kovani::server::poetry
