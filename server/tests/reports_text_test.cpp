/*
 * Tests the text reading the reports share. readPiece splits a piece into words, sentences, lines
 * and blocks, and marks which words sit inside quotations and where each quotation mark opens and
 * closes, by rules that differ between poems and stories. It also covers smaller helpers: the case
 * of a word's first letter, plural stemming, code point counting and rounding to two places.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/echoes.h"
#include "reports/piece_text.h"

using namespace kovani::server::reports;

namespace {

// Reduces each word range to its word count, so that ranges compare as plain number lists.
std::vector<size_t> sizesOf(const std::vector<WordRange>& ranges) {
  std::vector<size_t> sizes;
  for (const WordRange& range : ranges) sizes.push_back(range.size());
  return sizes;
}

struct SentenceCase {
  const char* text;
  PieceKind kind;
  std::vector<size_t> sentenceWords;
};

TEST(ReportsPieceText, SplitsSentences) {
  // Initials, decimals and the titles Mr., Dr. and St. end no sentence, yet "So did I." does. An
  // ellipsis before a lowercase word runs on ("Wait... what?" gives 2), while one before a capital
  // ends the sentence.
  const std::vector<SentenceCase> cases = {
      {"It rained. We stayed in.", PieceKind::story, {2, 3}},
      {"Mr. Smith met Dr. Jones at St. Paul's.", PieceKind::story, {8}},
      {"\"Stop!\" he cried. \"Now?\" she asked.", PieceKind::story, {3, 3}},
      {"It cost 3.5 dollars. J. R. Tolkien wrote it.", PieceKind::story, {5, 5}},
      {"Wait... what? No!", PieceKind::story, {2, 1}},
      {"So did I. Then we left.", PieceKind::story, {3, 3}},
      {"He paused\u2026 Then he left.", PieceKind::story, {2, 3}},
      {"\u201CHello,\u201D she said. \u201CGoodbye.\u201D", PieceKind::story, {3, 1}},
      // A story's line is a paragraph: a heading without a full stop is a sentence.
      {"Chapter One\nIt was late.", PieceKind::story, {2, 3}},
      // A poem's sentence runs across lines, and ends with its stanza.
      {"The night is long\nand I am here.\nThe day will come\n\nAnd go.",
       PieceKind::poem,
       {8, 4, 2}},
      {"Line one\r\nline two.\rThree", PieceKind::poem, {4, 1}},
  };
  // A bare carriage return also breaks a line: "Line one\r\nline two." is one sentence of 4 words
  // and "Three" another.
  for (const SentenceCase& c : cases) {
    const PieceText piece = readPiece(c.text, c.kind);
    EXPECT_EQ(sizesOf(piece.sentences), c.sentenceWords) << c.text;
  }
}

TEST(ReportsPieceText, GroupsBlocksByKind) {
  const char* text = "a b\nc d\n\n\ne f\n* * *\ng";
  const PieceText poem = readPiece(text, PieceKind::poem);
  EXPECT_EQ(sizesOf(poem.blocks), (std::vector<size_t>{4, 2, 1}));
  EXPECT_EQ(sizesOf(poem.lineWords), (std::vector<size_t>{2, 2, 2, 1}));
  EXPECT_EQ(poem.lines.size(), 7u);
  const PieceText story = readPiece(text, PieceKind::story);
  EXPECT_EQ(sizesOf(story.blocks), (std::vector<size_t>{2, 2, 2, 1}));
  EXPECT_EQ(story.words[6].text, "g");
  EXPECT_EQ(story.words[6].line, 6u);
}

struct QuoteCase {
  const char* text;
  PieceKind kind;
  const char* quoted;  // one digit per word: 1 inside a quotation
};

TEST(ReportsPieceText, MarksWordsInsideQuotations) {
  const std::vector<QuoteCase> cases = {
      {"\"Go,\" she said.", PieceKind::story, "100"},
      {"\u201CGo home,\u201D she said, \u201Cnow.\u201D", PieceKind::story, "11001"},
      {"\u2018I\u2019m here,\u2019 he said.", PieceKind::story, "1100"},
      {"The dogs\u2019 bowls were empty.", PieceKind::story, "00000"},
      {"He said 'tis late.", PieceKind::story, "0000"},
      {"\u00ABOui,\u00BB dit-il.", PieceKind::story, "10"},
      {"\u201DWrong way round,\u201D he said.", PieceKind::story, "11100"},
      // An unclosed quotation ends with its paragraph...
      {"\"Unclosed quote runs on\nNext paragraph", PieceKind::story, "111100"},
      // ...and a poem's runs on across the lines of its stanza.
      {"\"Come with me\nacross the sea,\" she said", PieceKind::poem, "11111100"},
      {"\"Come with me\n\nacross the sea", PieceKind::poem, "111000"},
  };
  for (const QuoteCase& c : cases) {
    const PieceText piece = readPiece(c.text, c.kind);
    std::string quoted;
    for (const TextWord& word : piece.words) quoted += word.quoted ? '1' : '0';
    EXPECT_EQ(quoted, c.quoted) << c.text;
  }
}

TEST(ReportsPieceText, NotesWhereQuotationsOpenAndClose) {
  // begin and end are byte offsets into the UTF-8 text, with end one past the mark: the straight
  // marks sit at bytes 2 and 4, and “ runs from byte 6 to 9.
  const PieceText piece = readPiece("x \"a\" \u201Cb\u201D", PieceKind::story);
  ASSERT_EQ(piece.quoteMarks.size(), 4u);
  EXPECT_TRUE(piece.quoteMarks[0].opens);
  EXPECT_EQ(piece.quoteMarks[0].begin, 2u);
  EXPECT_FALSE(piece.quoteMarks[1].opens);
  EXPECT_EQ(piece.quoteMarks[1].begin, 4u);
  EXPECT_TRUE(piece.quoteMarks[2].opens);
  EXPECT_EQ(piece.quoteMarks[2].end, 9u);  // “ takes three bytes
  EXPECT_FALSE(piece.quoteMarks[3].opens);
}

TEST(ReportsPieceText, TellsTheCaseOfAWordsFirstLetter) {
  // Both flags can be false: a digit or an empty word starts neither way. A leading apostrophe,
  // straight or curly, is skipped, and accented Latin capitals count as capitals.
  const struct {
    const char* word;
    bool lower;
    bool capital;
  } cases[] = {
      {"apple", true, false},     {"Apple", false, true},      {"'tis", true, false},
      {"\u2019Tis", false, true}, {"\u00C9lan", false, true},  {"\u00E9lan", true, false},
      {"3rd", false, false},      {"\u014Ctaki", false, true}, {"\u014Dtaki", true, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(startsLowerCase(c.word), c.lower) << c.word;
    EXPECT_EQ(startsCapital(c.word), c.capital) << c.word;
  }
}

TEST(ReportsPieceText, StemsPluralsOnly) {
  // Only plural endings go. -ies becomes -y; -es drops after x, sh, ch, ss and zz; otherwise a
  // lone s drops (horses, eyes). Words ending in ss or us stay whole, as do this and gas, and verb
  // endings are untouched.
  const std::pair<const char*, const char*> cases[] = {
      {"stars", "star"},    {"skies", "sky"},    {"boxes", "box"},       {"wishes", "wish"},
      {"glasses", "glass"}, {"horses", "horse"}, {"churches", "church"}, {"buzzes", "buzz"},
      {"eyes", "eye"},      {"glass", "glass"},  {"virus", "virus"},     {"this", "this"},
      {"star", "star"},     {"gas", "gas"},      {"walked", "walked"},   {"singing", "singing"},
  };
  for (const auto& [word, stem] : cases) EXPECT_EQ(wordStem(word), stem) << word;
}

TEST(ReportsPieceText, CountsCodePointsAndRoundsFigures) {
  // The string is 1 + 3 + 1 + 4 = 9 bytes of UTF-8 but four code points.
  EXPECT_EQ(codePointCount("a\u201Cb\U0001F600"), 4u);
  EXPECT_DOUBLE_EQ(twoPlaces(2.0 / 3.0), 0.67);
  EXPECT_DOUBLE_EQ(twoPlaces(5.556), 5.56);
  // 0.1 + 0.2 is a little above 0.3 as a double, and rounding returns exactly 0.3.
  EXPECT_DOUBLE_EQ(twoPlaces(0.1 + 0.2), 0.3);
  EXPECT_DOUBLE_EQ(twoPlaces(7), 7);
}

}  // namespace
