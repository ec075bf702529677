/*
 * Finds speech verbs standing beside quotations and builds the dialogue-tags JSON report.
 * dialogueTagsReport walks the piece line by line and collects each line's quotation marks with
 * one cursor that only moves forward through piece.quoteMarks. Lines without marks are skipped.
 * Each unquoted word that is in the verb table and passes besideQuotation counts as a tag;
 * adverbAfter then looks for a following "-ly" adverb, and contextOf builds a trimmed snippet for
 * the first kMaxTagInstances tags. The counts cover every tag, and the density divides them by the
 * piece's total word count.
 */
#include "reports/dialogue_tags.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "poetry/line_words.h"

namespace kovani::server::reports {

namespace {

// The table is built once, on the first call, by the lambda. Its string_view keys point at string
// literals, so they stay valid for the whole program.
const std::unordered_map<std::string_view, TagType>& speechVerbs() {
  static const std::unordered_map<std::string_view, TagType> verbs = [] {
    std::unordered_map<std::string_view, TagType> table;
    // The neutral forms go in first. emplace never overwrites an existing key, so a verb listed in
    // both groups would keep the neutral type.
    for (std::string_view verb : {"said", "says", "say", "asked", "asks", "ask"})
      table.emplace(verb, TagType::neutral);
    // Past and present forms (present ones only where the word is rarely a noun).
    for (std::string_view verb :
         {"whispered", "whispers",    "exclaimed",  "exclaims",  "hissed",    "hisses",
          "retorted",  "retorts",     "shouted",    "shouts",    "yelled",    "yells",
          "cried",     "cries",       "muttered",   "mutters",   "murmured",  "murmurs",
          "replied",   "replies",     "answered",   "answers",   "snapped",   "snaps",
          "growled",   "growls",      "barked",     "barks",     "sighed",    "sighs",
          "laughed",   "laughs",      "chuckled",   "chuckles",  "giggled",   "giggles",
          "snorted",   "snorts",      "gasped",     "gasps",     "breathed",  "breathes",
          "stammered", "stammers",    "stuttered",  "stutters",  "demanded",  "demands",
          "insisted",  "insists",     "declared",   "declares",  "announced", "announces",
          "admitted",  "admits",      "added",      "adds",      "continued", "continues",
          "explained", "explains",    "protested",  "protests",  "pleaded",   "pleads",
          "begged",    "begs",        "called",     "calls",     "screamed",  "screams",
          "shrieked",  "shrieks",     "bellowed",   "bellows",   "roared",    "roars",
          "grunted",   "grunts",      "mumbled",    "mumbles",   "moaned",    "moans",
          "groaned",   "groans",      "whined",     "whines",    "sneered",   "sneers",
          "scoffed",   "scoffs",      "teased",     "teases",    "joked",     "jokes",
          "quipped",   "quips",       "observed",   "observes",  "remarked",  "remarks",
          "noted",     "stated",      "offered",    "suggested", "suggests",  "agreed",
          "agrees",    "interrupted", "interrupts", "countered", "counters",  "conceded",
          "concedes",  "confessed",   "confesses",  "promised",  "promises",  "warned",
          "warns",     "ordered",     "commanded",  "commands",  "urged",     "urges",
          "wondered",  "wonders",     "mused",      "muses",     "inquired",  "inquires",
          "enquired",  "enquires",    "queried",    "queries",   "responded", "responds",
          "repeated",  "repeats",     "echoed",     "purred",    "purrs",     "cooed",
          "coos",      "crooned",     "croons",     "drawled",   "drawls",    "snarled",
          "snarls",    "spat",        "spits",      "blurted",   "blurts",    "gushed",
          "gushes",    "huffed",      "huffs",      "chirped",   "chirps",    "croaked",
          "croaks",    "rasped",      "rasps",      "wheezed",   "wheezes",   "sobbed",
          "sobs",      "wailed",      "wails",      "whimpered", "whimpers",  "squeaked",
          "squeaks",   "boomed",      "booms",      "thundered", "thunders",  "hollered",
          "hollers",   "intoned",     "intones",    "ventured",  "ventures",  "corrected",
          "corrects",  "reasoned",    "reminded",   "reminds",   "assured",   "assures",
          "told",      "tells",       "swore",      "swears",    "smiled",    "smiles",
          "grinned",   "grins",       "sang",       "sings"})
      table.emplace(verb, TagType::alternative);
    return table;
  }();
  return verbs;
}

// Words ending in "-ly" that are no adverbs.
const std::unordered_set<std::string_view>& lyNonAdverbs() {
  static const std::unordered_set<std::string_view> words = {
      "only",  "family", "reply", "ally",     "belly",   "jelly",    "holy",      "lily",
      "bully", "supply", "apply", "rely",     "fly",     "july",     "italy",     "folly",
      "rally", "tally",  "gully", "assembly", "anomaly", "monopoly", "melancholy"};
  return words;
}

// Only '.', '!', '?' and the UTF-8 ellipsis count as end punctuation. A comma does not, which is
// why the gap in "Go," she said does not block the tag.
bool hasTerminator(std::string_view text) {
  return text.find_first_of(".!?") != std::string_view::npos ||
         text.find("\u2026") != std::string_view::npos;
}

// After lower-casing, apostrophes are stripped from both edges, so a word written as 'said' still
// matches the table key "said".
std::string lowered(std::string_view word) {
  std::string low = poetry::lowerCased(word);
  while (!low.empty() && low.front() == '\'') low.erase(low.begin());
  while (!low.empty() && low.back() == '\'') low.pop_back();
  return low;
}

// The words and quotation marks of one line.
struct LineView {
  // LineView holds a reference to the line and a pointer into piece.words rather than copies, so
  // it must not outlive the PieceText it was built from.
  const std::string& text;
  const TextWord* words;
  size_t wordCount;
  std::vector<QuoteMark> marks;

  // Counts the words whose start offset lies in [begin, end). A word that starts before the range
  // is not counted, even if it reaches into it.
  size_t wordsBetween(size_t begin, size_t end) const {
    return static_cast<size_t>(std::count_if(words, words + wordCount, [&](const TextWord& w) {
      return w.begin >= begin && w.begin < end;
    }));
  }
  // Reports whether any mark of the requested direction starts in [begin, end).
  bool markBetween(size_t begin, size_t end, bool opens) const {
    return std::any_of(marks.begin(), marks.end(), [&](const QuoteMark& m) {
      return m.opens == opens && m.begin >= begin && m.begin < end;
    });
  }
};

// True when the word stands right after a quotation or right before one.
bool besideQuotation(const LineView& line, const TextWord& word) {
  // The loop keeps overwriting `closing` and sets `opening` only once. With the marks in text
  // order, these are the nearest closing mark before the word and the nearest opening mark after
  // it.
  const QuoteMark* closing = nullptr;
  const QuoteMark* opening = nullptr;
  for (const QuoteMark& mark : line.marks) {
    if (!mark.opens && mark.end <= word.begin) closing = &mark;
    if (mark.opens && mark.begin >= word.end && !opening) opening = &mark;
  }
  if (closing) {
    const std::string_view between =
        std::string_view(line.text).substr(closing->end, word.begin - closing->end);
    // An opening mark inside the gap means a new quotation has started, so the word belongs before
    // that quotation instead. Example: in "Go," the old man said, the gap holds 3 words, and 3 ≤
    // kWordsAfterQuote, so "said" is a tag.
    if (!hasTerminator(between) && !line.markBetween(closing->end, word.begin, true) &&
        line.wordsBetween(closing->end, word.begin) <= kWordsAfterQuote)
      return true;
  }
  if (opening) {
    const std::string_view between =
        std::string_view(line.text).substr(word.end, opening->begin - word.end);
    // This mirrors the after-quote test with the tighter kWordsBeforeQuote limit. Example: in he
    // called softly, "Wait", the single word "softly" lies between "called" and the opening mark.
    if (!hasTerminator(between) && !line.markBetween(word.end, opening->begin, false) &&
        line.wordsBetween(word.end, opening->begin) <= kWordsBeforeQuote)
      return true;
  }
  return false;
}

// The "-ly" adverb right after the tag at `k`, if there is one.
std::optional<std::string> adverbAfter(const LineView& line, size_t k) {
  // The last word on the line has no following word, so it can carry no adverb.
  if (k + 1 >= line.wordCount) return std::nullopt;
  const TextWord& tag = line.words[k];
  const TextWord& next = line.words[k + 1];
  const std::string_view gap = std::string_view(line.text).substr(tag.end, next.begin - tag.end);
  // Only spaces, tabs and commas may separate the tag from its adverb. A quoted next word is
  // speech, not an adverb.
  if (next.quoted || gap.find_first_not_of(" \t,") != std::string_view::npos) return std::nullopt;
  if (!startsLowerCase(next.text)) return std::nullopt;
  std::string adverb = lowered(next.text);
  // At least 4 characters are required. For example, "softly" (6) passes, while "holy" ends in
  // "ly" but is rejected by lyNonAdverbs.
  if (adverb.size() < 4 || adverb.substr(adverb.size() - 2) != "ly" || lyNonAdverbs().count(adverb))
    return std::nullopt;
  return adverb;
}

// The tag at `k` with up to three words either side, within kMaxContextCharacters.
std::string contextOf(const LineView& line, size_t k, bool withAdverb) {
  // The window runs from up to three words before the tag to three after, clamped at the line's
  // edges; for example, a tag at k = 1 gets first = 0.
  size_t first = k >= 3 ? k - 3 : 0;
  size_t last = std::min(line.wordCount - 1, k + 3);
  // `keep` is the rightmost word that trimming must never drop: the adverb when there is one,
  // otherwise the tag itself.
  const size_t keep = withAdverb ? k + 1 : k;  // never drop the adverb
  // The lambda rebuilds the text from the first kept word to the last one. Each run of spaces or
  // tabs becomes one space, and because the span starts on a word, no leading space is ever
  // produced.
  const auto span = [&] {
    const std::string_view raw = std::string_view(line.text).substr(
        line.words[first].begin, line.words[last].end - line.words[first].begin);
    std::string text;
    bool space = false;
    for (char c : raw) {
      if (c == ' ' || c == '\t') {
        space = true;
        continue;
      }
      if (space && !text.empty()) text += ' ';
      space = false;
      text += c;
    }
    return text;
  };
  std::string text = span();
  // While the text is too long, one word is dropped at a time from the wider side, the right side
  // winning ties. Example: with k = 3, first = 0 and last = 6, the first step makes last = 5 (3 ≥
  // 3), and the next makes first = 1 (2 < 3). The loop stops once only the tag and any adverb
  // remain.
  while (codePointCount(text) > kMaxContextCharacters && (first < k || last > keep)) {
    if (last > keep && (last - k >= k - first || first == k))
      --last;
    else
      ++first;
    text = span();
  }
  // This case is reached only when the tag and its adverb alone exceed kMaxContextCharacters.
  if (codePointCount(text) > kMaxContextCharacters) {
    // One very long word: cut at a character boundary.
    size_t at = 0;
    size_t characters = 0;
    while (at < text.size() && characters < kMaxContextCharacters) {
      ++at;
      while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
      ++characters;
    }
    text.resize(at);
  }
  return text;
}

}  // namespace

// The lookup is exact, so the caller must pass a word that is already lower-cased and has its edge
// apostrophes removed, as lowered() produces.
std::optional<TagType> speechTagType(std::string_view lowered) {
  const auto& verbs = speechVerbs();
  const auto found = verbs.find(lowered);
  if (found == verbs.end()) return std::nullopt;
  return found->second;
}

nlohmann::json dialogueTagsReport(const PieceText& piece) {
  size_t said = 0;
  size_t alternative = 0;
  size_t adverbs = 0;
  nlohmann::json instances = nlohmann::json::array();
  // The cursor is shared by all lines. It finds each line's marks only because lines are visited
  // in ascending order and quoteMarks are ordered by line.
  size_t mark = 0;
  for (const WordRange& range : piece.lineWords) {
    const size_t lineIndex = piece.words[range.first].line;
    LineView line{piece.lines[lineIndex], &piece.words[range.first], range.size(), {}};
    while (mark < piece.quoteMarks.size() && piece.quoteMarks[mark].line < lineIndex) ++mark;
    while (mark < piece.quoteMarks.size() && piece.quoteMarks[mark].line == lineIndex)
      line.marks.push_back(piece.quoteMarks[mark++]);
    // Without any quotation mark on the line, no word can stand beside a quotation.
    if (line.marks.empty()) continue;

    for (size_t k = 0; k < line.wordCount; ++k) {
      const TextWord& word = line.words[k];
      // Words inside a quotation are the speech itself, never its tag.
      if (word.quoted) continue;
      const std::string term = lowered(word.text);
      const std::optional<TagType> type = speechTagType(term);
      if (!type || !besideQuotation(line, word)) continue;
      const std::optional<std::string> adverb = adverbAfter(line, k);
      (*type == TagType::neutral ? said : alternative) += 1;
      adverbs += adverb ? 1 : 0;
      // The loop uses continue rather than break so that the counts keep growing past
      // kMaxTagInstances.
      if (instances.size() >= kMaxTagInstances) continue;
      instances.push_back({{"line", lineIndex},
                           {"term", term},
                           {"type", *type == TagType::neutral ? "neutral" : "alternative"},
                           {"adverb", adverb ? nlohmann::json(*adverb) : nullptr},
                           {"context", contextOf(line, k, adverb.has_value())}});
    }
  }
  const size_t wordCount = piece.words.size();
  // Example: 12 tags in 3000 words give 1000 × 12 / 3000 = 4.00. An empty piece yields 0 instead
  // of dividing by zero.
  const double density =
      wordCount == 0 ? 0.0
                     : twoPlaces(1000.0 * static_cast<double>(said + alternative) / wordCount);
  return {{"report", "dialogue-tags"},
          {"ok", true},
          {"saidCount", said},
          {"alternativeCount", alternative},
          {"adverbAfterTagCount", adverbs},
          {"densityPer1000Words", density},
          {"instances", std::move(instances)}};
}

}  // namespace kovani::server::reports
