/*
 * Checks the word layer that scansion and rhyme rest on. wordsOfLine splits a line into words with
 * byte offsets, and foldedSpelling and lowerCased normalize spellings. WordReader turns a word
 * into readings with syllable counts, stress, elision marks and a role; numberWords,
 * estimatedStress and spelledRhyme cover numerals and words it does not know. elidedForms and
 * elideAt shorten phoneme strings. One WordReader is shared by all tests through reader(), and
 * read hands back shared pointers, so a word read twice gives the same object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "poetry/elisions.h"
#include "poetry/line_words.h"
#include "poetry/spelling_estimate.h"
#include "poetry/word_reader.h"

using namespace kovani::server::poetry;

namespace {

// Only the text is kept; offsets are checked in their own test.
std::vector<std::string> wordTexts(const std::string& line) {
  std::vector<std::string> texts;
  for (const LineWord& word : wordsOfLine(line)) texts.push_back(word.text);
  return texts;
}

// One count per reading, in the reader's order, so the usual reading comes first.
std::vector<int> syllableCounts(const WordReading& reading) {
  std::vector<int> counts;
  for (const Reading& r : reading.readings) counts.push_back(r.syllables());
  return counts;
}

// A function-local static is built once, on first call, and lives to the end of the run, so every
// test reads through the same reader and its cache.
const WordReader& reader() {
  static const WordReader words;
  return words;
}

}  // namespace

TEST(PoetryWords, LinesSplitIntoWordsKeepingTheirApostrophesAndHyphens) {
  // Literals are split before letters such as "er", "d" or "CLAIR" because a hex escape takes
  // every hex digit after it, so an e or d written next to the escape would become part of it.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"Shall I compare thee to a summer's day?",
       {"Shall", "I", "compare", "thee", "to", "a", "summer's", "day"}},
      {"'Tis ev'ry heart-break o'er—and o\xE2\x80\x99"
       "er",
       {"'Tis", "ev'ry", "heart-break", "o'er", "and",
        "o\xE2\x80\x99"
        "er"}},
      {"Th' expense of spirit", {"Th'", "expense", "of", "spirit"}},
      {"the poets' singin' loud", {"the", "poets'", "singin'", "loud"}},
      {"'Hello,' she said", {"'Hello", "she", "said"}},
      {"well--known - and -ever- 1999", {"well", "known", "and", "ever", "1999"}},
      {"Zo\xC3\xAB and C\xC3\xA6sar", {"Zo\xC3\xAB", "and", "C\xC3\xA6sar"}},
      {"  \"Hope\" is \xE2\x80\x94 \xE2\x80\x98the thing\xE2\x80\x99  ",
       {"Hope", "is", "\xE2\x80\x98the", "thing"}},
      {"", {}},
      {"... !!! \xE2\x80\x94", {}},
  };
  // Shown rules: apostrophes and hyphens inside a word stay, a leading or trailing apostrophe
  // stays with its word, double or lone hyphens split words, straight double quotes and other
  // punctuation are dropped, digits make a word, and a line with no letters or digits gives no
  // words.
  for (const auto& [line, expected] : cases) EXPECT_EQ(wordTexts(line), expected) << line;
}

TEST(PoetryWords, WordsCarryTheirByteOffsets) {
  const std::string line =
      "O\xE2\x80\x99"
      "er the Zo\xC3\xAB";
  // Offsets count bytes, not characters: "O" is byte 0, the apostrophe takes bytes 1 to 3, "er"
  // takes 4 and 5, the space is byte 6, "the" takes 7 to 9 and the space is byte 10, so the last
  // word begins at 11.
  const std::vector<LineWord> words = wordsOfLine(line);
  ASSERT_EQ(words.size(), 3u);
  for (const LineWord& word : words)
    EXPECT_EQ(line.substr(word.begin, word.end - word.begin), word.text);
  EXPECT_EQ(words[2].begin, 11u);  // the curly apostrophe takes three bytes
}

TEST(PoetryWords, SpellingsFoldToPlainLowerCase) {
  const std::pair<std::string, std::string> cases[] = {
      {"Zo\xC3\xAB", "zoe"},
      {"O\xE2\x80\x99"
       "er",
       "o'er"},
      {"C\xC3\xA6sar", "caesar"},
      {"bless\xC3\xA8"
       "d",
       "blessed"},
      {"Heart-Break", "heart-break"},
      {"na\xC3\xAFve,", "naive"},
  };
  // Folding lowercases the word, maps the accented spellings to plain ASCII letters, straightens
  // the apostrophe and drops trailing punctuation such as the comma after the last case.
  for (const auto& [word, folded] : cases) EXPECT_EQ(foldedSpelling(word), folded) << word;
  // Only the accented spelling marks a sounded ending, which is why the accented forms below read
  // one syllable longer than a plain "-ed" word.
  EXPECT_TRUE(
      marksSoundedEnding("bless\xC3\xA8"
                         "d"));
  EXPECT_FALSE(marksSoundedEnding("blessed"));
}

// Unlike foldedSpelling, lowerCased only changes case and keeps non-ASCII letters as letters,
// though it still straightens the apostrophe.
TEST(PoetryWords, LowerCasingKeepsLettersAndStraightensApostrophes) {
  EXPECT_EQ(lowerCased("\xC3\x89"
                       "CLAIR"),
            "\xC3\xA9"
            "clair");  // ÉCLAIR
  EXPECT_EQ(lowerCased("O\xE2\x80\x99"
                       "ER"),
            "o'er");
  EXPECT_EQ(lowerCased("\xC5\x81"
                       "\xC3\x93"
                       "D\xC5\xB9"),
            "\xC5\x82"
            "\xC3\xB3"
            "d\xC5\xBA");  // ŁÓDŹ
  // A byte that does not start a valid UTF-8 sequence passes through untouched while the letters
  // around it are still lowercased.
  EXPECT_EQ(lowerCased("a\xFF"
                       "B"),
            "a\xFF"
            "b");  // a stray byte is kept as it was
}

// The counts verse gives the words that trip syllable counters: the usual reading first,
// then the forms a line may take instead.
TEST(PoetryWords, HardWordsReadWithTheirAcceptedCounts) {
  // counts holds each reading's syllables in order; unknown marks words read from their spelling
  // rather than known pronunciations. "th'" reads as zero syllables, and "1999" as five, counted
  // from its number words "nineteen ninety-nine".
  const struct {
    const char* word;
    std::vector<int> counts;
    bool unknown;
  } cases[] = {
      {"flower", {2, 1}, false},
      {"every", {3, 2}, false},
      {"heaven", {2, 1}, false},
      {"fire", {2, 1}, false},
      {"Hour", {2, 1}, false},
      {"o'er", {1}, false},
      {"e'er", {1}, false},
      {"ne'er", {1}, false},
      {"heav'n", {1}, false},
      {"'tis", {1}, false},
      {"ev'ry", {2}, false},
      {"lov'd", {1}, false},
      {"wretch'd", {1}, false},
      {"call'd", {1}, false},
      {"charter'd", {2}, false},
      {"travell'd", {2}, false},
      {"belov'd", {2}, false},
      {"charact'ry", {3}, false},
      {"glitt'ring", {2}, false},
      {"wand'ring", {2}, false},
      {"th'", {0}, false},
      {"th'expense", {2}, false},
      {"bless\xC3\xA8"
       "d",
       {2},
       false},
      {"belov\xC3\xA8"
       "d",
       {3},
       false},
      {"know'st", {1}, false},
      {"see'st", {1}, false},
      {"goeth", {2}, false},
      {"lovest", {2}, false},
      {"moonbeams", {2}, false},
      {"o'erhead", {2}, false},
      {"gently", {2}, false},
      {"happily", {3, 2}, false},
      {"quaintness", {2}, false},
      {"noiseless", {2}, false},
      {"whereon", {2}, false},
      {"splendour", {2}, false},
      {"lion's", {2}, false},
      {"poets'", {2}, false},
      {"singin'", {2}, false},
      {"heart-break", {2}, false},
      {"1999", {5}, false},
      {"brillig", {2}, true},
      {"slithy", {2}, true},
      {"Sion", {2}, true},
  };
  // read gives a pointer that is dereferenced here, so a word it cannot read must still yield an
  // object, as the no-letter test shows.
  for (const auto& c : cases) {
    const auto reading = reader().read(c.word);
    EXPECT_EQ(syllableCounts(*reading), c.counts) << c.word;
    EXPECT_EQ(reading->unknown, c.unknown) << c.word;
  }
}

// The stress string has one digit per syllable: 1 for primary stress, 2 for secondary and 0 for
// none. A lone syllable reads as 1 whatever its role.
TEST(PoetryWords, StressFollowsTheWordsMakeUp) {
  const std::pair<const char*, const char*> cases[] = {
      {"heaven", "10"},  {"beloved", "01"},     {"moonbeams", "12"},   {"o'erhead", "21"},
      {"whereon", "21"}, {"heart-break", "12"}, {"unhallowed", "010"}, {"the", "1"},
      {"rose", "1"},  // one syllable: its beat comes from the line
  };
  for (const auto& [word, stress] : cases)
    EXPECT_EQ(reader().read(word)->readings.front().stress, stress) << word;
}

// The elided flag marks readings the reader made by shortening; fire's one-syllable form comes
// from the dictionary, so it is not flagged.
TEST(PoetryWords, ShortenedFormsAreMarkedAsSuch) {
  const auto heaven = reader().read("heaven");
  ASSERT_EQ(heaven->readings.size(), 2u);
  EXPECT_FALSE(heaven->readings[0].elided);
  EXPECT_TRUE(heaven->readings[1].elided);
  // fire's one-syllable form is the dictionary's own, not a shortening.
  const auto fire = reader().read("fire");
  ASSERT_EQ(fire->readings.size(), 2u);
  EXPECT_FALSE(fire->readings[1].elided);
}

// The role is read case-blind ("The" is Function) and a hyphenated compound counts as a content
// word.
TEST(PoetryWords, RolesLeanOneSyllableWords) {
  EXPECT_EQ(reader().read("The")->role, WordRole::Function);
  EXPECT_EQ(reader().read("thou")->role, WordRole::Neutral);
  EXPECT_EQ(reader().read("rose")->role, WordRole::Content);
  EXPECT_EQ(reader().read("heart-break")->role, WordRole::Content);
}

// Words with no letters give an empty list of readings, not a null pointer.
TEST(PoetryWords, WordsWithoutLettersHaveNoReading) {
  for (const char* word : {"", "'", "-", "\xE2\x80\x99"})
    EXPECT_TRUE(reader().read(word)->readings.empty()) << word;
}

// A second read of a word returns the same cached object, not an equal copy.
TEST(PoetryWords, ReadingsAreSharedOnceRead) {
  EXPECT_EQ(reader().read("nightingale").get(), reader().read("nightingale").get());
}

TEST(PoetryWords, NumeralsReadAsNumberWords) {
  const std::pair<const char*, const char*> cases[] = {
      {"7", "seven"},
      {"42", "forty-two"},
      {"1999", "nineteen ninety-nine"},
      {"1800", "eighteen hundred"},
      {"1905", "nineteen oh five"},
      {"2024", "two thousand and twenty-four"},
      {"305", "three hundred and five"},
      {"12345", ""},
      {"1x", ""},
      {"", ""},
  };
  // Cases shown cover one to four digits: years from 1100 to 1999 read as two pairs ("nineteen oh
  // five", "eighteen hundred"), while 2024 and 305 read with "thousand" or "hundred and". Five
  // digits, a non-digit or an empty string give "".
  for (const auto& [digits, words] : cases) EXPECT_EQ(numberWords(digits), words) << digits;
}

TEST(PoetryWords, SpellingGuessesSyllablesAndStress) {
  const std::pair<const char*, const char*> cases[] = {
      {"brillig", "10"},   {"slithy", "10"},    {"gyre", "1"},  {"toves", "1"},
      {"frumious", "100"}, {"musician", "010"}, {"sion", "10"}, {"siloa", "100"},
      {"betide", "01"},    {"wabe", "1"},       {"boa", "10"},  {"schism", "10"},
  };
  // estimatedStress uses the reader's digits: "musician" gives 010, three syllables with the
  // stress on the middle.
  for (const auto& [word, stress] : cases) EXPECT_EQ(estimatedStress(word), stress) << word;
  // Unknown words rhyme by their spelling from the stressed vowel on.
  EXPECT_EQ(spelledRhyme("kirtle"), spelledRhyme("myrtle"));
  // spelledRhyme takes the spelling from the stressed vowel on, so brillig and frillig match while
  // changing that vowel in brillog breaks the match.
  EXPECT_EQ(spelledRhyme("brillig"), spelledRhyme("frillig"));
  EXPECT_NE(spelledRhyme("brillig"), spelledRhyme("brillog"));
}

// Pronunciations are phonemes split by spaces, with a stress digit on each vowel; elidedForms
// lists the shortened forms verse allows, and a word with no shortenable syllable gives an empty
// list.
TEST(PoetryElisions, ShortFormsVerseAllows) {
  const struct {
    const char* full;
    const char* shortened;
  } cases[] = {
      {"F L AW1 ER0", "F L AW1 R"},                  // flow'r
      {"EH1 V ER0 IY0", "EH1 V R IY0"},              // ev'ry
      {"HH EH1 V AH0 N", "HH EH1 V N"},              // heav'n
      {"G L AO1 R IY0 AH0 S", "G L AO1 R Y AH0 S"},  // glor-yous
      {"F AE1 M AH0 L IY0", "F AE1 M L IY0"},        // fam'ly
      {"T R AY1 AH0 L", "T R AY1 L"},                // trial
  };
  for (const auto& c : cases) {
    std::vector<std::string> forms;
    for (const Pronunciation& p : elidedForms(parsePronunciation(c.full)))
      forms.push_back(pronunciationText(p));
    EXPECT_NE(std::find(forms.begin(), forms.end(), c.shortened), forms.end()) << c.full;
  }
  for (const char* plain : {"K AE1 T", "R OW1 Z", "B IH0 L AH1 V D"})
    EXPECT_TRUE(elidedForms(parsePronunciation(plain)).empty()) << plain;
}

// elideAt takes a zero-based syllable index and drops that syllable's vowel only when it is
// unstressed. A stressed vowel or an index past the last syllable leaves the pronunciation
// unchanged: charter'd has syllables 0 and 1, so index 2 changes nothing.
TEST(PoetryElisions, AnApostropheTakesTheVowelOfItsSyllable) {
  const struct {
    const char* full;
    int syllable;
    const char* elided;
  } cases[] = {
      {"HH EH1 V AH0 N", 1, "HH EH1 V N"},          // heav'n
      {"EH1 V ER0 IY0", 1, "EH1 V R IY0"},          // ev'ry
      {"R EH1 CH IH0 D", 1, "R EH1 CH D"},          // wretch'd
      {"L AH1 V D", 1, "L AH1 V D"},                // lov'd: nothing to take
      {"CH AA1 R T ER0 D", 2, "CH AA1 R T ER0 D"},  // charter'd keeps both syllables
      {"HH EH1 V AH0 N", 0, "HH EH1 V AH0 N"},      // a stressed vowel stays
  };
  for (const auto& c : cases)
    EXPECT_EQ(pronunciationText(elideAt(parsePronunciation(c.full), c.syllable)), c.elided)
        << c.full << " @" << c.syllable;
}
