/*
 * Builds the echoes JSON report, which covers repeated content words and repeated adjacent pairs
 * of them. echoesReport first assigns each word a unit: its line in a poem, or its sentence index
 * in a story. It reduces each word through contentForm and then wordStem, and tallies it under
 * that stem in a Tallies that keeps first-appearance order. In a story, stems that are capitalised
 * at every occurrence and appear at least once mid-sentence are treated as names and excluded from
 * the pair pass and the items. Tallies that reach their threshold become items; the items are
 * sorted and capped at kMaxEchoItems, and the extra uses of word items produce the score.
 */
#include "reports/echoes.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "poetry/line_words.h"

namespace kovani::server::reports {

namespace {

bool endsWith(std::string_view word, std::string_view ending) {
  return word.size() >= ending.size() && word.substr(word.size() - ending.size()) == ending;
}

// Words too common in any writing for their return to be an echo.
const std::unordered_set<std::string_view>& functionWords() {
  // Some words appear more than once in this initializer ("upon", "how", "yet"). The set keeps
  // just one copy of each.
  static const std::unordered_set<std::string_view> words = {
      // articles, determiners, pronouns
      "the", "a", "an", "this", "that", "these", "those", "some", "any", "each", "every", "all",
      "both", "either", "neither", "such", "what", "which", "who", "whom", "whose", "whatever",
      "whoever", "i", "me", "my", "mine", "myself", "you", "your", "yours", "yourself",
      "yourselves", "he", "him", "his", "himself", "she", "her", "hers", "herself", "it", "its",
      "itself", "we", "us", "our", "ours", "ourselves", "they", "them", "their", "theirs",
      "themselves", "one", "ones", "other", "others", "another", "something", "nothing", "anything",
      "everything", "someone", "anyone", "everyone", "nobody", "somebody", "anybody", "everybody",
      "none", "own", "same",
      // archaic forms of the same, common in verse
      "thee", "thou", "thy", "thine", "ye", "hath", "doth", "dost", "hast", "art", "shalt", "wilt",
      "thyself", "tis", "twas", "o'er", "e'er", "ne'er", "oft", "unto", "upon", "whence", "thence",
      "hence", "thus", "yea", "nay",
      // prepositions and conjunctions
      "of", "in", "on", "at", "by", "for", "with", "about", "against", "between", "into", "through",
      "during", "before", "after", "above", "below", "to", "from", "up", "down", "out", "off",
      "over", "under", "again", "further", "then", "once", "here", "there", "when", "where", "why",
      "how", "and", "but", "or", "nor", "so", "yet", "if", "because", "as", "until", "while",
      "than", "though", "although", "unless", "since", "whether", "within", "without", "across",
      "along", "among", "around", "behind", "beneath", "beside", "besides", "beyond", "near",
      "toward", "towards", "onto", "upon", "via", "till",
      // auxiliaries and the commonest verbs
      "be", "am", "is", "are", "was", "were", "been", "being", "have", "has", "had", "having", "do",
      "does", "did", "doing", "done", "will", "would", "shall", "should", "can", "could", "may",
      "might", "must", "ought", "let", "get", "gets", "go", "goes", "went", "gone",
      // speech tags, weighed by the dialogue tags report
      "say", "says", "said", "saying", "ask", "asks", "asked", "asking",
      // adverbs and particles
      "not", "no", "yes", "only", "very", "too", "also", "just", "now", "ever", "never", "more",
      "most", "less", "least", "much", "many", "few", "several", "how", "quite", "rather", "really",
      "almost", "already", "always", "often", "perhaps", "maybe", "indeed", "else", "instead",
      "enough", "even", "still", "well", "away", "back", "yet", "soon", "ago", "like", "oh", "ah",
      "o"};
  return words;
}

// Lexical words so frequent that two of them in a page pass unheard: they echo from three.
const std::unordered_set<std::string_view>& commonWords() {
  // This set is looked up by tally key, which is the stem, so "eyes" is matched through its stem
  // "eye".
  static const std::unordered_set<std::string_view> words = {
      "time",   "way",  "thing", "day",   "eye",    "hand",  "head",    "face", "man",    "woman",
      "people", "know", "knew",  "known", "see",    "saw",   "seen",    "look", "looked", "come",
      "came",   "make", "made",  "take",  "took",   "think", "thought", "want", "wanted", "little",
      "long",   "good", "right", "turn",  "turned", "feel",  "felt",    "seem", "seemed", "moment",
      "first",  "last", "new",   "old",   "great",  "got"};
  return words;
}

// The piece of a word echoes compare: lower case, no quotation apostrophes at its edges, no
// possessive "'s"; empty when the word is no content word.
std::string contentForm(std::string_view written) {
  std::string word = poetry::lowerCased(written);
  while (!word.empty() && word.front() == '\'') word.erase(word.begin());
  while (!word.empty() && word.back() == '\'') word.pop_back();
  // Example: "night's" becomes "night". "it's" becomes "it", which the letter count below then
  // rejects.
  if (endsWith(word, "'s")) word.resize(word.size() - 2);
  // Any word containing a digit, such as "3rd", is not a content word.
  if (word.find_first_of("0123456789") != std::string::npos) return {};

  // Contractions and clitics: "don't", "we'll", "you're" are function words.
  std::string_view base = word;
  // Only the first matching clitic is removed, and only from `base`. The word that is returned
  // keeps its full written form.
  for (std::string_view clitic : {"n't", "'ll", "'re", "'ve", "'m", "'d"}) {
    if (endsWith(base, clitic)) {
      base.remove_suffix(clitic.size());
      break;
    }
  }
  // Apostrophes and hyphens are not counted. The count is in bytes, so a multi-byte letter counts
  // more than once.
  const auto letters = [](std::string_view w) {
    return std::count_if(w.begin(), w.end(), [](char c) { return c != '\'' && c != '-'; });
  };
  const auto& function = functionWords();
  // Both the whole word and its base are checked. Example: "don't" has base "do", with 2 letters,
  // so it is rejected; "could've" has base "could", a function word, so it is rejected too.
  if (letters(base) < 3 || function.count(word) || function.count(base)) return {};
  return word;
}

// One Tally exists per key, where the key is either a stem or two stems joined by a space. It
// gathers every occurrence in the order of the calls to add.
struct Tally {
  std::string key;
  bool bigram = false;
  size_t count = 0;
  std::vector<size_t> units;                          // each unit once, in order
  std::vector<std::pair<std::string, size_t>> forms;  // written forms in order of first use
  std::vector<size_t> occurrences;                    // the word indices (words only)

  void add(const std::string& form, size_t unit, size_t word) {
    ++count;
    // Each unit is compared only with the last one stored. This keeps units unique because both
    // passes in echoesReport add occurrences in word order, so units arrive in order.
    if (units.empty() || units.back() != unit) units.push_back(unit);
    auto found = std::find_if(forms.begin(), forms.end(),
                              [&](const auto& entry) { return entry.first == form; });
    if (found == forms.end())
      forms.emplace_back(form, 1);
    else
      ++found->second;
    occurrences.push_back(word);
  }

  // The most frequent form; the first used among equals.
  const std::string& term() const {
    // The strict comparison keeps the earliest form among equals. Example: with forms [("stars",
    // 3), ("star", 2)], the term is "stars".
    auto best = forms.begin();
    for (auto f = forms.begin(); f != forms.end(); ++f)
      if (f->second > best->second) best = f;
    return best->first;
  }
};

// Tallies in the order their terms first appeared.
class Tallies {
 public:
  // try_emplace stores the next vector index only for a new key, and a new tally is then appended
  // at exactly that index. The returned reference lasts only until the next new key, because
  // tallies_ may reallocate when it grows.
  Tally& of(const std::string& key, bool bigram) {
    const auto [at, added] = index_.try_emplace(key, tallies_.size());
    if (added) tallies_.push_back({key, bigram, 0, {}, {}, {}});
    return tallies_[at->second];
  }
  std::vector<Tally>& all() { return tallies_; }

 private:
  std::unordered_map<std::string, size_t> index_;
  std::vector<Tally> tallies_;
};

}  // namespace

// The length guards protect short words. Example: "skies" (5 characters) becomes "sky", but "ties"
// (4) fails the "ies" rule and loses only its 's', giving "tie". "horses" has no sibilant before
// "es", so it also loses only the 's' and becomes "horse". "gas" (3) is left whole.
std::string wordStem(std::string_view lowered) {
  std::string word(lowered);
  const size_t n = word.size();
  if (n > 4 && endsWith(word, "ies")) return word.substr(0, n - 3) + "y";
  if (n > 4 && endsWith(word, "es")) {
    const std::string_view stem = std::string_view(word).substr(0, n - 2);
    for (std::string_view sibilant : {"ss", "x", "z", "ch", "sh"})
      if (endsWith(stem, sibilant)) return std::string(stem);
  }
  if (n > 3 && word.back() == 's' && !endsWith(word, "ss") && !endsWith(word, "us") &&
      !endsWith(word, "is"))
    return word.substr(0, n - 1);
  return word;
}

nlohmann::json echoesReport(const PieceText& piece, PieceKind kind) {
  const bool poem = kind == PieceKind::poem;
  const std::vector<TextWord>& words = piece.words;

  // The unit of each word, and in a story whether it opens its sentence.
  std::vector<size_t> unitOf(words.size(), 0);
  std::vector<bool> opensSentence(words.size(), false);
  for (size_t s = 0; s < piece.sentences.size(); ++s) {
    opensSentence[piece.sentences[s].first] = true;
    for (size_t w = piece.sentences[s].first; w < piece.sentences[s].end; ++w)
      unitOf[w] = poem ? words[w].line : s;
  }

  std::vector<std::string> forms(words.size());
  std::vector<std::string> keys(words.size());
  Tallies tallies;
  for (size_t w = 0; w < words.size(); ++w) {
    forms[w] = contentForm(words[w].text);
    if (forms[w].empty()) continue;
    // An empty key marks a word that is not a content word, and every later pass skips it.
    keys[w] = wordStem(forms[w]);
    tallies.of(keys[w], false).add(forms[w], unitOf[w], w);
  }

  // Names in a story: capitalised everywhere, and not only where a sentence starts.
  std::unordered_set<std::string> names;
  if (!poem) {
    for (size_t w = 0; w < words.size(); ++w) {
      // A word whose stem is already a name has nothing left to decide.
      if (keys[w].empty() || names.count(keys[w])) continue;
      // keys[w] is non-empty here, so this tally already exists, and of() only looks it up without
      // adding anything.
      const Tally& tally = tallies.of(keys[w], false);
      // Example: "Rain" capitalised at every occurrence, with one of them mid-sentence, is taken
      // for a name. A word capitalised only where sentences start fails the mid-sentence test and
      // is kept.
      const bool capitalised = std::all_of(tally.occurrences.begin(), tally.occurrences.end(),
                                           [&](size_t o) { return startsCapital(words[o].text); });
      const bool midSentence = std::any_of(tally.occurrences.begin(), tally.occurrences.end(),
                                           [&](size_t o) { return !opensSentence[o]; });
      if (capitalised && midSentence) names.insert(keys[w]);
    }
  }
  const auto counts = [&](size_t w) { return !keys[w].empty() && !names.count(keys[w]); };

  // Pairs of content words with nothing but white space between them.
  for (size_t w = 0; w + 1 < words.size(); ++w) {
    // Both words must be counted content words that are not names, and they must be on the same
    // line.
    if (!counts(w) || !counts(w + 1) || words[w].line != words[w + 1].line) continue;
    const std::string& line = piece.lines[words[w].line];
    // Any character other than a space or tab breaks the pair, so "cold, dark" does not form one.
    const bool spaced = std::all_of(line.begin() + static_cast<long>(words[w].end),
                                    line.begin() + static_cast<long>(words[w + 1].begin),
                                    [](char c) { return c == ' ' || c == '\t'; });
    if (!spaced) continue;
    // The pair is keyed by both stems and shown by both written forms. It takes the unit and the
    // word index of its first word.
    tallies.of(keys[w] + " " + keys[w + 1], true).add(forms[w] + " " + forms[w + 1], unitOf[w], w);
  }

  // Items point into the tallies vector. These pointers stay valid because no tally is added after
  // this point.
  struct Item {
    const Tally* tally;
  };
  std::vector<Item> items;
  size_t extraUses = 0;
  const auto& common = commonWords();
  for (const Tally& tally : tallies.all()) {
    // Pair tallies never contain names, because counts() excluded them when the pairs were built.
    if (!tally.bigram && names.count(tally.key)) continue;
    // Example: "time" needs 3 occurrences. Any other word, and every pair, needs only 2.
    const size_t least = !tally.bigram && common.count(tally.key) ? 3 : 2;
    if (tally.count < least) continue;
    // Only word items add to extraUses; a word found 4 times adds 3. Pairs are left out because
    // their words are already counted.
    if (!tally.bigram) extraUses += tally.count - 1;
    items.push_back({&tally});
  }
  // Items are ordered by count from highest, then by first unit, then words before pairs, then
  // term text.
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.tally->count != b.tally->count) return a.tally->count > b.tally->count;
    if (a.tally->units.front() != b.tally->units.front())
      return a.tally->units.front() < b.tally->units.front();
    if (a.tally->bigram != b.tally->bigram) return !a.tally->bigram;
    return a.tally->term() < b.tally->term();
  });
  // The cap is applied after sorting, so the highest-ranked items are the ones kept.
  if (items.size() > kMaxEchoItems) items.resize(kMaxEchoItems);

  nlohmann::json list = nlohmann::json::array();
  for (const Item& item : items) {
    list.push_back({{"term", item.tally->term()},
                    {"type", item.tally->bigram ? "bigram" : "word"},
                    {"count", item.tally->count},
                    {"units", item.tally->units}});
  }
  const size_t wordCount = words.size();
  // Example: 5 extra uses in 250 words give 100 × 5 / 250 = 2.00. An empty piece scores 0.
  const double score =
      wordCount == 0 ? 0.0 : twoPlaces(100.0 * static_cast<double>(extraUses) / wordCount);
  return {{"report", "echoes"},
          {"ok", true},
          {"unit", poem ? "line" : "sentence"},
          {"items", std::move(list)},
          {"wordCount", wordCount},
          {"score", score}};
}

}  // namespace kovani::server::reports
