#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "poetry/rhyme.h"
#include "poetry/word_reader.h"

using namespace kovani::server::poetry;

namespace {

const WordReader& reader() {
  static const WordReader words;
  return words;
}

// The scheme of line-end words given stanza by stanza ("day away | night light").
RhymeScheme schemeOf(const std::vector<std::vector<std::string>>& stanzas) {
  std::vector<std::shared_ptr<const WordReading>> readings;
  std::vector<RhymeLine> lines;
  for (size_t s = 0; s < stanzas.size(); ++s) {
    for (const std::string& word : stanzas[s]) {
      readings.push_back(reader().read(word));
      lines.push_back({readings.back().get(), static_cast<int>(s)});
    }
  }
  return rhymeSchemeOf(lines);
}

const char* nameOf(RhymeMatch match) {
  switch (match) {
    case RhymeMatch::None:
      return "none";
    case RhymeMatch::Assonance:
      return "assonance";
    case RhymeMatch::Consonance:
      return "consonance";
    case RhymeMatch::Unstressed:
      return "unstressed";
    case RhymeMatch::Perfect:
      return "perfect";
  }
  return "?";
}

std::string lettersOf(const RhymeScheme& scheme) {
  std::string letters;
  for (const auto& letter : scheme.letters) {
    if (!letters.empty()) letters += ' ';
    letters += letter.value_or("-");
  }
  return letters;
}

}  // namespace

TEST(PoetryRhyme, WordsRhymeByTheirSounds) {
  const struct {
    const char* a;
    const char* b;
    RhymeMatch match;
  } cases[] = {
      {"day", "away", RhymeMatch::Perfect},
      {"fire", "desire", RhymeMatch::Perfect},
      {"Night", "delight", RhymeMatch::Perfect},
      {"slumbers", "numbers", RhymeMatch::Perfect},  // from the stressed vowel on
      {"wind", "mind", RhymeMatch::Perfect},         // either pronunciation may rhyme
      {"sea", "memory", RhymeMatch::Unstressed},
      {"less", "gentleness", RhymeMatch::Unstressed},
      {"love", "prove", RhymeMatch::Consonance},
      {"come", "home", RhymeMatch::Consonance},
      {"time", "mine", RhymeMatch::Assonance},
      {"grace", "ways", RhymeMatch::Assonance},
      {"eye", "symmetry", RhymeMatch::Assonance},
      {"brow", "glow", RhymeMatch::Assonance},      // an eye rhyme
      {"brillig", "frillig", RhymeMatch::Perfect},  // unknown words rhyme by spelling
      {"cat", "dog", RhymeMatch::None},
      {"quickly", "slowly", RhymeMatch::None},  // two unstressed endings are no rhyme
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(nameOf(rhymeBetween(*reader().read(c.a), *reader().read(c.b))), nameOf(c.match))
        << c.a << " / " << c.b;
    EXPECT_STREQ(nameOf(rhymeBetween(*reader().read(c.b), *reader().read(c.a))), nameOf(c.match))
        << c.b << " / " << c.a;
  }
}

TEST(PoetryRhyme, AWordDoesNotRhymeWithItself) {
  const std::pair<const char*, const char*> cases[] = {
      {"night", "night"}, {"Night", "night"}, {"o'er", "oer"}, {"water", "Big-Sea-Water"}};
  for (const auto& [a, b] : cases)
    EXPECT_STREQ(nameOf(rhymeBetween(*reader().read(a), *reader().read(b))), "none")
        << a << " / " << b;
}

TEST(PoetryRhyme, SchemesLetterRhymesInOrderOfFirstAppearance) {
  const struct {
    std::vector<std::vector<std::string>> stanzas;
    const char* scheme;
  } cases[] = {
      {{{"day", "may", "night", "light"}}, "AABB"},
      {{{"day", "night", "away", "light"}}, "ABAB"},
      {{{"soon", "powers", "ours", "boon", "moon", "hours", "flowers", "tune"}}, "ABBAABBA"},
      {{{"three", "Mariner", "me", "eye"}, {"wide", "kin", "set", "din"}}, "AxAx xBxB"},
      // A line ending in the same word as another is no rhyme of it, but may rhyme with a
      // third (a limerick's closing "beard").
      {{{"beard", "feared", "Hen", "Wren", "beard"}}, "AABBA"},
      // A slant rhyme pairs lines of a rhymed poem that have no better partner.
      {{{"love", "day", "prove", "away", "night", "light"}}, "ABABCC"},
      // A sound that comes back after it lapsed takes a new letter.
      {{{"day", "may", "night", "light", "sun", "run", "play", "stay"}}, "AABBCCDD"},
  };
  for (const auto& c : cases) {
    const RhymeScheme scheme = schemeOf(c.stanzas);
    ASSERT_TRUE(scheme.scheme) << c.scheme;
    EXPECT_EQ(*scheme.scheme, c.scheme);
  }
}

TEST(PoetryRhyme, LinesThatRhymeWithNoneHaveNoLetter) {
  const RhymeScheme scheme = schemeOf({{"three", "Mariner", "me", "eye"}});
  EXPECT_EQ(lettersOf(scheme), "A - A -");
}

TEST(PoetryRhyme, UnrhymedVerseHasNoScheme) {
  // Consonance alone (stand / land … soul / hold) does not make a poem rhymed.
  const RhymeScheme scheme =
      schemeOf({{"spider", "isolated", "surrounding", "itself", "them", "stand", "space", "soul"}});
  EXPECT_FALSE(scheme.scheme);
  EXPECT_EQ(lettersOf(scheme), "- - - - - - - -");
  EXPECT_FALSE(schemeOf({}).scheme);
}

TEST(PoetryRhyme, LettersGoOnPastZ) {
  // Twenty-seven couplets, each on its own sound.
  const std::vector<std::pair<std::string, std::string>> couplets = {
      {"cat", "hat"},    {"dog", "fog"},   {"sun", "run"},    {"bed", "red"},     {"pin", "tin"},
      {"moon", "soon"},  {"cake", "lake"}, {"bone", "stone"}, {"fish", "dish"},   {"king", "ring"},
      {"bear", "chair"}, {"boat", "coat"}, {"car", "star"},   {"rain", "train"},  {"tree", "sea"},
      {"book", "look"},  {"hill", "mill"}, {"sand", "hand"},  {"mouse", "house"}, {"nose", "rose"},
      {"bell", "well"},  {"ball", "wall"}, {"cup", "up"},     {"fox", "box"},     {"duck", "truck"},
      {"girl", "curl"},  {"pie", "sky"},
  };
  std::vector<std::string> words;
  for (const auto& [a, b] : couplets) {
    words.push_back(a);
    words.push_back(b);
  }
  const RhymeScheme scheme = schemeOf({words});
  ASSERT_EQ(scheme.letters.size(), 54u);
  EXPECT_EQ(scheme.letters[0], "A");
  EXPECT_EQ(scheme.letters[51], "Z");
  EXPECT_EQ(scheme.letters[52], "AA");
  EXPECT_EQ(scheme.letters[53], "AA");
}
