/*
 * Tests analysisResult, which reads a poem's text into per-line word analyses, applies the
 * writer's syllable corrections and attaches a form's checklist. It also tests analysisJson,
 * overAnalysisCap and the shared readers. Helpers hold every word and line to the contract's JSON
 * shape: five keys for a word, eight for a line, with a line's pattern and syllables being the
 * concatenation and the sum over its words. Tests then pick single words out with wordNamed to
 * check numerals, made-up words, elisions and overrides.
 */
#include <gtest/gtest.h>

#include <string>

#include "poetry/analysis_result.h"

using namespace kovani::server::poetry;

namespace {

// The contract's shape of a word: syllables ≥ 0 and one stress digit (0, 1 or 2) per syllable.
void expectWordShape(const nlohmann::json& word) {
  // Five keys in all, and the five checked below must be them, so any extra key fails the shape.
  ASSERT_EQ(word.size(), 5u) << word.dump();
  ASSERT_TRUE(word.at("word").is_string());
  ASSERT_TRUE(word.at("syllables").is_number_integer());
  ASSERT_TRUE(word.at("stress").is_string());
  EXPECT_TRUE(word.at("unknown").is_boolean());
  EXPECT_TRUE(word.at("overridden").is_boolean());
  const std::string stress = word.at("stress");
  EXPECT_GE(word.at("syllables").get<int>(), 0);
  // The stress string has one digit per syllable, so a two-syllable word carries a stress such as
  // 10.
  EXPECT_EQ(stress.size(), word.at("syllables").get<size_t>()) << word.dump();
  EXPECT_EQ(stress.find_first_not_of("012"), std::string::npos) << word.dump();
}

void expectLineShape(const nlohmann::json& line, size_t index) {
  // Exactly index, text, words, pattern, syllables, meterHint, rhymeLetter and endWord.
  ASSERT_EQ(line.size(), 8u) << line.dump();
  EXPECT_EQ(line.at("index"), index);
  EXPECT_TRUE(line.at("text").is_string());
  ASSERT_TRUE(line.at("words").is_array());
  // Rebuilds the pattern and the syllable count from the words, so a line that disagrees with its
  // own words fails.
  std::string pattern;
  int syllables = 0;
  for (const auto& word : line.at("words")) {
    expectWordShape(word);
    pattern += word.at("stress").get<std::string>();
    syllables += word.at("syllables").get<int>();
  }
  EXPECT_EQ(line.at("pattern"), pattern);
  EXPECT_EQ(line.at("syllables"), syllables);
  for (const char* key : {"meterHint", "rhymeLetter", "endWord"})
    EXPECT_TRUE(line.at(key).is_null() || line.at(key).is_string()) << key;
}

// Searches every line and returns the first word whose text matches exactly, case included, or
// null. The pointer is into result and lives as long as it does.
const nlohmann::json* wordNamed(const nlohmann::json& result, const std::string& text) {
  for (const auto& line : result.at("analysis").at("lines"))
    for (const auto& word : line.at("words"))
      if (word.at("word") == text) return &word;
  return nullptr;
}

TEST(AnalysisResult, HasTheContractShapeForEveryLineBlankOnesIncluded) {
  // Five lines separated by CR LF. The second is empty, the third holds two spaces, and the last
  // holds only a dash and an ellipsis with no break after it.
  const std::string text =
      "The fire burns in 1999,\r\n"
      "\r\n"
      "  \r\n"
      "Blorptix and zindle — o'er the hill!\r\n"
      "— …";
  // With no corrections and no form, formSlug and checks are null and overrides is an empty
  // object.
  const nlohmann::json result = analysisResult(text, {}, std::nullopt);
  ASSERT_EQ(result.size(), 4u);
  EXPECT_TRUE(result.at("formSlug").is_null());
  EXPECT_TRUE(result.at("checks").is_null());
  EXPECT_EQ(result.at("overrides"), nlohmann::json::object());
  const nlohmann::json& analysis = result.at("analysis");
  ASSERT_EQ(analysis.size(), 3u);
  EXPECT_TRUE(analysis.at("meterSummary").is_null() || analysis.at("meterSummary").is_string());
  EXPECT_TRUE(analysis.at("rhymeScheme").is_null() || analysis.at("rhymeScheme").is_string());
  const nlohmann::json& lines = analysis.at("lines");
  // Every line is kept, blank ones included, and its index equals its position.
  ASSERT_EQ(lines.size(), 5u);
  for (size_t i = 0; i < lines.size(); ++i) expectLineShape(lines[i], i);

  // CR LF ends a line without staying in its text.
  EXPECT_EQ(lines[0].at("text"), "The fire burns in 1999,");
  // The end word drops the trailing comma and keeps the digits as written.
  EXPECT_EQ(lines[0].at("endWord"), "1999");
  // Blank lines and a line of punctuation: no words, no syllables, no end word.
  for (size_t i : {1, 2, 4}) {
    EXPECT_EQ(lines[i].at("words"), nlohmann::json::array()) << i;
    EXPECT_EQ(lines[i].at("syllables"), 0) << i;
    EXPECT_EQ(lines[i].at("pattern"), "") << i;
    EXPECT_TRUE(lines[i].at("endWord").is_null()) << i;
    EXPECT_TRUE(lines[i].at("rhymeLetter").is_null()) << i;
  }
  // A blank line keeps its spaces in its text.
  EXPECT_EQ(lines[2].at("text"), "  ");

  // A numeral reads as its number words; a made-up word is guessed and marked unknown; an
  // elided spelling is read by rule, not marked.
  const nlohmann::json* year = wordNamed(result, "1999");
  ASSERT_NE(year, nullptr);
  EXPECT_EQ(year->at("syllables"), 5);  // nine-teen nine-ty-nine
  const nlohmann::json* madeUp = wordNamed(result, "Blorptix");
  ASSERT_NE(madeUp, nullptr);
  EXPECT_EQ(madeUp->at("unknown"), true);
  // The guess may vary, but it always gives at least one syllable.
  EXPECT_GE(madeUp->at("syllables").get<int>(), 1);
  const nlohmann::json* over = wordNamed(result, "o'er");
  ASSERT_NE(over, nullptr);
  EXPECT_EQ(over->at("unknown"), false);
  EXPECT_EQ(over->at("syllables"), 1);
  EXPECT_EQ(wordNamed(result, "fire")->at("overridden"), false);
}

TEST(AnalysisResult, AppliesAndEchoesTheWritersOverrides) {
  // Corrections are keyed by lower-case spelling. fire sets only a count, while hour and blorptix
  // set both a count and a stress.
  const SyllableCorrections corrections = {{"fire", {2, std::nullopt}},
                                           {"hour", {1, std::string("1")}},
                                           {"blorptix", {3, std::string("010")}}};
  const nlohmann::json result = analysisResult(
      "Fire and fire, the hour is near\nBlorptix at the door", corrections, std::nullopt);
  // The echo lists each correction under its key and leaves stress out when the correction gives
  // none.
  EXPECT_EQ(result.at("overrides"), nlohmann::json::parse(R"({
      "blorptix": {"syllables": 3, "stress": "010"},
      "fire": {"syllables": 2},
      "hour": {"syllables": 1, "stress": "1"}})"));
  // Every occurrence, whatever its case, takes the correction and says so.
  int fires = 0;
  for (const auto& word : result.at("analysis").at("lines")[0].at("words")) {
    if (word.at("word") != "Fire" && word.at("word") != "fire") continue;
    ++fires;
    EXPECT_EQ(word.at("overridden"), true);
    EXPECT_EQ(word.at("syllables"), 2);
    // With no stress given, fire still gets one stress digit for each of its corrected 2
    // syllables.
    EXPECT_EQ(word.at("stress").get<std::string>().size(), 2u);
  }
  EXPECT_EQ(fires, 2);
  const nlohmann::json* made = wordNamed(result, "Blorptix");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->at("overridden"), true);
  EXPECT_EQ(made->at("stress"), "010");
  // Words without a correction stay unmarked.
  EXPECT_EQ(wordNamed(result, "near")->at("overridden"), false);
  for (size_t i = 0; i < 2; ++i) expectLineShape(result.at("analysis").at("lines")[i], i);
}

TEST(AnalysisResult, CarriesTheFormAndItsChecklist) {
  // A 5-7-5 haiku. The haiku checklist runs line-count then syllables, so checks[1] below is the
  // syllable check.
  const std::string haiku =
      "Morning frost on glass\nthe cat watches a sparrow\nneither of them moves";
  const nlohmann::json withForm = analysisResult(haiku, {}, std::string("haiku"));
  EXPECT_EQ(withForm.at("formSlug"), "haiku");
  ASSERT_TRUE(withForm.at("checks").is_array());
  ASSERT_FALSE(withForm.at("checks").empty());
  for (const auto& check : withForm.at("checks")) {
    EXPECT_TRUE(check.at("rule").is_string());
    EXPECT_TRUE(check.at("label").is_string());
    const nlohmann::json& passed = check.at("passed");
    // passed is true, false or the string approx; observed and expected, when present, are strings
    // or integers.
    EXPECT_TRUE(passed.is_boolean() || passed == "approx") << check.dump();
    for (const char* key : {"observed", "expected"})
      if (check.contains(key))
        EXPECT_TRUE(check.at(key).is_string() || check.at(key).is_number_integer()) << key;
    if (check.contains("note")) EXPECT_TRUE(check.at("note").is_string());
  }
  EXPECT_EQ(withForm.at("checks")[1].at("observed"), "5-7-5");
  EXPECT_EQ(withForm.at("checks")[1].at("passed"), true);

  // A slug this service does not know keeps the writer's choice, with no rules to check.
  const nlohmann::json unknown = analysisResult(haiku, {}, std::string("rondeau"));
  EXPECT_EQ(unknown.at("formSlug"), "rondeau");
  EXPECT_EQ(unknown.at("checks"), nlohmann::json::array());
}

// Whatever a reading holds, a word's syllables are its stress digits: a word of no syllables
// has an empty stress, and a stray mark reads as unstressed.
TEST(AnalysisJson, KeepsOneStressDigitPerSyllable) {
  // Builds an analysis by hand whose counts disagree with its stress, to show analysisJson derives
  // syllables from the digits. 12345 with 0 syllables and an empty stress stays as it is. ah
  // claims 3 syllables but has the stress 1x, so it becomes 2 syllables with stress 10. The line's
  // syllables fall from 3 to 2 and its pattern becomes 10.
  PoemAnalysis analysis;
  LineAnalysis line;
  line.index = 0;
  line.text = "— 12345 ah";
  line.words = {{"12345", 0, "", false, false}, {"ah", 3, "1x", true, true}};
  line.syllables = 3;
  line.pattern = "1x";
  analysis.lines.push_back(line);
  const nlohmann::json json = analysisJson(analysis);
  EXPECT_EQ(json, nlohmann::json::parse(R"({"lines": [{"index": 0, "text": "— 12345 ah",
      "syllables": 2, "words": [
        {"word": "12345", "syllables": 0, "stress": "", "unknown": false, "overridden": false},
        {"word": "ah", "syllables": 2, "stress": "10", "unknown": true, "overridden": true}],
      "pattern": "10", "meterHint": null, "rhymeLetter": null, "endWord": null}],
      "meterSummary": null, "rhymeScheme": null})"));
}

// Concatenates piece times times; zero times gives the empty string.
std::string repeated(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Lines joined by `separator`, each of `width` letters.
std::string linesOf(size_t count, size_t width, const std::string& separator) {
  // Puts no separator before the first line, so count lines carry count − 1 separators, and count
  // 0 gives the empty string.
  std::string text;
  for (size_t i = 0; i < count; ++i) text += (i ? separator : "") + std::string(width, 'a');
  return text;
}

// The cap is 200 lines and 10000 characters. Characters are UTF-16 units with CR LF counted as
// one, and a final line feed opens a 201st line.
TEST(AnalysisCap, CountsCharactersAndLinesAsTheDeskDoes) {
  const struct {
    const char* name;
    std::string text;
    bool over;
  } cases[] = {
      {"empty", "", false},
      {"200 lines", linesOf(200, 3, "\n"), false},
      {"201 lines", linesOf(201, 3, "\n"), true},
      {"200 lines with CR LF", linesOf(200, 3, "\r\n"), false},
      {"201 lines with CR LF", linesOf(201, 3, "\r\n"), true},
      {"200 lines and a final line feed", linesOf(200, 3, "\n") + "\n", true},
      {"10000 characters", std::string(10000, 'a'), false},
      {"10001 characters", std::string(10001, 'a'), true},
      // 100 lines of 99 letters and 99 breaks make 9999 characters, CR LF counted once.
      {"10000 characters with CR LF", linesOf(100, 99, "\r\n") + "a", false},
      {"10001 characters with CR LF", linesOf(100, 99, "\r\n") + "aa", true},
      {"10000 characters with LF", linesOf(100, 99, "\n") + "a", false},
      // A lone CR is a character of its own.
      {"10001 characters with a CR", linesOf(100, 99, "\n") + "\r" + "a", true},
      // Characters as the desk counts them: é is one, an emoji two.
      {"10000 accented letters", repeated("é", 10000), false},
      {"10001 accented letters", repeated("é", 10001), true},
      {"5000 emoji", repeated("😀", 5000), false},
      {"5000 emoji and a letter", repeated("😀", 5000) + "a", true},
  };
  // Checks the 5000-emoji case: each emoji counts 2, so 5000 of them make exactly 10000 and one
  // more letter goes over.
  for (const auto& test : cases) EXPECT_EQ(overAnalysisCap(test.text), test.over) << test.name;
}

TEST(AnalysisReaders, AreSharedAndReadAlike) {
  // Each accessor hands back one shared object, so two calls give the same address.
  EXPECT_EQ(&sharedPoemReader(), &sharedPoemReader());
  EXPECT_EQ(&sharedWordReader(), &sharedWordReader());
  const PoemAnalysis analysis = sharedPoemReader().read("Shall I compare thee to a summer's day?");
  ASSERT_EQ(analysis.lines.size(), 1u);
  // The Shakespeare line reads as ten syllables, and its JSON form keeps that count.
  EXPECT_EQ(analysis.lines[0].syllables, 10);
  EXPECT_EQ(analysisJson(analysis).at("lines")[0].at("syllables"), 10);
}

}  // namespace
