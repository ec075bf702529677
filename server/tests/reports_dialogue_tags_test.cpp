/*
 * Runs the dialogue-tags report on story text through computedReport and checks its JSON. The JSON
 * holds counts of neutral and alternative tags, the number of tags followed by an adverb, the tags
 * per thousand words, and a capped list of instances. Each instance gives a zero-based line, the
 * verb, its type, its adverb or null, and a short context. speechTagType is the verb lookup under
 * the report, and it is tested on its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/craft_reports.h"
#include "reports/dialogue_tags.h"
#include "reports/piece_text.h"

using namespace kovani::server::reports;
using nlohmann::json;

namespace {

json tags(const std::string& text) { return computedReport("dialogue-tags", "story", text); }

// adverb is taken as json so nullptr gives a JSON null, matching an instance with no adverb.
json instance(int line, const char* term, const char* type, json adverb, const char* context) {
  return {{"line", line},
          {"term", term},
          {"type", type},
          {"adverb", std::move(adverb)},
          {"context", context}};
}

TEST(ReportsDialogueTags, FindsTheTagsOfAStory) {
  const std::string story =
      "\"Where were you?\" she asked.\n"
      "He shrugged. \"Out,\" he muttered angrily. \"Just out.\"\n"
      "\n"
      "\u201COut where?\u201D Mara demanded, only half listening.\n"
      "She said, \u201CTell me.\u201D\n"
      "He said nothing at all.\n"
      "\u2018Nowhere,\u2019 he whispered softly, \u2018nowhere you know.\u2019\n"
      "\"I said no,\" he replied.";
  const json result = tags(story);
  EXPECT_EQ(result["report"], "dialogue-tags");
  EXPECT_EQ(result["ok"], true);
  EXPECT_EQ(result["saidCount"], 2);
  EXPECT_EQ(result["alternativeCount"], 4);
  EXPECT_EQ(result["adverbAfterTagCount"], 2);
  // 6 tags in 41 words make 146.341 per thousand, and the report rounds that to two decimals.
  EXPECT_DOUBLE_EQ(result["densityPer1000Words"].get<double>(), 146.34);  // 6 tags, 41 words
  const json expected = {
      instance(0, "asked", "neutral", nullptr, "were you?\" she asked"),
      instance(1, "muttered", "alternative", "angrily",
               "shrugged. \"Out,\" he muttered angrily. \"Just out"),
      instance(3, "demanded", "alternative", nullptr,
               "Out where?\u201D Mara demanded, only half listening"),
      instance(4, "said", "neutral", nullptr, "She said, \u201CTell me"),
      instance(6, "whispered", "alternative", "softly",
               "\u2018Nowhere,\u2019 he whispered softly, \u2018nowhere you"),
      instance(7, "replied", "alternative", nullptr, "said no,\" he replied"),
  };
  EXPECT_EQ(result["instances"], expected);
}

// A null term means the text should give no tag; a null adverb means the tag has no adverb.
struct TagCase {
  const char* text;
  const char* term;  // null: no tag
  const char* type;
  json adverb;
};

TEST(ReportsDialogueTags, TellsTagsFromOtherVerbs) {
  // Shown rules: the tag may stand before or after its quotation, "said" and "asked" are neutral
  // while other speech verbs are alternative, and only a following lowercase word is taken as the
  // adverb ("Quietly" is not).
  const std::vector<TagCase> cases = {
      {"\"Go,\" she said.", "said", "neutral", nullptr},
      {"\"Go,\" said the old man.", "said", "neutral", nullptr},
      {"She said, \"Go.\"", "said", "neutral", nullptr},
      {"\"Why?\" asked Tom.", "asked", "neutral", nullptr},
      {"\"Go,\" she says.", "says", "neutral", nullptr},
      {"He called softly, \"Wait.\"", "called", "alternative", "softly"},
      {"\"Go,\" she whispered angrily.", "whispered", "alternative", "angrily"},
      {"\"Go,\" she hisses, wearily.", "hisses", "alternative", "wearily"},
      {"\u201CRun,\u201D Mara hissed.", "hissed", "alternative", nullptr},
      {"\u2018Run,\u2019 Mara retorted.", "retorted", "alternative", nullptr},
      {"\"Go,\" she exclaimed Quietly.", "exclaimed", "alternative", nullptr},
      {"\"Go,\" she said, only half awake.", "said", "neutral", nullptr},
      {"\"Go,\" she said, family first.", "said", "neutral", nullptr},
      // No quotation beside it, or a sentence between, or too many words between.
      {"She said nothing.", nullptr, nullptr, nullptr},
      {"\"Go.\" She left. He whispered to himself.", nullptr, nullptr, nullptr},
      {"\"Go,\" the tall old man at the door said.", nullptr, nullptr, nullptr},
      {"He said she would come, then \"Go.\"", nullptr, nullptr, nullptr},
      // Speech verbs inside a quotation are what was said, not tags.
      {"\"I said no and she whispered yes.\"", nullptr, nullptr, nullptr},
  };
  for (const TagCase& c : cases) {
    const json result = tags(c.text);
    const json& instances = result["instances"];
    if (!c.term) {
      EXPECT_EQ(instances, json::array()) << c.text;
      EXPECT_EQ(result["saidCount"], 0) << c.text;
      EXPECT_EQ(result["alternativeCount"], 0) << c.text;
      continue;
    }
    ASSERT_EQ(instances.size(), 1u) << c.text;
    EXPECT_EQ(instances[0]["term"], c.term) << c.text;
    EXPECT_EQ(instances[0]["type"], c.type) << c.text;
    EXPECT_EQ(instances[0]["adverb"], c.adverb) << c.text;
    // The adverb count is one exactly when the single tag has an adverb.
    EXPECT_EQ(result["adverbAfterTagCount"], c.adverb.is_null() ? 0 : 1) << c.text;
  }
}

TEST(ReportsDialogueTags, CountsATagBetweenTwoQuotationsOnce) {
  // A tag between two quotations is counted once, and its context takes in text from both
  // quotations.
  const json result = tags("\"Go,\" she said, \"now.\"");
  EXPECT_EQ(result["saidCount"], 1);
  ASSERT_EQ(result["instances"].size(), 1u);
  EXPECT_EQ(result["instances"][0]["context"], "Go,\" she said, \"now");
}

TEST(ReportsDialogueTags, KeepsTheContextShort) {
  const std::string a(20, 'a'), b(20, 'b'), c(20, 'c'), d(20, 'd'), e(20, 'e');
  // Each filler word is 20 characters, so "a b said c" is 20 + 1 + 20 + 6 + 20 = 67 characters,
  // and adding " d" would make 88, past the limit of 80.
  const json result = tags("\"Go,\" " + a + " " + b + " said " + c + " " + d + " " + e + ".");
  ASSERT_EQ(result["instances"].size(), 1u);
  const std::string context = result["instances"][0]["context"];
  // Words go from the farther side (after the tag when both are as far) until it fits in 80
  // characters.
  EXPECT_EQ(context, a + " " + b + " said " + c);
  // codePointCount counts code points, not bytes, so curly quotes in a context cost one character
  // each.
  EXPECT_LE(codePointCount(context), kMaxContextCharacters);

  // The tag and its adverb stay; an adverb too long to fit is cut.
  const std::string adverb = std::string(118, 'x') + "ly";
  const json cut = tags("\"Go,\" she said " + adverb + ".");
  ASSERT_EQ(cut["instances"].size(), 1u);
  EXPECT_EQ(cut["instances"][0]["adverb"], adverb);
  EXPECT_EQ(cut["instances"][0]["context"], "said " + std::string(75, 'x'));
}

TEST(ReportsDialogueTags, ListsTheFirstTagsButCountsThemAll) {
  std::string story;
  // Each line has three words and one tag, so 250 tags in 750 words give 333.33 per thousand.
  for (int i = 0; i < 250; ++i) story += "\"Hi,\" she said.\n";
  const json result = tags(story);
  EXPECT_EQ(result["saidCount"], 250);
  EXPECT_EQ(result["instances"].size(), kMaxTagInstances);
  // The last listed instance is on line kMaxTagInstances - 1, so the first tags are kept in text
  // order and the rest are only counted.
  EXPECT_EQ(result["instances"].back()["line"], kMaxTagInstances - 1);
  EXPECT_DOUBLE_EQ(result["densityPer1000Words"].get<double>(), 333.33);
}

TEST(ReportsDialogueTags, KnowsTheSpeechVerbs) {
  EXPECT_EQ(speechTagType("said"), TagType::neutral);
  EXPECT_EQ(speechTagType("asks"), TagType::neutral);
  EXPECT_EQ(speechTagType("exclaimed"), TagType::alternative);
  EXPECT_EQ(speechTagType("retorts"), TagType::alternative);
  EXPECT_EQ(speechTagType("walked"), std::nullopt);
  // The lookup is case-sensitive, so "Said" is not found; case must be folded before the call.
  EXPECT_EQ(speechTagType("Said"), std::nullopt);  // callers fold the case
}

}  // namespace
