/*
 * Takes a poem analysis apart the way the form rules read it. writtenLinesOf skips blank lines,
 * numbers the rest from 1 and counts the blank-line gaps between them as stanza breaks.
 * comparableWord and comparableWords bring words to a shared spelling. wordAnswerOf then grades a
 * written word against the word a form asks for, first by exact match, then by inflection, then by
 * shared pronunciation.
 */
#include "poetry/form_lines.h"

#include <algorithm>

#include "poetry/line_words.h"

namespace kovani::server::poetry {

namespace {

// True only when `word` is longer than `base`, begins with it, and the rest is one of the five
// endings: "turn" and "turned" gives "ed", so true; "turn" and "turn" fails the length test.
bool inflects(const std::string& base, const std::string& word) {
  if (word.size() <= base.size() || word.compare(0, base.size(), base) != 0) return false;
  const std::string ending = word.substr(base.size());
  return ending == "s" || ending == "es" || ending == "d" || ending == "ed" || ending == "ing";
}

}  // namespace

// Empty text counts as blank. Any byte outside the accepted whitespace sequences returns false at
// once.
bool isBlankLine(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::string_view next3 = text.substr(i, 3);
    if (c == ' ' || (c >= '\t' && c <= '\r')) {
      i += 1;
    } else if (text.substr(i, 2) == "\xC2\xA0") {
      i += 2;  // U+00A0
    } else if ((next3 >= "\xE2\x80\x80" && next3 <= "\xE2\x80\x8B") || next3 == "\xE2\x80\xAF" ||
               next3 == "\xE2\x81\x9F" || next3 == "\xE3\x80\x80" || next3 == "\xEF\xBB\xBF") {
      i += 3;  // U+2000..U+200B, U+202F, U+205F, U+3000, U+FEFF
    } else {
      return false;
    }
  }
  return true;
}

std::vector<WrittenLine> writtenLinesOf(const PoemAnalysis& analysis) {
  std::vector<WrittenLine> written;
  int stanza = 0;
  bool gap = false;
  for (const LineAnalysis& line : analysis.lines) {
    if (isBlankLine(line.text)) {
      // A gap only counts after a written line, so leading blank lines never start a new stanza,
      // and several blank lines in a row make one break: "a", "", "", "b" puts "a" in stanza 0 and
      // "b" in stanza 1.
      gap = !written.empty();
      continue;
    }
    if (gap) ++stanza;
    gap = false;
    // Holds a pointer into analysis.lines, so the analysis must outlive the returned vector.
    written.push_back({static_cast<int>(written.size()) + 1, &line, stanza});
  }
  return written;
}

std::string comparableWord(std::string_view word) {
  std::string folded = foldedSpelling(word);
  // Dropping apostrophes makes a word compare equal to its spelling without them.
  folded.erase(std::remove(folded.begin(), folded.end(), '\''), folded.end());
  return folded;
}

std::vector<std::string> comparableWords(std::string_view line) {
  std::vector<std::string> words;
  for (const LineWord& word : wordsOfLine(line)) {
    std::string text = comparableWord(word.text);
    // A word that folds to nothing is left out, so word positions count only words that remain.
    if (!text.empty()) words.push_back(std::move(text));
  }
  return words;
}

WordAnswer wordAnswerOf(const std::string& asked, const std::string& given,
                        const WordReader& words) {
  if (asked.empty() || given.empty()) return WordAnswer::Other;
  if (asked == given) return WordAnswer::Same;
  // Checked both ways, so an asked "turns" and a given "turn" are also Near.
  if (inflects(asked, given) || inflects(given, asked)) return WordAnswer::Near;
  // Every pronunciation of one word is tried against every pronunciation of the other; a single
  // match makes a homophone.
  const auto a = words.read(asked), b = words.read(given);
  for (const Pronunciation& x : a->pronunciations)
    for (const Pronunciation& y : b->pronunciations)
      if (x == y) return WordAnswer::Near;
  return WordAnswer::Other;
}

}  // namespace kovani::server::poetry
