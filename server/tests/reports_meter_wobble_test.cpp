/*
 * Runs the meter-wobble report on poems and checks which meter it finds dominant, how many lines
 * keep to it, and which lines stray. Each stray line comes with its position, text, syllable count
 * and a hint of the meter it reads as instead. In the shown rows, a note appears only when no
 * meter holds most lines; dominant is then null and no wobbles are listed. Each row gives one poem
 * and every field the report should return for it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/craft_reports.h"

using kovani::server::reports::computedReport;
using nlohmann::json;

namespace {

// index counts every line of the poem from 0, blank lines included. The report's total counts only
// the lines it reads: the second row has nine lines, one of them blank, and a total of 8.
json wobble(int index, const char* text, int syllables, const char* hint) {
  return {{"index", index}, {"text", text}, {"syllables", syllables}, {"hint", hint}};
}

struct WobbleCase {
  const char* name;
  const char* text;
  // dominant and note are null in the JSON when absent, and each row here sets exactly one of
  // them.
  json dominant;
  int conforming;
  int total;
  json wobbles;
  // A JSON null marks the rows that should carry no note.
  json note;
};

TEST(ReportsMeterWobble, FindsTheLinesThatLeaveTheMeter) {
  const std::vector<WobbleCase> cases = {
      {"pentameter held throughout",
       "Shall I compare thee to a summer's day?\n"
       "Thou art more lovely and more temperate:\n"
       "Rough winds do shake the darling buds of May,\n"
       "And summer's lease hath all too short a date;\n"
       "\n"
       "Sometime too hot the eye of heaven shines,\n"
       "And often is his gold complexion dimm'd;\n"
       "And every fair from fair sometime declines,\n"
       "By chance or nature's changing course untrimm'd;",
       "iambic pentameter", 8, 8, json::array(), nullptr},
      {"a line of dactyls; the blank line counts in its index",
       "Shall I compare thee to a summer's day?\n"
       "Thou art more lovely and more temperate:\n"
       "Rough winds do shake the darling buds of May,\n"
       "And summer's lease hath all too short a date;\n"
       "\n"
       "Under the wide and the beautiful sky we went wandering home;\n"
       "And often is his gold complexion dimm'd;\n"
       "And every fair from fair sometime declines,\n"
       "By chance or nature's changing course untrimm'd;",
       "iambic pentameter",
       7,
       8,
       {wobble(5, "Under the wide and the beautiful sky we went wandering home;", 16,
               "dactylic hexameter")},
       nullptr},
      {"common meter: each line holds the length its place asks for",
       "Because I could not stop for Death,\n"
       "He kindly stopped for me;\n"
       "The carriage held but just ourselves\n"
       "And Immortality.\n"
       "\n"
       "We slowly drove, he knew no haste,\n"
       "And I had put away\n"
       "My labor and my leisure too,\n"
       "For his civility.\n"
       "\n"
       "We passed the school, where children strove\n"
       "At recess, in the ring;\n"
       "We passed the golden fields of the gazing and the ripening grain,\n"
       "We passed the setting sun.",
       "common meter",
       11,
       12,
       {wobble(12, "We passed the golden fields of the gazing and the ripening grain,", 15,
               "iambic heptameter")},
       nullptr},
      {"no meter prevails, but one leans",
       "Shall I compare thee to a summer's day?\n"
       "Thou art more lovely and more temperate:\n"
       "Rough winds do shake the darling buds of May,\n"
       "the cat\n"
       "a dog ran far away into the cold blue night where no one goes\n"
       "oh",
       nullptr, 0, 6, json::array(),
       "No meter holds most of these lines; the nearest is iambic pentameter, in 2 of 6."},
      {"free verse",
       "The cat sat.\nA dog ran far away into the cold blue night where no one goes.\nOh.", nullptr,
       0, 3, json::array(), "No meter holds most of these lines: they read as free verse."},
  };
  // In the common-meter row, the two blank lines push the stray third line of the third stanza to
  // index 12. In the row with no prevailing meter, conforming is 0 even though the note finds 2 of
  // 6 lines in iambic pentameter.
  for (const WobbleCase& c : cases) {
    const json result = computedReport("meter-wobble", "poem", c.text);
    EXPECT_EQ(result["report"], "meter-wobble") << c.name;
    EXPECT_EQ(result["ok"], true) << c.name;
    // Comparing with a null json checks that the field holds null, not merely a false or empty
    // value.
    EXPECT_EQ(result["dominant"], c.dominant) << c.name;
    EXPECT_EQ(result["conforming"], c.conforming) << c.name;
    EXPECT_EQ(result["total"], c.total) << c.name;
    EXPECT_EQ(result["wobbles"], c.wobbles) << c.name;
    EXPECT_EQ(result["note"], c.note) << c.name;
  }
}

}  // namespace
