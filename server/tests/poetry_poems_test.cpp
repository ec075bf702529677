/*
 * Tests the poem reader on hand-annotated poems and on small crafted inputs. A single shared
 * reader turns text into per-line and per-word analyses. The tests check syllable counts, stress
 * patterns, rhyme and meter summaries, blank-line handling, writer corrections and unknown-word
 * flags. The annotated table is joined into text with textOf before reading, so each test depends
 * on the reader keeping one analysis line per input line.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "poetry/poem_reader.h"

using namespace kovani::server::poetry;

namespace {

// Both readers are function-local statics built on the first call and shared by every test. The
// word reader is declared first, so it is destroyed after the poem reader built from it.
const PoemReader& reader() {
  static const WordReader words;
  static const PoemReader poems(words);
  return poems;
}

// A poem of the evaluation set: its lines with the syllable counts a careful reader accepts
// (an empty set for a blank line), its rhyme scheme and its meter ("none" for either when
// there is none).
struct AnnotatedPoem {
  const char* title;
  // A line passes if the reader's count is any member of its set, so {10, 9} accepts either
  // reading of a word whose syllables a careful reader may slur.
  std::vector<std::pair<std::set<int>, std::string>> lines;
  // Holds one character per line, with a space for each blank line: "AABB CCDD" covers nine lines,
  // matching The Tyger's eight verses and one blank.
  const char* scheme;
  const char* meter;
};

// Lines are joined with '\n' and no trailing break, so "a", "", "b" gives "a\n\nb". The first line
// is found by address rather than by value, so blank lines in the middle still get their
// separators.
std::string textOf(const AnnotatedPoem& poem) {
  std::string text;
  for (const auto& [counts, line] : poem.lines) {
    if (&line != &poem.lines.front().second) text += '\n';
    text += line;
  }
  return text;
}

// Each Sonnet 18 line is paired with its accepted counts; the limerick and The Tyger follow the
// same shape.
const std::vector<AnnotatedPoem>& poems() {
  static const std::vector<AnnotatedPoem> table = {
      {"Sonnet 18",
       {{{10}, "Shall I compare thee to a summer's day?"},
        {{10, 9}, "Thou art more lovely and more temperate:"},
        {{10}, "Rough winds do shake the darling buds of May,"},
        {{10}, "And summer's lease hath all too short a date;"},
        {{10, 11}, "Sometime too hot the eye of heaven shines,"},
        {{10}, "And often is his gold complexion dimm'd;"},
        {{10, 11}, "And every fair from fair sometime declines,"},
        {{10}, "By chance or nature's changing course untrimm'd;"},
        {{10}, "But thy eternal summer shall not fade,"},
        {{10}, "Nor lose possession of that fair thou ow'st;"},
        {{10}, "Nor shall Death brag thou wander'st in his shade,"},
        {{10}, "When in eternal lines to time thou grow'st:"},
        {{10}, "So long as men can breathe or eyes can see,"},
        {{10}, "So long lives this, and this gives life to thee."}},
       "ABABCDCDEFEFGG",
       "iambic pentameter"},
      {"There was an Old Man with a beard",
       {{{8}, "There was an Old Man with a beard,"},
        {{8}, "Who said, \"It is just as I feared!—"},
        {{5}, "Two Owls and a Hen,"},
        {{5}, "Four Larks and a Wren,"},
        {{8}, "Have all built their nests in my beard!\""}},
       "AABBA",
       "anapestic trimeter"},
      {"The Tyger (the first two stanzas)",
       {{{7}, "Tyger Tyger, burning bright,"},
        {{7}, "In the forests of the night;"},
        {{7}, "What immortal hand or eye,"},
        {{8}, "Could frame thy fearful symmetry?"},
        {{}, ""},
        {{7}, "In what distant deeps or skies,"},
        {{6, 7}, "Burnt the fire of thine eyes?"},
        {{7}, "On what wings dare he aspire?"},
        {{7, 8}, "What the hand, dare seize the fire?"}},
       "AABB CCDD",
       "trochaic tetrameter"},
      {"\"Hope\" is the thing with feathers",
       {{{7}, "\"Hope\" is the thing with feathers –"},
        {{6}, "That perches in the soul –"},
        {{8}, "And sings the tune without the words –"},
        {{6}, "And never stops – at all –"},
        {{}, ""},
        {{8}, "And sweetest – in the Gale – is heard –"},
        {{6}, "And sore must be the storm –"},
        {{8}, "That could abash the little Bird"},
        {{6}, "That kept so many warm –"},
        {{}, ""},
        {{8}, "I've heard it in the chillest land –"},
        {{6}, "And on the strangest Sea –"},
        {{8}, "Yet – never – in Extremity,"},
        {{6}, "It asked a crumb – of me."}},
       "xAxA BCBC xDDD",
       "common meter"},
      {"The Bridge of Sighs (the first two stanzas)",
       {{{6}, "One more Unfortunate,"},
        {{4}, "Weary of breath,"},
        {{6}, "Rashly importunate,"},
        {{4}, "Gone to her death!"},
        {{}, ""},
        {{6}, "Take her up tenderly,"},
        {{4}, "Lift her with care;"},
        {{6}, "Fashion'd so slenderly,"},
        {{4}, "Young, and so fair!"}},
       "ABAB CDCD",
       "dactylic dimeter"},
      {"When I Heard the Learn'd Astronomer",
       {{{9}, "When I heard the learn'd astronomer,"},
        {{14}, "When the proofs, the figures, were ranged in columns before me,"},
        {{18, 17}, "When I was shown the charts and diagrams, to add, divide, and measure them,"},
        {{23},
         "When I sitting heard the astronomer where he lectured with much applause in the "
         "lecture-room,"},
        {{13, 14}, "How soon unaccountable I became tired and sick,"},
        {{14}, "Till rising and gliding out I wander'd off by myself,"},
        {{13}, "In the mystical moist night-air, and from time to time,"},
        {{10}, "Look'd up in perfect silence at the stars."}},
       "none",
       "none"},
  };
  return table;
}

}  // namespace

// Asserting the line count first keeps the per-line indexing in range. Blank lines must read zero
// syllables, and every other line must read one of its accepted counts.
TEST(PoetryPoems, HandAnnotatedPoemsReadAsAnnotated) {
  for (const AnnotatedPoem& poem : poems()) {
    const PoemAnalysis analysis = reader().read(textOf(poem));
    ASSERT_EQ(analysis.lines.size(), poem.lines.size()) << poem.title;
    for (size_t i = 0; i < poem.lines.size(); ++i) {
      const auto& [counts, text] = poem.lines[i];
      const LineAnalysis& line = analysis.lines[i];
      EXPECT_EQ(line.index, i);
      EXPECT_EQ(line.text, text);
      if (counts.empty()) {
        EXPECT_EQ(line.syllables, 0) << poem.title << " line " << i;
        continue;
      }
      EXPECT_TRUE(counts.count(line.syllables))
          << poem.title << ": " << text << " read as " << line.syllables;
    }
    // Mapping an absent optional to "none" lets the free-verse Whitman entry expect no rhyme
    // scheme and no meter summary.
    EXPECT_EQ(analysis.rhymeScheme.value_or("none"), poem.scheme) << poem.title;
    EXPECT_EQ(analysis.meterSummary.value_or("none"), poem.meter) << poem.title;
  }
}

// Every line of Sonnet 18 must have a per-word stress of one digit from 0, 1 or 2 per syllable.
// Each line's total and pattern must be exactly the sum and concatenation of its words.
TEST(PoetryPoems, LinesAddUpTheirWords) {
  const PoemAnalysis analysis = reader().read(textOf(poems().front()));
  for (const LineAnalysis& line : analysis.lines) {
    int syllables = 0;
    std::string pattern;
    for (const WordAnalysis& word : line.words) {
      EXPECT_EQ(static_cast<size_t>(word.syllables), word.stress.size()) << word.word;
      EXPECT_EQ(word.stress.find_first_not_of("012"), std::string::npos) << word.word;
      syllables += word.syllables;
      pattern += word.stress;
    }
    EXPECT_EQ(line.syllables, syllables) << line.text;
    EXPECT_EQ(line.pattern, pattern) << line.text;
    EXPECT_EQ(line.meterHint, "iambic pentameter") << line.text;
    ASSERT_TRUE(line.endWord);
    // The end word is expected to equal the text of the line's last word, which ties rhyme
    // detection to the tokenised words.
    EXPECT_EQ(line.endWord, line.words.back().word);
  }
  // "Shall I compare thee to a summer's day": the one-syllable words take their beats.
  EXPECT_EQ(analysis.lines[0].pattern, "0101010101");
  // Counting Shall, I, compare, thee, to, a, the possessive is the seventh token, so its
  // apostrophe stays inside the word instead of splitting it.
  EXPECT_EQ(analysis.lines[0].words[6].word, "summer's");
}

TEST(PoetryPoems, BlankLinesAreKeptAndSeparateStanzas) {
  const PoemAnalysis analysis = reader().read("\r\nday and night\r\n\r\nthe break of day\rend");
  ASSERT_EQ(analysis.lines.size(), 5u);
  for (size_t blank : {0u, 2u}) {
    const LineAnalysis& line = analysis.lines[blank];
    EXPECT_EQ(line.index, blank);
    EXPECT_EQ(line.text, "");
    EXPECT_TRUE(line.words.empty());
    EXPECT_EQ(line.syllables, 0);
    EXPECT_FALSE(line.meterHint);
    EXPECT_FALSE(line.rhymeLetter);
    EXPECT_FALSE(line.endWord);
  }
  EXPECT_EQ(analysis.lines[1].text, "day and night");
  EXPECT_EQ(analysis.lines[3].text, "the break of day");
  EXPECT_EQ(analysis.lines[4].text, "end");
  EXPECT_EQ(analysis.lines[4].endWord, "end");
}

TEST(PoetryPoems, AnEmptyPoemHasOneEmptyLineAndNoSummary) {
  // Empty input still yields one empty line rather than none, and both summaries stay absent.
  const PoemAnalysis analysis = reader().read("");
  ASSERT_EQ(analysis.lines.size(), 1u);
  EXPECT_TRUE(analysis.lines[0].words.empty());
  EXPECT_FALSE(analysis.meterSummary);
  EXPECT_FALSE(analysis.rhymeScheme);
}

// "heaven,", "Heaven" and "heaven" all reduce to the key of "HEAVEN", so all three occurrences
// must take the correction, which seen checks.
TEST(PoetryPoems, TheWritersCorrectionsApplyToTheWordEverywhere) {
  const std::string poem =
      "And yet, by heaven, I think my love as rare\nThe Heaven in the cloud, the heaven above";
  const PoemAnalysis plain = reader().read(poem);
  SyllableCorrections corrections;
  // The correction gives a count with no stress, so the reader must supply a stress itself. The
  // test expects the stress to fall on the first syllable.
  corrections[correctionKey("HEAVEN")] = {3, std::nullopt};
  const PoemAnalysis corrected = reader().read(poem, corrections);
  ASSERT_EQ(corrected.lines.size(), 2u);
  int seen = 0;
  for (size_t i = 0; i < 2; ++i) {
    int added = 0;
    for (const WordAnalysis& word : corrected.lines[i].words) {
      const bool heaven = correctionKey(word.word) == "heaven";
      EXPECT_EQ(word.overridden, heaven) << word.word;
      if (!heaven) continue;
      ++seen;
      EXPECT_EQ(word.syllables, 3);
      EXPECT_EQ(word.stress, "100");  // the first syllable keeps the stress
    }
    for (const WordAnalysis& word : plain.lines[i].words) {
      EXPECT_FALSE(word.overridden);
      // The expected rise is measured against the plain reading: if the plain reading gave heaven
      // two syllables, each occurrence adds one.
      if (correctionKey(word.word) == "heaven") added += 3 - word.syllables;
    }
    EXPECT_EQ(corrected.lines[i].syllables, plain.lines[i].syllables + added);
  }
  EXPECT_EQ(seen, 3);
}

TEST(PoetryPoems, ACorrectionMayGiveItsStress) {
  SyllableCorrections corrections;
  corrections[correctionKey("fire")] = {2, std::string("11")};
  // The literal is split because "\x99er" would parse 'e' as part of the hex escape. Ending the
  // literal there closes the escape after \x99.
  corrections[correctionKey(
      "o\xE2\x80\x99"
      "er")] = {2, std::string("1")};  // wrong length
  const PoemAnalysis analysis = reader().read(
      "What the hand dare seize the fire o\xE2\x80\x99"
      "er",
      corrections);
  const auto& words = analysis.lines[0].words;
  // The eight words are What, the, hand, dare, seize, the, fire and o’er, so index 6 is fire and
  // index 7 is o’er.
  ASSERT_EQ(words.size(), 8u);
  EXPECT_EQ(words[6].stress, "11");
  EXPECT_EQ(words[7].syllables, 2);
  EXPECT_EQ(words[7].stress, "10");
  EXPECT_TRUE(words[7].overridden);
}

TEST(PoetryPoems, UnknownWordsAreMarked) {
  const PoemAnalysis analysis =
      reader().read("'Twas brillig, and the slithy toves\nDid gyre and gimble in the wabe:");
  std::set<std::string> unknown;
  for (const LineAnalysis& line : analysis.lines)
    for (const WordAnalysis& word : line.words)
      if (word.unknown) unknown.insert(word.word);
  EXPECT_TRUE(unknown.count("brillig"));
  EXPECT_TRUE(unknown.count("slithy"));
  EXPECT_FALSE(unknown.count("'Twas"));
  EXPECT_FALSE(unknown.count("and"));
  // Unknown words still add syllables: 'Twas 1, brillig 2, and 1, the 1, slithy 2 and toves 1 make
  // 8.
  EXPECT_EQ(analysis.lines[0].syllables, 8);
}
