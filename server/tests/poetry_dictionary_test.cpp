/*
 * Tests the embedded pronouncing dictionary and the sound helpers. Lookups return every
 * pronunciation of a word in order. Unlisted words and differently cased spellings return none. A
 * full walk with forEach checks that the stored words come in strictly ascending order and look up
 * to the same pronunciations. Pronunciations are phone sequences written as space-separated phone
 * names, with a stress digit on each vowel, and the sound tests round-trip that text and count
 * syllables by its vowels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "poetry/pronouncing_dictionary.h"
#include "poetry/sounds.h"

using namespace kovani::server::poetry;

namespace {

// Turns each pronunciation back into its phone text, so expectations and failures read as plain
// strings.
std::vector<std::string> texts(const std::vector<Pronunciation>& pronunciations) {
  std::vector<std::string> result;
  for (const Pronunciation& p : pronunciations) result.push_back(pronunciationText(p));
  return result;
}

}  // namespace

TEST(PoetryDictionary, EmbeddedTableIsReadInTheGeneratorsPhoneOrder) {
  const PronouncingDictionary& dictionary = PronouncingDictionary::embedded();
  // phoneOrderMatches reports whether the table's phone order agrees with the one this reader
  // decodes with; every lookup below relies on that.
  EXPECT_TRUE(dictionary.phoneOrderMatches());
  // The CMU dictionary 0.7b lists some 126,000 words once its variants are merged.
  EXPECT_GT(dictionary.wordCount(), 120000u);
  // A range rather than an exact count.
  EXPECT_LT(dictionary.wordCount(), 140000u);
}

TEST(PoetryDictionary, LooksUpEveryPronunciationUsualFirst) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"heaven", {"HH EH1 V AH0 N"}},
      {"fire", {"F AY1 ER0", "F AY1 R"}},
      {"every", {"EH1 V ER0 IY0", "EH1 V R IY0"}},
      {"'tis", {"T IH1 Z"}},
      {"wind", {"W AY1 N D", "W IH1 N D"}},
      // A variant with a note is another word spelled alike (an Irish party), left out.
      {"fine", {"F AY1 N"}},
      {"a.m.", {"EY2 EH1 M"}},
  };
  for (const auto& [word, expected] : cases)
    EXPECT_EQ(texts(PronouncingDictionary::embedded().lookup(word)), expected) << word;
}

TEST(PoetryDictionary, UnlistedWordsHaveNoPronunciation) {
  // Lookup is exact. The empty word, made-up words, a plural possessive, a variant label such as
  // fire(2), upper case and a lone apostrophe all miss.
  for (const char* word : {"", "brillig", "heavens'", "fire(2)", "HEAVEN", "zzzzzzzz", "'"}) {
    EXPECT_TRUE(PronouncingDictionary::embedded().lookup(word).empty()) << word;
    EXPECT_FALSE(PronouncingDictionary::embedded().contains(word)) << word;
  }
}

// Every word the table holds is found again by lookup, with the same pronunciations: the
// shared prefixes and restart points decode consistently from the first word to the last.
TEST(PoetryDictionary, EveryListedWordLooksUpToItsEntry) {
  const PronouncingDictionary& dictionary = PronouncingDictionary::embedded();
  size_t visited = 0;
  std::string previous;
  bool ordered = true;
  std::vector<std::string> mismatches;
  dictionary.forEach([&](std::string_view word, const std::vector<Pronunciation>& pronunciations) {
    // ordered stays true only while each word after the first is strictly greater than the one
    // before, so a duplicate word fails as well.
    ordered = ordered && (visited == 0 || std::string(word) > previous);
    previous = std::string(word);
    if (dictionary.lookup(word) != pronunciations) mismatches.push_back(previous);
    ++visited;
  });
  EXPECT_EQ(visited, dictionary.wordCount());
  EXPECT_TRUE(ordered);
  // Reports the number of mismatched words and the first of them.
  EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " words, first "
                                  << (mismatches.empty() ? "" : mismatches.front());
}

TEST(PoetrySounds, PronunciationTextRoundTripsAndCountsSyllables) {
  const struct {
    const char* text;
    const char* stress;
    int syllables;
  } cases[] = {
      {"HH EH1 V AH0 N", "10", 2},
      {"EH1 V ER0 IY0", "100", 3},
      {"M UW1 N B IY2 M Z", "12", 2},
      {"DH", "", 0},
  };
  // Stress digits come only from vowels. DH alone has no syllables and an empty stress, and M UW1
  // N B IY2 M Z has two vowels and the stress 12.
  for (const auto& c : cases) {
    const Pronunciation p = parsePronunciation(c.text);
    EXPECT_EQ(pronunciationText(p), c.text);
    EXPECT_EQ(stressDigits(p), c.stress) << c.text;
    EXPECT_EQ(syllableCount(p), c.syllables) << c.text;
  }
}

TEST(PoetrySounds, EveryPhoneNameParsesToItsPhone) {
  // Vowels parse only with a stress digit, so 1 is appended to vowel names. Each name must parse
  // back to exactly one phone with its own enum value.
  for (int i = 0; i < kPhoneCount; ++i) {
    const auto phone = static_cast<Phone>(i);
    const std::string name(phoneName(phone));
    const Pronunciation parsed = parsePronunciation(isVowelPhone(phone) ? name + "1" : name);
    ASSERT_EQ(parsed.size(), 1u) << name;
    EXPECT_EQ(parsed.front().phone, phone) << name;
  }
  EXPECT_EQ(phoneName(Phone::ZH), "ZH");
}

TEST(PoetrySounds, MalformedPronunciationsParseToNothing) {
  // An unknown phone, vowels with no stress, a stressed consonant, a digit above 2 and lower case
  // each give an empty pronunciation rather than a partial one.
  for (const char* text : {"XX1", "HH EH V", "HH1 EH1", "EH3", "hh eh1"})
    EXPECT_TRUE(parsePronunciation(text).empty()) << text;
}
