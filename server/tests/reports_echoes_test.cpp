/*
 * Runs the echoes report through computedReport on whole stories and poems and checks the JSON it
 * returns: the unit it reads by, the word count, the repeated words and adjacent word pairs with
 * the units they fall in, and a score. The echoes helper fixes the report key, and item builds one
 * expected entry. The cases cover names, plurals, possessives, common and function words, and the
 * cap on how many items are listed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/craft_reports.h"

using kovani::server::reports::computedReport;
using nlohmann::json;

namespace {

json echoes(const char* kind, const std::string& text) {
  return computedReport("echoes", kind, text);
}

// units lists the indices of the sentences or lines a term appears in, each index once. In the
// poem test, stars is used four times but spread over only the units {0, 1, 4}.
json item(const char* term, const char* type, int count, std::vector<int> units) {
  return {{"term", term}, {"type", type}, {"count", count}, {"units", units}};
}

TEST(ReportsEchoes, ReadsAStoryBySentence) {
  const std::string story =
      "The stars were out. Mara looked at the stars and said nothing.\n"
      "\"Where are we going?\" she asked quietly.\n"
      "\"Home,\" Tom whispered. \"Home to the old house.\"\n"
      "\n"
      "He said, \"The old house is gone.\" Mara laughed.\n"
      "* * *\n"
      "Mr. Smith came by at noon. The silver moon rose over the silver moon.";
  // Sentences are numbered from 0 across the whole story; "* * *" yields no sentence and "Mr."
  // ends none. So "Home," Tom whispered. is sentence 3, "Home to the old house." is 4, Mara
  // laughed. is 6, and the moon line is 8.
  const json result = echoes("story", story);
  EXPECT_EQ(result["report"], "echoes");
  EXPECT_EQ(result["ok"], true);
  EXPECT_EQ(result["unit"], "sentence");
  EXPECT_EQ(result["wordCount"], 50);
  // Mara opens both her sentences, so nothing marks her as a name.
  const json expected = {
      item("stars", "word", 2, {0, 1}),       item("mara", "word", 2, {1, 6}),
      item("home", "word", 2, {3, 4}),        item("house", "word", 2, {4, 5}),
      item("old house", "bigram", 2, {4, 5}), item("moon", "word", 2, {8}),
      item("silver", "word", 2, {8}),         item("silver moon", "bigram", 2, {8})};
  // Only single words feed the score. stars, mara, home, house, moon and silver give one extra use
  // each, and the two pairs add nothing. That makes 6 extra uses in 50 words, or 12 per hundred.
  EXPECT_EQ(result["items"], expected);
  // Six extra uses of repeated words in 50 words.
  EXPECT_DOUBLE_EQ(result["score"].get<double>(), 12);
}

TEST(ReportsEchoes, ReadsAPoemByLineCountingBlankLines) {
  const std::string poem =
      "The stars are cold tonight, the star-field wide,\n"
      "and every star is burning out of sight;\n"
      "\n"
      "I walk the shore where the cold water runs\n"
      "beneath the stars, beneath the cold stars' light.\n"
      "\"Come home,\" she said. \"Come home.\"";
  const json result = echoes("poem", poem);
  EXPECT_EQ(result["unit"], "line");
  EXPECT_EQ(result["wordCount"], 39);
  // "come" is a common word: two uses are not enough; the pair still echoes.
  const json expected = {item("stars", "word", 4, {0, 1, 4}), item("cold", "word", 3, {0, 3, 4}),
                         item("home", "word", 2, {5}), item("come home", "bigram", 2, {5})};
  // Of the six extra uses, stars gives 3, cold 2 and home 1. 6 / 39 × 100 = 15.384..., which is
  // reported to two places.
  EXPECT_EQ(result["items"], expected);
  EXPECT_DOUBLE_EQ(result["score"].get<double>(), 15.38);  // 6 extra uses in 39 words
}

// One input text and the whole items list it should produce; name only labels a failure.
struct EchoCase {
  const char* name;
  const char* kind;
  const char* text;
  json items;
};

TEST(ReportsEchoes, FindsTheEchoesOfEachCase) {
  // The same text can read differently by kind. As a story, "Later, Mara" puts her capitalised
  // mid-sentence, so she is left out, and home falls in sentences {0, 1}. As a poem it is a single
  // line, so both home and mara sit in unit 0.
  const std::vector<EchoCase> cases = {
      {"pairs of adjacent content words, in any case",
       "poem",
       "Silver moon over the water\nthe silver Moon is gone",
       {item("moon", "word", 2, {0, 1}), item("silver", "word", 2, {0, 1}),
        item("silver moon", "bigram", 2, {0, 1})}},
      {"punctuation parts a pair",
       "poem",
       "silver, moon\nsilver; moon",
       {item("moon", "word", 2, {0, 1}), item("silver", "word", 2, {0, 1})}},
      {"a line break parts a pair",
       "poem",
       "the silver\nmoon and the silver\nmoon",
       {item("silver", "word", 2, {0, 1}), item("moon", "word", 2, {1, 2})}},
      {"a common word echoes from three uses", "story", "The time was late. The time was right.",
       json::array()},
      {"a common word used three times",
       "story",
       "The time was late. The time was right. Time flies.",
       {item("time", "word", 3, {0, 1, 2})}},
      {"a story leaves out names",
       "story",
       "Mara walked home. Later, Mara slept at home.",
       {item("home", "word", 2, {0, 1})}},
      {"a poem keeps them",
       "poem",
       "Mara walked home. Later, Mara slept at home.",
       {item("home", "word", 2, {0}), item("mara", "word", 2, {0})}},
      {"plurals join their word; the commonest form names it",
       "poem",
       "Stars, stars\nStar",
       {item("stars", "word", 3, {0, 1})}},
      {"possessives join too; the first form wins a tie",
       "poem",
       "the star's light\nthe stars' glow",
       {item("star", "word", 2, {0, 1})}},
      {"function words, contractions and numbers never echo", "story",
       "Don't go, don't stay. I'm here, I'm there. In 1999 and 1999 we would.", json::array()},
      {"archaic function words neither", "poem", "Thou art, thou art\nO'er thee, o'er thee",
       json::array()},
  };
  // Only items is compared here; each case's name is streamed into the failure message to tell the
  // cases apart.
  for (const EchoCase& c : cases) {
    const json result = echoes(c.kind, c.text);
    EXPECT_EQ(result["items"], c.items) << c.name;
  }
}

TEST(ReportsEchoes, CapsTheListButScoresEveryEcho) {
  // Forty different words, each twice: only thirty are listed, but the score counts all.
  std::string line;
  // Builds woraa to worej... no: builds the 4 × 10 = 40 words woraa through wordj, joined by
  // commas on one line.
  for (char a = 'a'; a < 'e'; ++a)
    for (char b = 'a'; b < 'k'; ++b) line += std::string(line.empty() ? "" : ", ") + "wor" + a + b;
  // Two identical lines give every word two uses and one extra each. That is 40 extra uses over 80
  // words, a score of 50, although only 30 items are listed.
  const json result = echoes("poem", line + "\n" + line);
  ASSERT_EQ(result["items"].size(), 30u);
  EXPECT_EQ(result["items"][0], item("woraa", "word", 2, {0, 1}));
  // The thirty listed run from woraa to worcj: the first three groups of ten, in the order they
  // were built.
  EXPECT_EQ(result["items"][29], item("worcj", "word", 2, {0, 1}));
  EXPECT_EQ(result["wordCount"], 80);
  EXPECT_DOUBLE_EQ(result["score"].get<double>(), 50);
}

}  // namespace
