/*
 * Runs the rhythm report on stories, measured by sentence, and on poems, measured by line. It
 * checks the word count of each unit, their mean and standard deviation rounded to two places, and
 * a verdict of staccato, even keel or long swells. Each row gives one text and every figure
 * expected from it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/craft_reports.h"

using kovani::server::reports::computedReport;
using nlohmann::json;

namespace {

struct RhythmCase {
  const char* name;
  const char* kind;
  const char* text;
  std::vector<int> lengths;
  double mean;
  // stdev divides by the number of units, not one less. For {1, 20, 2, 19} the mean is 10.5 and
  // the squared deviations sum to 325; 325 / 4 = 81.25, whose root is 9.01.
  double stdev;
  const char* verdict;
};

TEST(ReportsRhythm, MeasuresUnitsAndJudgesTheirRun) {
  // The verdict weighs spread as well as mean. Lines of 1 and 12 average 6.5, between the staccato
  // 2.67 and the even keel 8, yet read as long swells.
  const std::vector<RhythmCase> cases = {
      {"short sentences", "story", "I ran. He hid. We wept.", {2, 2, 2}, 2, 0, "staccato"},
      {"steady middling sentences",
       "story",
       "The old man walked slowly down to the harbour every single morning. He watched the "
       "boats come in and counted every one of them. Then he went home again to his small "
       "house by the sea.",
       {12, 12, 12},
       12,
       0,
       "even keel"},
      {"one long sentence",
       "story",
       "It was the kind of evening when the light lies long across the fields and every fence "
       "post throws a shadow twice its height toward the river where the herons wait.",
       {31},
       31,
       0,
       "long swells"},
      {"sentences that rise and fall",
       "story",
       "Stop. The whole town had gathered by the water that evening to watch the tall boats "
       "come slowly in from sea. Go now. Nobody in the crowd had ever seen a ship so large or a "
       "sail so white against the dark.",
       {1, 20, 2, 19},
       10.5,
       9.01,
       "long swells"},
      {"short lines; blank lines and bare punctuation are no lines",
       "poem",
       "Cold wind blows\nover the hill\n\n* * *\nsnow falls\n",
       {3, 3, 2},
       2.67,
       0.47,
       "staccato"},
      {"pentameter",
       "poem",
       "Shall I compare thee to a summer's day?\nThou art more lovely and more temperate:\n\n"
       "Rough winds do shake the darling buds of May,\n",
       {8, 7, 9},
       8,
       0.82,
       "even keel"},
      {"long lines",
       "poem",
       "The river runs along the valley floor and carries all the silt of spring away\n"
       "to somewhere far beyond the reach of anyone who ever stood here\n",
       {15, 12},
       13.5,
       1.5,
       "long swells"},
      {"lines that rise and fall",
       "poem",
       "Oh\nthe long grey road that winds beyond the hills and far away\nyes\n"
       "the rain that falls upon the roofs of all the sleeping town\n",
       {1, 12, 1, 12},
       6.5,
       5.5,
       "long swells"},
  };
  for (const RhythmCase& c : cases) {
    const json result = computedReport("rhythm", c.kind, c.text);
    EXPECT_EQ(result["report"], "rhythm") << c.name;
    EXPECT_EQ(result["ok"], true) << c.name;
    // The unit name follows the kind alone: line for a poem, sentence for a story.
    EXPECT_EQ(result["unit"], std::string(c.kind) == "poem" ? "line" : "sentence") << c.name;
    // lengths lists only units that hold words. In the short-lines poem, the blank line, the "* *
    // *" line and the empty end after the final newline give no entry, so three lengths remain.
    EXPECT_EQ(result["lengths"], json(c.lengths)) << c.name;
    EXPECT_DOUBLE_EQ(result["mean"].get<double>(), c.mean) << c.name;
    EXPECT_DOUBLE_EQ(result["stdev"].get<double>(), c.stdev) << c.name;
    EXPECT_EQ(result["verdict"], c.verdict) << c.name;
  }
}

}  // namespace
