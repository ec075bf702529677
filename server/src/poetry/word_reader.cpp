#include "poetry/word_reader.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

#include "poetry/elisions.h"
#include "poetry/line_words.h"
#include "poetry/spelling_estimate.h"

namespace kovani::server::poetry {

namespace {

constexpr int kMaxDepth = 3;
constexpr size_t kMaxReadings = 4;

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool isVowelLetter(char c) {
  return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
}

// Words of older verse that the dictionary does not list, spelled as poets wrote them.
const std::unordered_map<std::string_view, std::string_view>& archaicWords() {
  static const std::unordered_map<std::string_view, std::string_view> words = {
      {"o'er", "AO1 R"},
      {"e'er", "EH1 R"},
      {"ne'er", "N EH1 R"},
      {"e'en", "IY1 N"},
      {"th'", "DH"},
      {"t'", "T"},
      {"i'", "IH0"},
      {"o'", "AH0"},
      {"'gainst", "G EH1 N S T"},
      {"'neath", "N IY1 TH"},
      {"'twixt", "T W IH1 K S T"},
      {"'tween", "T W IY1 N"},
      {"thro'", "TH R UW1"},
      {"thro", "TH R UW1"},
      {"tho'", "DH OW1"},
      {"canst", "K AE1 N S T"},
      {"wast", "W AA1 S T"},
      {"couldst", "K UH1 D S T"},
      {"wouldst", "W UH1 D S T"},
      {"shouldst", "SH UH1 D S T"},
      {"didst", "D IH1 D S T"},
      {"hadst", "HH AE1 D S T"},
      {"mayst", "M EY1 S T"},
      {"mightst", "M AY1 T S T"},
      {"ope", "OW1 P"},
      {"ta'en", "T EY1 N"},
      {"'twill", "T W IH1 L"},
      {"'twere", "T W ER1"},
      {"'twould", "T W UH1 D"},
      {"'mid", "M IH1 D"},
      {"'midst", "M IH1 D S T"},
      {"nought", "N AO1 T"},
      {"aright", "AH0 R AY1 T"},
      {"whate'er", "W AH0 T EH1 R"},
      {"where'er", "W EH0 R EH1 R"},
      {"whene'er", "W EH0 N EH1 R"},
      {"howe'er", "HH AW0 EH1 R"},
      {"whoe'er", "HH UW0 EH1 R"},
      {"thou'rt", "DH AW1 R T"},
      {"'tis", "T IH1 Z"},
      {"'twas", "T W AH1 Z"},
      {"giv'n", "G IH1 V N"},
      {"heav'n", "HH EH1 V N"},
  };
  return words;
}

const std::unordered_set<std::string_view>& functionWords() {
  static const std::unordered_set<std::string_view> words = {
      "a",    "an",    "the",   "th'",   "and",    "or",    "nor",   "but",   "if",      "as",
      "than", "that",  "of",    "to",    "in",     "on",    "at",    "by",    "for",     "from",
      "with", "upon",  "into",  "unto",  "o'",     "i'",    "t'",    "is",    "am",      "are",
      "was",  "were",  "be",    "been",  "has",    "have",  "had",   "hath",  "doth",    "do",
      "does", "did",   "dost",  "art",   "wert",   "wast",  "shall", "shalt", "should",  "will",
      "wilt", "would", "can",   "canst", "could",  "may",   "might", "must",  "my",      "thy",
      "his",  "her",   "its",   "our",   "your",   "their", "me",    "him",   "us",      "them",
      "it",   "it's",  "'tis",  "'twas", "which",  "who",   "whom",  "whose", "so",      "there",
      "then", "when",  "where", "while", "though", "tho'",  "yet",   "till",  "'til",    "ere",
      "o'er", "ye",    "mine",  "thine", "those",  "these", "he",    "she",   "we",      "they",
      "you",  "thee",  "i",     "let",   "like",   "a'",    "'em",   "too",   "through", "thro'",
      "thro", "what",  "how",   "why",   "all",    "each",
  };
  return words;
}

// Words that lean neither way: the stressed pronouns of address and the like.
const std::unordered_set<std::string_view>& neutralWords() {
  static const std::unordered_set<std::string_view> words = {
      "thou", "this",  "not", "no",   "one",  "some", "such",  "own",  "now",  "here",  "more",
      "most", "still", "up",  "out",  "down", "off",  "o",     "oh",   "ah",   "yes",   "nay",
      "aye",  "ay",    "far", "near", "once", "both", "ne'er", "e'er", "ever", "never", "none",
  };
  return words;
}

// The prefixes a word may be built from, each with how it sounds; the rest of the word
// keeps the primary stress.
const std::vector<std::pair<std::string_view, std::string_view>>& prefixes() {
  static const std::vector<std::pair<std::string_view, std::string_view>> table = {
      {"un", "AH0 N"},
      {"re", "R IY0"},
      {"dis", "D IH0 S"},
      {"mis", "M IH0 S"},
      {"be", "B IH0"},
      {"en", "EH0 N"},
      {"em", "EH0 M"},
      {"fore", "F AO2 R"},
      {"out", "AW2 T"},
      {"up", "AH2 P"},
      {"over", "OW2 V ER0"},
      {"under", "AH2 N D ER0"},
      {"counter", "K AW2 N T ER0"},
      {"self", "S EH2 L F"},
      {"non", "N AA2 N"},
      {"with", "W IH0 DH"},
      {"o'er", "AO2 R"},
      {"a", "AH0"},
      {"in", "IH0 N"},
      {"im", "IH0 M"},
      {"y", "IY0"},
  };
  return table;
}

// British spellings the dictionary lists the American way: splendour, theatre, defence,
// realise. Tried where they stand inside the word too (harbours, colourful).
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kBritishSpellings = {
    {{"our", "or"}, {"tre", "ter"}, {"ence", "ense"}, {"ise", "ize"}, {"yse", "yze"}}};

// The sound a plural, possessive or third-person -s makes after `last`.
Pronunciation sibilantEnding(const Sound& last) {
  switch (last.phone) {
    case Phone::S:
    case Phone::Z:
    case Phone::SH:
    case Phone::ZH:
    case Phone::CH:
    case Phone::JH:
      return parsePronunciation("IH0 Z");
    case Phone::P:
    case Phone::T:
    case Phone::K:
    case Phone::F:
    case Phone::TH:
      return parsePronunciation("S");
    default:
      return parsePronunciation("Z");
  }
}

// The sound a past -ed makes after `last`.
Pronunciation pastEnding(const Sound& last) {
  switch (last.phone) {
    case Phone::T:
    case Phone::D:
      return parsePronunciation("IH0 D");
    case Phone::P:
    case Phone::K:
    case Phone::F:
    case Phone::TH:
    case Phone::S:
    case Phone::SH:
    case Phone::CH:
      return parsePronunciation("T");
    default:
      return parsePronunciation("D");
  }
}

enum class Ending { Sibilant, Past, ElidedPast, Fixed, LyAfterLe };

// A suffix: its spelling, the sound it adds, and the spellings its base may have.
struct Inflection {
  std::string_view suffix;
  Ending ending;
  std::string_view sounds;  // for Fixed
  bool baseWithE;           // loving → love
  bool baseUndoubled;       // running → run
  bool baseWithY;           // carried → carry (the suffix follows an i)
};

// Longest suffixes are tried first (sorted below), so "quaintness" is quaint + -ness before
// it is ever "quaintnes" + -s.
std::vector<Inflection> sortedByLength(std::vector<Inflection> table) {
  std::stable_sort(table.begin(), table.end(), [](const Inflection& a, const Inflection& b) {
    return a.suffix.size() > b.suffix.size();
  });
  return table;
}

const std::vector<Inflection>& inflections() {
  static const std::vector<Inflection> table = sortedByLength({
      {"'s", Ending::Sibilant, "", false, false, false},
      {"'d", Ending::ElidedPast, "", true, true, false},
      {"ies", Ending::Sibilant, "", false, false, true},
      {"es", Ending::Sibilant, "", false, false, false},
      {"s", Ending::Sibilant, "", false, false, false},
      {"ied", Ending::Past, "", false, false, true},
      {"ed", Ending::Past, "", true, true, false},
      {"ing", Ending::Fixed, "IH0 NG", true, true, false},
      {"ieth", Ending::Fixed, "IY0 IH0 TH", false, false, true},
      {"eth", Ending::Fixed, "IH0 TH", true, true, false},
      {"iest", Ending::Fixed, "IY0 IH0 S T", false, false, true},
      {"est", Ending::Fixed, "IH0 S T", true, true, false},
      {"ier", Ending::Fixed, "IY0 ER0", false, false, true},
      {"er", Ending::Fixed, "ER0", true, true, false},
      {"ily", Ending::Fixed, "AH0 L IY0", false, false, true},
      {"ly", Ending::LyAfterLe, "", false, false, false},
      {"ly", Ending::Fixed, "L IY0", false, false, false},
      {"iness", Ending::Fixed, "IY0 N AH0 S", false, false, true},
      {"ness", Ending::Fixed, "N AH0 S", false, false, false},
      {"less", Ending::Fixed, "L AH0 S", false, false, false},
      {"fully", Ending::Fixed, "F AH0 L IY0", false, false, false},
      {"ful", Ending::Fixed, "F AH0 L", false, false, false},
      {"ment", Ending::Fixed, "M AH0 N T", false, false, false},
      {"like", Ending::Fixed, "L AY2 K", false, false, false},
      {"hood", Ending::Fixed, "HH UH2 D", false, false, false},
      {"dom", Ending::Fixed, "D AH0 M", false, false, false},
      {"ship", Ending::Fixed, "SH IH2 P", false, false, false},
      {"wards", Ending::Fixed, "W ER0 D Z", false, false, false},
      {"ward", Ending::Fixed, "W ER0 D", false, false, false},
      {"ish", Ending::Fixed, "IH0 SH", true, true, false},
      {"y", Ending::Fixed, "IY0", true, true, false},
      {"st", Ending::Fixed, "S T", false, false, false},
      {"n't", Ending::Fixed, "AH0 N T", false, false, false},
      {"'ll", Ending::Fixed, "L", false, false, false},
      {"'re", Ending::Fixed, "R", false, false, false},
      {"'ve", Ending::Fixed, "V", false, false, false},
      {"'m", Ending::Fixed, "M", false, false, false},
  });
  return table;
}

// The spellings a stem may have had before a suffix was added.
std::vector<std::string> baseSpellings(const std::string& stem, const Inflection& inflection) {
  std::vector<std::string> bases;
  if (inflection.baseWithY) {
    bases.push_back(stem + "y");
    return bases;
  }
  // No English word ends in v: "belov'd" is belove + d, not the name Belov.
  if (inflection.baseWithE && stem.back() == 'v') bases.push_back(stem + "e");
  bases.push_back(stem);
  if (inflection.baseWithE && stem.back() != 'v') bases.push_back(stem + "e");
  if (inflection.baseUndoubled && stem.size() > 2 && stem.back() == stem[stem.size() - 2] &&
      !isVowelLetter(stem.back()))
    bases.push_back(stem.substr(0, stem.size() - 1));
  return bases;
}

Pronunciation joined(Pronunciation first, const Pronunciation& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Lowers every primary stress of `sounds` to secondary: the second part of a compound.
Pronunciation demoted(Pronunciation sounds) {
  for (Sound& sound : sounds)
    if (sound.stress == 1) sound.stress = 2;
  return sounds;
}

bool hasPrimary(const Pronunciation& sounds) {
  return std::any_of(sounds.begin(), sounds.end(), [](const Sound& s) { return s.stress == 1; });
}

void addUnique(std::vector<Pronunciation>& list, Pronunciation sounds) {
  if (sounds.empty()) return;
  if (std::find(list.begin(), list.end(), sounds) == list.end()) list.push_back(std::move(sounds));
}

// The number of vowel-letter groups in `spelling`: where an apostrophe falls in syllables.
int vowelGroupsIn(std::string_view spelling) {
  int groups = 0;
  bool inGroup = false;
  for (char c : spelling) {
    const bool vowel = isVowelLetter(c);
    if (vowel && !inGroup) ++groups;
    inGroup = vowel;
  }
  return groups;
}

// A sounded -ed: "blessèd" says its ending as a syllable of its own.
Pronunciation withSoundedEnding(Pronunciation sounds) {
  if (sounds.size() < 2) return sounds;
  const Sound last = sounds.back();
  const Sound before = sounds[sounds.size() - 2];
  if ((last.phone == Phone::D || last.phone == Phone::T) && !before.isVowel()) {
    sounds.back() = {Phone::IH, 0};
    sounds.push_back({Phone::D, Sound::kNoStress});
  }
  return sounds;
}

const std::array<std::string_view, 20> kOnes = {
    "zero",     "one",     "two",     "three",     "four",     "five",    "six",
    "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
const std::array<std::string_view, 10> kTens = {"",      "",      "twenty",  "thirty", "forty",
                                                "fifty", "sixty", "seventy", "eighty", "ninety"};

std::string underHundred(int n) {
  if (n < 20) return std::string(kOnes[n]);
  std::string words(kTens[n / 10]);
  if (n % 10) words.append("-").append(kOnes[n % 10]);
  return words;
}

}  // namespace

WordRole roleOf(std::string_view spelling) {
  if (functionWords().count(spelling)) return WordRole::Function;
  if (neutralWords().count(spelling)) return WordRole::Neutral;
  return WordRole::Content;
}

std::string numberWords(std::string_view digits) {
  if (digits.empty() || digits.size() > 4) return {};
  for (char c : digits)
    if (c < '0' || c > '9') return {};
  const int n = std::stoi(std::string(digits));
  if (n < 100) return underHundred(n);
  std::string words;
  // Years are said in pairs: nineteen ninety-nine, eighteen hundred, nineteen oh five.
  if (n >= 1100 && n < 2000) {
    const int low = n % 100;
    words.append(underHundred(n / 100)).append(" ");
    if (low == 0) return words.append("hundred");
    if (low < 10) words.append("oh ");
    return words.append(underHundred(low));
  }
  if (n >= 1000) words.append(underHundred(n / 1000)).append(" thousand");
  if (const int hundreds = (n / 100) % 10; hundreds > 0) {
    if (!words.empty()) words.append(" ");
    words.append(underHundred(hundreds)).append(" hundred");
  }
  if (n % 100 > 0) {
    if (!words.empty()) words.append(" and ");
    words.append(underHundred(n % 100));
  }
  return words;
}

WordReader::WordReader(const PronouncingDictionary& dictionary) : dictionary_(dictionary) {}

std::vector<Pronunciation> WordReader::pronounce(const std::string& spelling, int depth) const {
  if (spelling.empty() || depth > kMaxDepth) return {};
  if (const auto it = archaicWords().find(spelling); it != archaicWords().end())
    return {parsePronunciation(it->second)};
  if (std::vector<Pronunciation> listed = dictionary_.lookup(spelling); !listed.empty())
    return listed;
  for (const auto& [british, american] : kBritishSpellings) {
    const size_t at = spelling.find(british, 1);
    if (at == std::string::npos) continue;
    std::string variant = spelling;
    variant.replace(at, british.size(), american);
    if (std::vector<Pronunciation> listed = dictionary_.lookup(variant); !listed.empty())
      return listed;
  }
  if (spelling.find('\'') != std::string::npos) {
    if (auto read = pronounceWithApostrophe(spelling, depth); !read.empty()) return read;
  }
  if (auto read = pronounceInflected(spelling, depth); !read.empty()) return read;
  // A compound is tried for the word itself only: inside another rule a split of a
  // misread stem ("quaintnes") would pass for a word.
  return depth == 0 ? pronounceCompound(spelling, depth) : std::vector<Pronunciation>();
}

std::vector<Pronunciation> WordReader::pronounceWithApostrophe(const std::string& spelling,
                                                               int depth) const {
  // A leading apostrophe that is no elision was a quotation mark.
  if (spelling.front() == '\'') return pronounce(spelling.substr(1), depth + 1);
  if (spelling.back() == '\'') {
    const std::string stem = spelling.substr(0, spelling.size() - 1);
    if (endsWith(stem, "in")) {
      // singin' is singing with its last sound softened.
      std::vector<Pronunciation> read;
      for (Pronunciation sounds : pronounce(stem + "g", depth + 1)) {
        if (!sounds.empty() && sounds.back().phone == Phone::NG) sounds.back().phone = Phone::N;
        addUnique(read, std::move(sounds));
      }
      if (!read.empty()) return read;
    }
    return pronounce(stem, depth + 1);
  }
  // th'expense, t'obey: the elided article or preposition leaves its consonant.
  for (const auto& [prefix, consonant] :
       {std::pair<std::string_view, Phone>{"th'", Phone::DH}, {"t'", Phone::T}}) {
    if (spelling.rfind(prefix, 0) == 0 && spelling.size() > prefix.size()) {
      std::vector<Pronunciation> read;
      for (const Pronunciation& rest : pronounce(spelling.substr(prefix.size()), depth + 1))
        addUnique(read, joined({{consonant, Sound::kNoStress}}, rest));
      if (!read.empty()) return read;
    }
  }
  // Possessives, contractions and -'d: the base word and the ending ("lion's" is no
  // "lioness" with a vowel elided).
  if (auto read = pronounceInflected(spelling, depth, true); !read.empty()) return read;
  if (endsWith(spelling, "'st") && spelling.size() > 3) {
    const std::string stem = spelling.substr(0, spelling.size() - 3);
    for (const std::string& base : {stem, stem + "e"}) {
      std::vector<Pronunciation> read;
      for (const Pronunciation& sounds : pronounce(base, depth + 1))
        addUnique(read, joined(sounds, parsePronunciation("S T")));
      if (!read.empty()) return read;
    }
  }
  // An elided vowel ("heav'n", "ev'ry", "lov'd", "wat'ry"): the word with the vowel put
  // back, less the syllable the apostrophe stands for.
  const size_t mark = spelling.find('\'');
  const int syllablesBefore = vowelGroupsIn(spelling.substr(0, mark));
  for (char vowel : {'e', 'i', 'o', 'a', 'u'}) {
    std::string full = spelling;
    full[mark] = vowel;
    if (full.find('\'') != std::string::npos) break;
    // Only the fullest forms lose a syllable: "every" has a two-syllable form already, and
    // "ev'ry" must not shorten that one again.
    const std::vector<Pronunciation> listed = pronounce(full, depth + 1);
    int fullest = 0;
    for (const Pronunciation& sounds : listed) fullest = std::max(fullest, syllableCount(sounds));
    std::vector<Pronunciation> read;
    for (const Pronunciation& sounds : listed)
      if (syllableCount(sounds) == fullest) addUnique(read, elideAt(sounds, syllablesBefore));
    if (!read.empty()) return read;
  }
  std::string bare = spelling;
  bare.erase(std::remove(bare.begin(), bare.end(), '\''), bare.end());
  return pronounce(bare, depth + 1);
}

std::vector<Pronunciation> WordReader::pronounceInflected(const std::string& spelling, int depth,
                                                          bool apostrophesOnly) const {
  for (const Inflection& inflection : inflections()) {
    if (!endsWith(spelling, inflection.suffix)) continue;
    if (apostrophesOnly && inflection.suffix.find('\'') == std::string_view::npos) continue;
    const std::string stem = spelling.substr(0, spelling.size() - inflection.suffix.size());
    if (stem.size() < 2 || stem.back() == '\'') continue;
    std::vector<Pronunciation> read;
    if (inflection.ending == Ending::LyAfterLe) {
      // gently: gentle loses its weak -le to the -ly.
      for (Pronunciation sounds : pronounce(stem + "le", depth + 1)) {
        if (sounds.size() < 2 || sounds.back().phone != Phone::L ||
            sounds[sounds.size() - 2].phone != Phone::AH)
          continue;
        sounds.erase(sounds.end() - 2, sounds.end());
        addUnique(read, joined(sounds, parsePronunciation("L IY0")));
      }
      if (!read.empty()) return read;
      continue;
    }
    for (const std::string& base : baseSpellings(stem, inflection)) {
      for (const Pronunciation& sounds : pronounce(base, depth + 1)) {
        Pronunciation ending;
        switch (inflection.ending) {
          case Ending::Sibilant:
            ending = sibilantEnding(sounds.back());
            break;
          case Ending::Past:
            ending = pastEnding(sounds.back());
            break;
          case Ending::ElidedPast:
            // "lov'd", "travell'd": the -ed is never a syllable of its own when written so.
            ending = pastEnding(sounds.back());
            if (ending.size() > 1) ending = parsePronunciation("D");
            break;
          default:
            ending = parsePronunciation(inflection.sounds);
            break;
        }
        // The -y of a base like "happy" is already said before -ier, -ily, -iness.
        Pronunciation stemSounds = sounds;
        if (inflection.baseWithY && inflection.ending == Ending::Fixed && !stemSounds.empty() &&
            stemSounds.back().phone == Phone::IY && !ending.empty() &&
            ending.front().phone == Phone::IY)
          stemSounds.pop_back();
        addUnique(read, joined(stemSounds, ending));
      }
      if (!read.empty()) return read;
    }
  }
  return {};
}

std::vector<Pronunciation> WordReader::pronounceCompound(const std::string& spelling,
                                                         int depth) const {
  // A prefix and a word that keeps its stress: unknown, o'erhead, asleep.
  for (const auto& [prefix, sounds] : prefixes()) {
    if (spelling.rfind(prefix, 0) != 0 || spelling.size() < prefix.size() + 3) continue;
    std::vector<Pronunciation> read;
    for (const Pronunciation& rest : pronounce(spelling.substr(prefix.size()), depth + 1))
      addUnique(read, joined(parsePronunciation(sounds), rest));
    if (!read.empty()) return read;
  }
  // Two words: the first keeps the primary stress, the second is lowered to secondary.
  // The split with the longest shorter half wins (moon|beams, not moonb|eams). Both halves
  // have three letters at least, but for the adverbs made with a particle (whereon,
  // thereby).
  static const std::unordered_set<std::string_view> kParticles = {"on", "in", "of", "by",
                                                                  "to", "at", "up"};
  size_t bestSplit = 0, bestShorter = 0;
  std::vector<Pronunciation> bestLeft, bestRight;
  for (size_t split = 3; split + 2 <= spelling.size(); ++split) {
    const size_t shorter = std::min(split, spelling.size() - split);
    if (spelling.size() - split < 3 && !kParticles.count(spelling.substr(split))) continue;
    if (shorter <= bestShorter) continue;
    std::vector<Pronunciation> left = dictionary_.lookup(spelling.substr(0, split));
    if (left.empty()) continue;
    std::vector<Pronunciation> right = dictionary_.lookup(spelling.substr(split));
    if (right.empty() && spelling.size() - split >= 3)
      right = pronounceInflected(spelling.substr(split), depth + 1);
    if (right.empty()) continue;
    bestSplit = split;
    bestShorter = shorter;
    bestLeft = std::move(left);
    bestRight = std::move(right);
  }
  if (bestSplit == 0) return {};
  std::vector<Pronunciation> read;
  // The particle takes the stress of its adverb (where-ON); other compounds keep it on the
  // first word.
  const bool particle = kParticles.count(spelling.substr(bestSplit)) > 0;
  const bool leftStressed = hasPrimary(bestLeft.front());
  for (const Pronunciation& right : bestRight) {
    if (particle)
      addUnique(read, joined(demoted(bestLeft.front()), right));
    else
      addUnique(read, joined(bestLeft.front(), leftStressed ? demoted(right) : right));
  }
  return read;
}

WordReading WordReader::readPart(const std::string& spelling) const {
  WordReading reading;
  reading.spelling = spelling;
  reading.role = roleOf(spelling);
  reading.pronunciations = pronounce(spelling, 0);
  if (reading.pronunciations.empty()) {
    reading.unknown = true;
    reading.readings.push_back({estimatedStress(spelling), false});
    return reading;
  }
  // The usual reading, the dictionary's other readings, then the shorter forms verse allows.
  auto add = [&](const Pronunciation& sounds, bool elided) {
    // A one-syllable word's stress is its place in the line's, whatever the dictionary says.
    std::string stress = stressDigits(sounds);
    if (stress.size() == 1) stress = "1";
    for (const Reading& existing : reading.readings)
      if (existing.stress == stress) return;
    if (reading.readings.size() < kMaxReadings) reading.readings.push_back({stress, elided});
  };
  for (const Pronunciation& sounds : reading.pronunciations) add(sounds, false);
  for (const Pronunciation& sounds : reading.pronunciations)
    for (const Pronunciation& shorter : elidedForms(sounds)) add(shorter, true);
  return reading;
}

std::shared_ptr<const WordReading> WordReader::read(std::string_view word) const {
  const std::string key(word);
  {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    if (const auto found = cache_.find(key); found != cache_.end()) return found->second;
  }
  auto reading = std::make_shared<const WordReading>(readUncached(word));
  std::lock_guard<std::mutex> lock(cacheMutex_);
  // Forgetting everything at once keeps the bound without bookkeeping per word; the words
  // of the poems being written come back at once.
  if (cache_.size() >= kCachedWords) cache_.clear();
  cache_.emplace(key, reading);
  return reading;
}

WordReading WordReader::readUncached(std::string_view word) const {
  const std::string spelling = foldedSpelling(word);
  WordReading reading;
  reading.spelling = spelling;

  // Numerals and hyphenated words are read part by part.
  std::string digitsOnly = spelling;
  digitsOnly.erase(std::remove(digitsOnly.begin(), digitsOnly.end(), '-'), digitsOnly.end());
  const std::string spoken = numberWords(digitsOnly);
  std::vector<std::string> parts;
  std::string part;
  for (char c : (spoken.empty() ? spelling : spoken) + " ") {
    if (c != '-' && c != ' ') {
      part += c;
      continue;
    }
    if (part.find_first_not_of('\'') != std::string::npos) parts.push_back(part);
    part.clear();
  }
  if (parts.empty()) return reading;

  if (parts.size() == 1) {
    reading = readPart(parts.front());
    reading.spelling = spelling;
  } else {
    std::vector<WordReading> read;
    for (const std::string& p : parts) read.push_back(readPart(p));
    // The usual reading of every part, then each part's other readings one at a time. The
    // first stressed part keeps its primary stress; later ones fall to secondary.
    auto combine = [&](size_t varied, size_t which) {
      Reading combined;
      bool stressed = false;
      for (size_t i = 0; i < read.size(); ++i) {
        const Reading& r = read[i].readings[i == varied ? which : 0];
        std::string stress = r.stress;
        if (stressed) std::replace(stress.begin(), stress.end(), '1', '2');
        stressed = stressed || stress.find('1') != std::string::npos;
        combined.stress += stress;
        combined.elided = combined.elided || r.elided;
      }
      for (const Reading& existing : reading.readings)
        if (existing.stress == combined.stress) return;
      if (reading.readings.size() < kMaxReadings) reading.readings.push_back(combined);
    };
    combine(read.size(), 0);
    for (size_t i = 0; i < read.size(); ++i)
      for (size_t which = 1; which < read[i].readings.size(); ++which) combine(i, which);
    reading.pronunciations = read.back().pronunciations;
    reading.unknown =
        std::any_of(read.begin(), read.end(), [](const WordReading& r) { return r.unknown; });
    reading.role = WordRole::Content;
  }

  if (marksSoundedEnding(word)) {
    // Only the sounded reading is left: the accent is the poet's instruction.
    Reading sounded = reading.readings.front();
    bool lengthened = reading.pronunciations.empty();
    for (Pronunciation& sounds : reading.pronunciations) {
      const int before = syllableCount(sounds);
      sounds = withSoundedEnding(sounds);
      if (&sounds == &reading.pronunciations.front()) lengthened = syllableCount(sounds) > before;
    }
    if (lengthened) sounded.stress += '0';
    sounded.elided = false;
    reading.readings = {sounded};
  }
  return reading;
}

}  // namespace kovani::server::poetry
