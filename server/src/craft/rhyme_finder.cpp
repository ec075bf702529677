/*
 * Builds an index at construction. Each word of a list ordered by commonness gets its distinct
 * endings. Its rank, its position in words_, is filed under up to four keys per ending: tail, last
 * syllable, vowel with syllable count, and coda. A lower rank therefore means a commoner word, and
 * every bucket is ascending. find takes the endings of the typed word's pronunciations and merges
 * the buckets of their tail keys for perfect rhymes. It then merges their other buckets and grades
 * each candidate with slantOf. shared builds one finder on first use.
 */
#include "craft/rhyme_finder.h"

#include <algorithm>
#include <cctype>

#include "poetry/rhyme.h"

namespace kovani::server::craft {

namespace table {
extern const std::size_t kRhymeWordCount;
extern const std::size_t kRhymeWordBytes;
extern const char kRhymeWords[];
}  // namespace table

using poetry::Pronunciation;

namespace {

// The keys a word is filed under, one per kind of match; a lookup reads only the buckets of
// its own keys.
std::string perfectKey(const RhymeEnding& ending) { return 'T' + ending.tail; }
// The leading letter keeps each kind in its own bucket, even when a tail and a last syllable have
// the same phones.
std::string codaKey(const RhymeEnding& ending) { return 'C' + ending.coda; }
std::string lastSyllableKey(const RhymeEnding& ending) { return 'L' + ending.lastSyllable; }
std::string vowelKey(const RhymeEnding& ending) {
  // Three bytes: 'V', the vowel's enum byte, and the syllable count as a byte (2 syllables give
  // byte 2).
  return {'V', static_cast<char>(ending.stressedVowel), static_cast<char>(ending.tailSyllables)};
}

std::string lowerAscii(std::string_view word) {
  std::string lower(word);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The word a rhyme is heard on: the last part of a hyphenated word, without apostrophes.
std::string rhymingPart(const std::string& spelling) {
  // With no hyphen, find_last_of gives npos, and npos + 1 wraps to 0, so the whole spelling is
  // kept: "well-known" gives "known", "o'er" gives "oer".
  std::string part = spelling.substr(spelling.find_last_of('-') + 1);
  part.erase(std::remove(part.begin(), part.end(), '\''), part.end());
  return part;
}

// stressedVowel and tailSyllables are left out because both follow from tail.
bool sameEnding(const RhymeEnding& a, const RhymeEnding& b) {
  return a.tail == b.tail && a.lastSyllable == b.lastSyllable && a.coda == b.coda &&
         a.lastStressed == b.lastStressed;
}

// Walks several ascending lists of ranks as one, each rank once.
class RankMerge {
 public:
  // Null and empty lists are dropped here, so next never checks for them.
  explicit RankMerge(std::vector<const std::vector<std::uint32_t>*> lists) {
    for (const auto* list : lists)
      if (list && !list->empty()) heads_.push_back({list, 0});
  }

  // The next rank, or false when every list is done.
  bool next(std::uint32_t& rank) {
    bool found = false;
    for (const Head& head : heads_)
      if (head.at < head.list->size() && (!found || (*head.list)[head.at] < rank)) {
        rank = (*head.list)[head.at];
        found = true;
      }
    if (!found) return false;
    // Every list whose head equals the chosen rank advances, so a rank in several lists comes out
    // once: [1,4] and [2,4] give 1, 2, 4.
    for (Head& head : heads_)
      if (head.at < head.list->size() && (*head.list)[head.at] == rank) ++head.at;
    return true;
  }

 private:
  struct Head {
    const std::vector<std::uint32_t>* list;
    size_t at;
  };
  std::vector<Head> heads_;
};

}  // namespace

std::vector<std::string_view> RhymeFinder::builtInWords() {
  std::vector<std::string_view> words;
  words.reserve(table::kRhymeWordCount);
  const std::string_view text(table::kRhymeWords, table::kRhymeWordBytes);
  size_t at = 0;
  while (at < text.size()) {
    // A last word with no newline runs to the end of the text; a trailing newline adds no empty
    // word, because the loop stops at the end.
    const size_t end = std::min(text.find('\n', at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

const RhymeFinder& RhymeFinder::shared() {
  // A function-local static, built once even under concurrent first calls.
  static const RhymeFinder finder(builtInWords(), poetry::PronouncingDictionary::embedded());
  return finder;
}

RhymeFinder::RhymeFinder(const std::vector<std::string_view>& wordsByCommonness,
                         const poetry::PronouncingDictionary& dictionary)
    : dictionary_(dictionary), reader_(dictionary) {
  words_.reserve(wordsByCommonness.size());
  for (const std::string_view shown : wordsByCommonness) {
    // The dictionary is looked up in lower case, while words_ keeps the spelling as shown.
    const std::string spelling = lowerAscii(shown);
    Word word{shown, {}};
    for (const Pronunciation& pronunciation : dictionary.lookup(spelling)) {
      RhymeEnding ending = rhymeEndingOf(pronunciation);
      if (ending.tail.empty()) continue;
      const bool known = std::any_of(word.endings.begin(), word.endings.end(),
                                     [&](const RhymeEnding& e) { return sameEnding(e, ending); });
      if (!known) word.endings.push_back(std::move(ending));
    }
    // A word with no ending gets no rank, so ranks stay equal to positions in words_.
    if (word.endings.empty()) continue;
    const auto rank = static_cast<std::uint32_t>(words_.size());
    for (const RhymeEnding& ending : word.endings) {
      std::string keys[] = {perfectKey(ending), lastSyllableKey(ending), vowelKey(ending),
                            ending.coda.empty() ? std::string() : codaKey(ending)};
      for (std::string& key : keys) {
        if (key.empty()) continue;
        Ranks& ranks = buckets_[std::move(key)];
        // Ranks only grow, so checking the back files a word once even when two of its endings
        // share a key. This keeps buckets ascending and free of repeats, as RankMerge needs.
        if (ranks.empty() || ranks.back() != rank) ranks.push_back(rank);
      }
    }
    words_.push_back(std::move(word));
  }
  // Buckets do not grow after construction, so spare capacity is released.
  for (auto& [key, ranks] : buckets_) ranks.shrink_to_fit();
}

RhymeFinder::Slant RhymeFinder::slantOf(const QuerySound& sound, const Word& word) const {
  const RhymeEnding& q = sound.ending;
  bool sameVowel = false, sameVowelAndLength = false, light = false;
  for (const RhymeEnding& c : word.endings) {
    // A shared, non-empty coda makes the word close at once.
    if (!q.coda.empty() && q.coda == c.coda) return Slant::close;
    const bool vowel = q.stressedVowel == c.stressedVowel && q.tailSyllables == c.tailSyllables;
    sameVowel = sameVowel || vowel;
    sameVowelAndLength = sameVowelAndLength || (vowel && q.coda.size() == c.coda.size());
    // For example "free" and "company" share the last syllable IY, stressed only in "free": a
    // loose match.
    light = light || (q.lastSyllable == c.lastSyllable && q.lastStressed != c.lastStressed);
  }
  if (sameVowelAndLength) {
    // The poem reader's own judgement tells closing consonants that differ only in voicing or
    // as nasals (time / mine) from others (time / life).
    poetry::WordReading candidate;
    candidate.spelling = lowerAscii(word.shown);
    // The candidate gets all its dictionary pronunciations. It is judged against the single
    // pronunciation of this query sound.
    candidate.pronunciations = dictionary_.lookup(candidate.spelling);
    if (poetry::rhymeBetween(sound.reading, candidate) == poetry::RhymeMatch::Assonance)
      return Slant::close;
  }
  return sameVowel || light ? Slant::loose : Slant::none;
}

const RhymeFinder::Ranks* RhymeFinder::bucket(const std::string& key) const {
  const auto found = buckets_.find(key);
  return found == buckets_.end() ? nullptr : &found->second;
}

RhymeAnswer RhymeFinder::find(std::string_view typed) const {
  const auto reading = reader_.read(typed);
  const std::string self = rhymingPart(reading->spelling);
  std::vector<QuerySound> sounds;
  // The first pass uses the pronunciations as given. Only when none has a stressed vowel does the
  // second pass stress the last vowel of each.
  for (const bool weakForms : {false, true}) {
    // Taken by value, so the stress change leaves reading untouched.
    for (Pronunciation pronunciation : reading->pronunciations) {
      // A word said only weakly ("'em") rhymes on its last vowel, as if it were stressed.
      if (weakForms) {
        const auto last = std::find_if(pronunciation.rbegin(), pronunciation.rend(),
                                       [](const poetry::Sound& s) { return s.isVowel(); });
        if (last != pronunciation.rend()) last->stress = 1;
      }
      RhymeEnding ending = rhymeEndingOf(pronunciation);
      if (ending.tail.empty()) continue;
      poetry::WordReading alone;
      alone.spelling = reading->spelling;
      alone.pronunciations = {std::move(pronunciation)};
      // Each sound carries a reading with just its own pronunciation, so slantOf judges that sound
      // alone.
      sounds.push_back({std::move(ending), std::move(alone)});
    }
    if (!sounds.empty()) break;
  }
  RhymeAnswer answer;
  if (sounds.empty()) return answer;
  // Keeps the typed word itself out of both lists.
  const auto isSelf = [&](std::uint32_t rank) { return lowerAscii(words_[rank].shown) == self; };

  std::vector<const Ranks*> perfectLists;
  for (const QuerySound& sound : sounds) perfectLists.push_back(bucket(perfectKey(sound.ending)));
  // Collected beyond kMaxRhymes, and ascending because the merge is, so the binary_search below
  // can skip every perfect rhyme.
  Ranks perfect;  // all of them: none may come back as a slant
  RankMerge perfectMerge(perfectLists);
  for (std::uint32_t rank; perfectMerge.next(rank);) {
    if (isSelf(rank)) continue;
    perfect.push_back(rank);
    if (answer.perfect.size() < kMaxRhymes) answer.perfect.emplace_back(words_[rank].shown);
  }

  std::vector<const Ranks*> slantLists;
  for (const QuerySound& sound : sounds) {
    slantLists.push_back(bucket(lastSyllableKey(sound.ending)));
    slantLists.push_back(bucket(vowelKey(sound.ending)));
    if (!sound.ending.coda.empty()) slantLists.push_back(bucket(codaKey(sound.ending)));
  }
  // The candidates come commonest first, so the list is done once it holds kMaxRhymes close
  // ones; the loose ones only fill what the close ones leave.
  std::vector<std::uint32_t> close, loose;
  RankMerge slantMerge(slantLists);
  for (std::uint32_t rank; close.size() < kMaxRhymes && slantMerge.next(rank);) {
    if (std::binary_search(perfect.begin(), perfect.end(), rank) || isSelf(rank)) continue;
    Slant best = Slant::none;
    for (const QuerySound& sound : sounds) {
      // Keeps the best grade over all query sounds, and stops once one gives close.
      best = std::max(best, slantOf(sound, words_[rank]));
      if (best == Slant::close) break;
    }
    if (best == Slant::close) close.push_back(rank);
    if (best == Slant::loose && loose.size() < kMaxRhymes) loose.push_back(rank);
  }
  // Close matches come first, then loose ones, until kMaxRhymes words in all.
  for (const auto* kind : {&close, &loose})
    for (std::uint32_t rank : *kind)
      if (answer.slant.size() < kMaxRhymes) answer.slant.emplace_back(words_[rank].shown);
  return answer;
}

}  // namespace kovani::server::craft
