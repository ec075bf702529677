/*
 * Checks the cases where computedReport declines a text instead of reading it. The answer then
 * carries the report key, ok set to false, an error code of empty, wrong-kind or too-long, and a
 * note addressed to the writer. It also checks that texts exactly at the length limits are read.
 * Finally, isComputedReport accepts the five report keys and rejects near misses, and
 * computedReport throws for a key it does not know.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "reports/craft_reports.h"

using kovani::server::reports::computedReport;
using kovani::server::reports::isComputedReport;
using nlohmann::json;

namespace {

// Concatenates times copies of piece; with times 0 the result is an empty string.
std::string repeated(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

struct RefusalCase {
  const char* name;
  const char* key;
  const char* kind;
  std::string text;
  const char* error;
  const char* note;
};

TEST(ReportsRefusals, DeclineWithANoteForTheWriter) {
  // The notes say lines for a poem and sentences for a story, and write the key with its hyphen
  // turned into a space. Whitespace, including a no-break space, and bare punctuation count as no
  // words.
  const std::vector<RefusalCase> cases = {
      {"no text", "echoes", "poem", "", "empty",
       "There are no words here yet: write a few lines, then run the echoes report again."},
      {"white space only", "rhythm", "story", "  \n\t\r\n\u00A0\n", "empty",
       "There are no words here yet: write a few sentences, then run the rhythm report again."},
      {"punctuation only", "pacing", "poem", "* * *\n\u2014 \u2014", "empty",
       "There are no words here yet: write a few lines, then run the pacing report again."},
      {"no words for the meter either", "meter-wobble", "poem", "\n\n", "empty",
       "There are no words here yet: write a few lines, then run the meter wobble report "
       "again."},
      {"meter wobble on a story", "meter-wobble", "story", "A story.", "wrong-kind",
       "The meter wobble report reads poems only; this piece is a story."},
      {"dialogue tags on a poem", "dialogue-tags", "poem", "\"Go,\" she said.", "wrong-kind",
       "The dialogue tags report reads stories only; this piece is a poem."},
      {"a kind no report reads", "echoes", "novel", "Words.", "wrong-kind",
       "The echoes report reads poems and stories only."},
      {"a poem over its limit", "echoes", "poem", std::string(20001, 'a'), "too-long",
       "This poem has 20,001 characters; the echoes report reads poems of up to 20,000."},
      {"a story over its limit", "dialogue-tags", "story", repeated("word ", 12001), "too-long",
       "This story has 60,005 characters; the dialogue tags report reads stories of up to "
       "60,000."},
      // Characters are UTF-16 code units: a face beyond the basic plane counts two.
      {"wide characters", "rhythm", "poem", repeated("\U0001F600", 10001), "too-long",
       "This poem has 20,002 characters; the rhythm report reads poems of up to 20,000."},
      // The kind is judged before the length.
      {"a long story for meter wobble", "meter-wobble", "story", std::string(70000, 'a'),
       "wrong-kind", "The meter wobble report reads poems only; this piece is a story."},
  };
  // Worked limits: a poem may hold 20,000 characters and a story 60,000. 12,001 copies of the
  // five-byte "word " make 60,005, and 10,001 faces at two units each make 20,002.
  for (const RefusalCase& c : cases) {
    const json result = computedReport(c.key, c.kind, c.text);
    // A refusal holds exactly these four fields, and comparing whole objects catches any extra
    // one.
    const json expected = {{"report", c.key}, {"ok", false}, {"error", c.error}, {"note", c.note}};
    EXPECT_EQ(result, expected) << c.name;
  }
}

TEST(ReportsRefusals, ReadTextsUpToTheLimit) {
  // 20000 characters of poem; its CR LF pairs count as one character each.
  const json exact = computedReport("echoes", "poem", std::string(20000, 'a'));
  EXPECT_EQ(exact["ok"], true);
  // 4,000 copies of "word\r\n" are 24,000 bytes, but only 20,000 characters, so the poem sits
  // exactly at the limit; all 4,000 lines are measured.
  const json crlf = computedReport("rhythm", "poem", repeated("word\r\n", 4000));
  EXPECT_EQ(crlf["ok"], true);
  EXPECT_EQ(crlf["lengths"].size(), 4000u);
  // 12,000 × 5 bytes = 60,000, exactly the story limit.
  const json story = computedReport("pacing", "story", repeated("word ", 12000));
  EXPECT_EQ(story["ok"], true);
}

TEST(ReportsRefusals, KnowTheComputedReports) {
  for (const char* key : {"echoes", "rhythm", "pacing", "meter-wobble", "dialogue-tags"})
    EXPECT_TRUE(isComputedReport(key)) << key;
  // Keys match exactly: a capital letter, a trailing space or an empty string is no report key.
  for (const char* key :
       {"cliched-rhymes", "abstract-concrete", "benchmark", "Echoes", "echoes ", ""})
    EXPECT_FALSE(isComputedReport(key)) << key;
  // Unlike the refusals above, an unknown key gets no JSON answer: computedReport throws instead.
  EXPECT_THROW(computedReport("benchmark", "poem", "A poem."), std::invalid_argument);
}

}  // namespace
