#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "craft/rhyme_endings.h"
#include "poetry/pronouncing_dictionary.h"
#include "poetry/word_reader.h"

namespace kovani::server::craft {

// The rhymes of one word, the commonest first.
struct RhymeAnswer {
  // Words whose sounds from the last stressed vowel on are those of the word (any of their
  // pronunciations against any of the word's).
  std::vector<std::string> perfect;
  // Weaker matches that are not perfect. First the close ones, the commonest first: the same
  // stressed vowel before consonants that differ only in voicing or as nasals (time / mine,
  // love / stuff), or the same closing consonants after another vowel (love / move). Then, to
  // fill the list, the loose ones, the commonest first: the same stressed vowel before other
  // consonants (time / life), or the same last syllable stressed in one word only
  // (sea / memory).
  std::vector<std::string> slant;
};

// Finds rhymes among a fixed list of words. Read-only once built, so one finder serves every
// thread.
class RhymeFinder {
 public:
  static constexpr size_t kMaxRhymes = 60;  // per list

  // The finder over the words built into the service (the pronouncing dictionary's words that
  // a word-frequency list counts, commonest first). Built on the first call, not at start, so a
  // service that is never asked for rhymes pays nothing: the build takes about 0.15 s and holds
  // about 14 MB. Every call answers the same finder; concurrent first calls wait for one build.
  static const RhymeFinder& shared();

  // The words built into the service, commonest first.
  static std::vector<std::string_view> builtInWords();

  // A finder over `wordsByCommonness` (lower case, or "I" and "O"), commonest first, with
  // their pronunciations from `dictionary`; words it does not list, or lists only with weak
  // forms that carry no stress, are skipped. The words must outlive the finder.
  RhymeFinder(const std::vector<std::string_view>& wordsByCommonness,
              const poetry::PronouncingDictionary& dictionary);

  // The rhymes of `word` (as typed: any case, straight or curly apostrophes, hyphens; a
  // hyphenated word rhymes on its last part). The word is read like a word of a poem: the
  // dictionary first, then the rules for inflections, compounds and older spellings; when
  // those give no pronunciation (a guess from the spelling has none), both lists are empty.
  // The word itself is never among its rhymes. At most kMaxRhymes in each list.
  RhymeAnswer find(std::string_view word) const;

  // The number of words the finder can answer.
  size_t wordCount() const { return words_.size(); }

 private:
  struct Word {
    std::string_view shown;            // as answered
    std::vector<RhymeEnding> endings;  // one per pronunciation that has a stressed vowel
  };
  using Ranks = std::vector<std::uint32_t>;  // indices into words_, ascending: commonest first
  // One pronunciation of a looked-up word, with its ending.
  struct QuerySound {
    RhymeEnding ending;
    poetry::WordReading reading;  // the word with this pronunciation alone
  };
  enum class Slant { none, loose, close };  // weakest first

  // How `word` rhymes with one pronunciation of the looked-up word, short of perfectly.
  Slant slantOf(const QuerySound& sound, const Word& word) const;
  // The words whose endings share a key, one key per way two endings can match.
  const Ranks* bucket(const std::string& key) const;

  const poetry::PronouncingDictionary& dictionary_;
  poetry::WordReader reader_;
  std::vector<Word> words_;
  std::unordered_map<std::string, Ranks> buckets_;
};

}  // namespace kovani::server::craft
