#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/craft_reports.h"

using kovani::server::reports::computedReport;
using nlohmann::json;

namespace {

json unit(int index, int wordCount, double dialogueRatio, double weight) {
  return {{"index", index},
          {"wordCount", wordCount},
          {"dialogueRatio", dialogueRatio},
          {"weight", weight}};
}

TEST(ReportsPacing, WeighsAStoryByParagraph) {
  const std::string story =
      "The stars were out. Mara looked at the stars and said nothing.\n"
      "\"Where are we going?\" she asked quietly.\n"
      "\"Home,\" Tom whispered. \"Home to the old house.\"\n"
      "\n"
      "He said, \"The old house is gone.\" Mara laughed.\n"
      "* * *\n"
      "Mr. Smith came by at noon. The silver moon rose over the silver moon.";
  const json result = computedReport("pacing", "story", story);
  EXPECT_EQ(result["report"], "pacing");
  EXPECT_EQ(result["ok"], true);
  EXPECT_EQ(result["unit"], "paragraph");
  // The last paragraph is the longest (14 words) and shares the longest sentences (7 words on
  // average) with the second: weight ½ · 14/14 + ½ · 7/7 = 1. The first: ½ · 12/14 + ½ · 6/7.
  const json expected = {unit(0, 12, 0, 0.86), unit(1, 7, 0.57, 0.75), unit(2, 8, 0.75, 0.57),
                         unit(3, 9, 0.56, 0.64), unit(4, 14, 0, 1)};
  EXPECT_EQ(result["units"], expected);
}

TEST(ReportsPacing, WeighsAPoemByStanza) {
  const std::string poem =
      "The stars are cold tonight, the star-field wide,\n"
      "and every star is burning out of sight;\n"
      "\n"
      "I walk the shore where the cold water runs\n"
      "beneath the stars, beneath the cold stars' light.\n"
      "\"Come home,\" she said. \"Come home.\"";
  const json result = computedReport("pacing", "poem", poem);
  EXPECT_EQ(result["unit"], "stanza");
  // The first stanza is one sentence of 16 words; the second has 23 words in sentences of
  // 17, 4 and 2: ½ + ½ · (23/3)/16 against ½ · 16/23 + ½.
  EXPECT_EQ(result["units"], json({unit(0, 16, 0, 1), unit(1, 23, 0.17, 0.87)}));
}

TEST(ReportsPacing, HearsDialogueInEveryKindOfQuotationMark) {
  const char* passages[] = {
      "\"I know,\" she said. \"Come here.\"",
      "\u201CI know,\u201D she said. \u201CCome here.\u201D",
      "\u2018I know,\u2019 she said. \u2018Come here.\u2019",
  };
  for (const char* passage : passages) {
    const json result = computedReport("pacing", "story", passage);
    EXPECT_EQ(result["units"], json({unit(0, 6, 0.67, 1)})) << passage;  // 4 of 6 words
  }
  // Straight single quotes are apostrophes as often as not: no dialogue is heard in them.
  const json straight = computedReport("pacing", "story", "'I know,' she said.");
  EXPECT_EQ(straight["units"], json({unit(0, 4, 0, 1)}));
}

TEST(ReportsPacing, CountsOnlyBlocksWithWords) {
  const json result =
      computedReport("pacing", "story", "One two.\n\n* * *\n\nThree four five six.");
  EXPECT_EQ(result["units"], json({unit(0, 2, 0, 0.5), unit(1, 4, 0, 1)}));
}

}  // namespace
