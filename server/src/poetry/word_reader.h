#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "poetry/pronouncing_dictionary.h"
#include "poetry/sounds.h"

namespace kovani::server::poetry {

// How a one-syllable word leans in a line: function words (articles, prepositions,
// pronouns, auxiliaries) fall on weak beats unless the meter lifts them, content words
// (nouns, verbs, adjectives) on strong ones; neutral words go either way.
enum class WordRole { Function, Neutral, Content };

// One way of saying a word, as far as meter cares.
struct Reading {
  std::string stress;   // one digit per syllable: 0 unstressed, 1 primary, 2 secondary
  bool elided = false;  // a shortened form that verse allows ("ev'ry"), not the usual one

  int syllables() const { return static_cast<int>(stress.size()); }
};

struct WordReading {
  std::string spelling;           // folded (see foldedSpelling)
  std::vector<Reading> readings;  // the usual reading first; each has another stress pattern
  // What the word's end sounds like, for rhyme: every pronunciation found (of the last part
  // of a hyphenated word); empty when the word was guessed from its spelling.
  std::vector<Pronunciation> pronunciations;
  bool unknown = false;  // guessed from the spelling: no rule gave anything better
  WordRole role = WordRole::Content;
};

// Reads words: the pronouncing dictionary first, then the ways verse writes words the
// dictionary lacks (archaic and elided spellings: "o'er", "heav'n", "'tis", "lov'd",
// "th'"), inflections of listed words (-s, -es, -ed, -ing, -er, -est, -eth, -ly, -ness, …),
// compounds of two listed words or a prefix and a word, and last a guess from the spelling.
// Hyphenated words are read part by part; "-èd" sounds its ending; numerals are read as
// number words. Readings are kept for the words read last (up to kCachedWords), so a poem
// analysed again after an edit costs few lookups. Safe to share between threads.
class WordReader {
 public:
  static constexpr size_t kCachedWords = 50000;

  explicit WordReader(const PronouncingDictionary& dictionary = PronouncingDictionary::embedded());

  // The reading of `word` as written (UTF-8, any case, curly or straight apostrophes). A
  // word with no letter or digit reads as no readings at all. Never null.
  std::shared_ptr<const WordReading> read(std::string_view word) const;

 private:
  WordReading readUncached(std::string_view word) const;

  // The pronunciations of a folded spelling without hyphens, by every rule but the guess;
  // empty when none applies. `depth` bounds the rules calling one another.
  std::vector<Pronunciation> pronounce(const std::string& spelling, int depth) const;
  std::vector<Pronunciation> pronounceWithApostrophe(const std::string& spelling, int depth) const;
  std::vector<Pronunciation> pronounceInflected(const std::string& spelling, int depth,
                                                bool apostrophesOnly = false) const;
  std::vector<Pronunciation> pronounceCompound(const std::string& spelling, int depth) const;

  // The readings of a folded spelling without hyphens, the guess included.
  WordReading readPart(const std::string& spelling) const;

  const PronouncingDictionary& dictionary_;
  mutable std::mutex cacheMutex_;
  mutable std::unordered_map<std::string, std::shared_ptr<const WordReading>> cache_;
};

// The role of a word by its folded spelling.
WordRole roleOf(std::string_view spelling);

// The number words of a numeral of up to four digits ("1999" → "nineteen ninety-nine");
// empty for anything else.
std::string numberWords(std::string_view digits);

}  // namespace kovani::server::poetry
