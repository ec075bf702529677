/*
 * Tests the rhyme feature at three levels: the rule that turns typed text into one lookup word,
 * the shared `RhymeFinder`'s perfect and slant lists and their ranking, and the POST route at
 * /api/v1/desk/rhymes/. The word rule (`craft::rhymeLookupWord` with `craft::isUnicodeLetter`)
 * trims the input and accepts only letters with apostrophes and hyphens in set places. Its length
 * limit counts UTF-16 units, not code points. The finder tests check what lists must and must not
 * contain, their caps and order, and which built-in words are kept. `RhymeRouteTest` builds a
 * fresh database, account and server for each test, so the per-account lookup limit starts from
 * zero in every test.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "auth/crypto.h"
#include "auth/sign_in.h"
#include "craft/rhyme_finder.h"
#include "craft/rhyme_request.h"
#include "craft/rhyme_routes.h"
#include "desk/accounts.h"
#include "http/router.h"
#include "http/service_http_server.h"
#include "service_context.h"
#include "serving.h"

namespace kovani::server {
namespace {

using craft::RhymeAnswer;
using craft::RhymeFinder;
using nlohmann::json;

// Linear search; the lists are at most `kMaxRhymes` long, so order of growth does not matter here.
bool contains(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Joins the words with single spaces for failure messages; the first word gets no leading space
// because the text is still empty when it is added.
std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// Builds long inputs for the length cases, for example fifty "a"s, or twenty-five four-byte UTF-8
// letters.
std::string repeated(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// The lookup word rule: what the desk sends is what the service takes, and nothing else.
TEST(RhymeLookupWord, TakesOneTrimmedWordOfLettersApostrophesAndHyphens) {
  // `std::nullopt` in a case means the text must be refused. The length cases show the 50 limit
  // counts UTF-16 units: twenty-five code points above U+FFFF (two units each, fifty in all) are
  // taken, while twenty-six (fifty-two units) are not. Unicode spaces are trimmed only at the
  // ends; a no-break space inside the word refuses it.
  const struct {
    const char* name;
    std::string typed;
    std::optional<std::string> word;
  } cases[] = {
      {"plain", "time", "time"},
      {"capitals", "Time", "Time"},
      {"trimmed", " \t time\n ", "time"},
      {"trimmed of Unicode spaces", "\u00A0\u2003time\u3000\uFEFF", "time"},
      {"inner apostrophe", "o'er", "o'er"},
      {"inner curly apostrophe", "o\u2019er", "o\u2019er"},
      {"leading apostrophe", "'tis", "'tis"},
      {"leading curly apostrophe", "\u2019tis", "\u2019tis"},
      {"trailing apostrophe", "poets'", "poets'"},
      {"hyphens", "well-born", "well-born"},
      {"trailing hyphen", "well-", "well-"},
      {"accented letters", "Zo\u00EB", "Zo\u00EB"},
      {"Greek", "\u1F14\u03C1\u03C9\u03C2", "\u1F14\u03C1\u03C9\u03C2"},
      {"Cyrillic", "\u0441\u043E\u043D", "\u0441\u043E\u043D"},
      {"ideographs", "\u65E5\u672C", "\u65E5\u672C"},
      {"modifier letter", "\u02B0a", "\u02B0a"},
      {"fifty letters", repeated("a", 50), repeated("a", 50)},
      {"fifty letters once trimmed", "  " + repeated("a", 50) + "  ", repeated("a", 50)},
      {"twenty-five letters past U+FFFF, fifty units", repeated("\U0001D49C", 25),
       repeated("\U0001D49C", 25)},
      {"empty", "", std::nullopt},
      {"only spaces", "   ", std::nullopt},
      {"two words", "two words", std::nullopt},
      {"punctuation", "rhyme!", std::nullopt},
      {"fifty-one letters", repeated("a", 51), std::nullopt},
      {"twenty-six letters past U+FFFF, fifty-two units", repeated("\U0001D49C", 26), std::nullopt},
      {"leading hyphen", "-time", std::nullopt},
      {"two leading apostrophes", "''tis", std::nullopt},
      {"only an apostrophe", "'", std::nullopt},
      {"left single quotation mark", "\u2018tis", std::nullopt},
      {"digit first", "1st", std::nullopt},
      {"digit inside", "ti4me", std::nullopt},
      {"no-break space inside", "ti\u00A0me", std::nullopt},
      {"combining mark", "cafe\u0301", std::nullopt},
      {"symbol", "\u00D7", std::nullopt},
      {"ill-formed UTF-8", "ti\xFFme", std::nullopt},
      {"overlong UTF-8", "\xC1\xA1", std::nullopt},
      {"UTF-8 surrogate", "\xED\xA0\x80", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(craft::rhymeLookupWord(c.typed), c.word) << c.name;
  }
}

// Each pair such as U+02C1 and U+02C2, or U+1D49C and U+1D49D, straddles the end of a run of
// letters, so an off-by-one in a range bound flips one of the pair.
TEST(RhymeLookupWord, KnowsTheUnicodeLettersAtTheEdgesOfTheirRuns) {
  const struct {
    char32_t codePoint;
    bool letter;
  } cases[] = {
      {U'A', true},    {U'Z', true},     {U'@', false},   {U'[', false},     {U'a', true},
      {U'z', true},    {U'0', false},    {0xAA, true},    {0xB5, true},      {0xBA, true},
      {0xD7, false},   {0xF7, false},    {0x2C1, true},   {0x2C2, false},    {0x300, false},
      {0x3A9, true},   {0x5D0, true},    {0x660, false},  {0x4E00, true},    {0x9FFF, true},
      {0x1D49C, true}, {0x1D49D, false}, {0x20000, true}, {0x10FFFF, false},
  };
  for (const auto& c : cases) {
    // Prints the code point in hex so that a failure names the boundary that broke.
    EXPECT_EQ(craft::isUnicodeLetter(c.codePoint), c.letter)
        << "U+" << std::hex << static_cast<std::uint32_t>(c.codePoint);
  }
}

// Every finder test uses the same `RhymeFinder::shared()` instance, so the finder is not rebuilt
// for each lookup.
const RhymeFinder& finder() { return RhymeFinder::shared(); }

// Lookups a poet would make, and what each list must and must not hold.
TEST(RhymeFinder, FindsWhatAPoetExpects) {
  // A "perfect" word must appear in the perfect list and a "notPerfect" word must not; a "slant"
  // word must appear in the slant list. Only membership is checked, never position or size, so the
  // lists may grow or reorder.
  const struct {
    const char* word;
    std::vector<std::string> perfect;
    std::vector<std::string> notPerfect;
    std::vector<std::string> slant;
  } cases[] = {
      {"time",
       {"rhyme", "climb", "crime", "sublime", "sometime"},
       {"time", "mine"},
       {"mine", "line", "come"}},
      {"love", {"dove", "above", "glove", "of"}, {"love", "move"}, {"move", "prove", "enough"}},
      {"night", {"light", "bright", "delight", "tonight"}, {"night"}, {"ride", "side", "inside"}},
      {"tree",
       {"free", "sea", "agree", "degree"},
       {"company", "probably", "the"},
       {"need", "probably"}},
      {"day", {"way", "away", "yesterday", "holiday"}, {"day", "a"}, {}},
      {"stand", {"understand", "hand", "land"}, {"stand"}, {}},
      // Read by the rules for words the dictionary lacks.
      {"o'er", {"more", "door", "before"}, {}, {}},
      {"\u2019tis", {"is", "his"}, {}, {}},
      {"ne'er", {"there", "care", "air"}, {}, {}},
      // A hyphenated word rhymes on its last part, and that part is not its own rhyme.
      {"well-born", {"corn", "horn"}, {"born"}, {}},
  };
  // Each word in a case is reported alongside the whole list it was checked against, so a failure
  // shows what was answered instead.
  for (const auto& c : cases) {
    const RhymeAnswer answer = finder().find(c.word);
    for (const std::string& word : c.perfect)
      EXPECT_TRUE(contains(answer.perfect, word))
          << c.word << " / " << word << " not perfect in: " << joined(answer.perfect);
    for (const std::string& word : c.notPerfect)
      EXPECT_FALSE(contains(answer.perfect, word))
          << c.word << " / " << word << " perfect in: " << joined(answer.perfect);
    for (const std::string& word : c.slant)
      EXPECT_TRUE(contains(answer.slant, word))
          << c.word << " / " << word << " not slant in: " << joined(answer.slant);
  }
}

// For every sample word: each list stays within `kMaxRhymes`, holds no word twice, shares no word
// with the other list, and never contains the looked-up word itself.
TEST(RhymeFinder, KeepsEachListShortDistinctAndApart) {
  for (const char* word : {"day", "me", "time", "night", "love", "orange", "fire", "silver"}) {
    const RhymeAnswer answer = finder().find(word);
    EXPECT_LE(answer.perfect.size(), RhymeFinder::kMaxRhymes) << word;
    EXPECT_LE(answer.slant.size(), RhymeFinder::kMaxRhymes) << word;
    const std::set<std::string> perfect(answer.perfect.begin(), answer.perfect.end());
    const std::set<std::string> slant(answer.slant.begin(), answer.slant.end());
    EXPECT_EQ(perfect.size(), answer.perfect.size()) << word << ": a perfect rhyme twice";
    EXPECT_EQ(slant.size(), answer.slant.size()) << word << ": a slant rhyme twice";
    for (const std::string& rhyme : answer.slant)
      EXPECT_EQ(perfect.count(rhyme), 0u) << word << ": " << rhyme << " in both lists";
    // A word that rhymed with itself would be counted in one of the two sets, making the sum
    // nonzero.
    EXPECT_EQ(perfect.count(word) + slant.count(word), 0u) << word << " rhymes with itself";
  }
  // Words with hundreds of rhymes fill both lists.
  const RhymeAnswer day = finder().find("day");
  // "day" has enough rhymes that both lists must be cut exactly at the cap.
  EXPECT_EQ(day.perfect.size(), RhymeFinder::kMaxRhymes);
  EXPECT_EQ(day.slant.size(), RhymeFinder::kMaxRhymes);
}

TEST(RhymeFinder, AnswersSparselyOrNotAtAllForWordsWithFewRhymes) {
  // Nothing rhymes perfectly with "orange", but the same closing consonants do.
  const RhymeAnswer orange = finder().find("orange");
  // For "orange", the perfect list must be empty, while "change" and "strange" must still appear
  // as slant rhymes.
  EXPECT_TRUE(orange.perfect.empty()) << joined(orange.perfect);
  EXPECT_TRUE(contains(orange.slant, "change")) << joined(orange.slant);
  EXPECT_TRUE(contains(orange.slant, "strange")) << joined(orange.slant);
  // A made-up word is only guessed from its spelling, which gives no sounds to rhyme on.
  const RhymeAnswer madeUp = finder().find("xqzvbrt");
  // A nonsense word must yield two empty lists rather than loose guesses.
  EXPECT_TRUE(madeUp.perfect.empty()) << joined(madeUp.perfect);
  EXPECT_TRUE(madeUp.slant.empty()) << joined(madeUp.slant);
}

// Returns the index of `word`, or `words.size()` when it is absent, so "less than size" means
// "present".
size_t positionOf(const std::vector<std::string_view>& words, std::string_view word) {
  return static_cast<size_t>(std::find(words.begin(), words.end(), word) - words.begin());
}

// Commonness decides the order: of the built-in words, "day" comes before "dey", and a finder
// answers in the order of its words, not of the alphabet.
TEST(RhymeFinder, RanksCommonWordsFirst) {
  // The built-in list is ordered by commonness, and the finder keeps at most all of those words
  // and drops fewer than a hundred of them.
  const std::vector<std::string_view> builtIn = RhymeFinder::builtInWords();
  // Words listed only with unstressed weak forms have nothing to rhyme on.
  EXPECT_LE(finder().wordCount(), builtIn.size());
  EXPECT_GT(finder().wordCount(), builtIn.size() - 100);
  EXPECT_LT(positionOf(builtIn, "day"), positionOf(builtIn, "dey"));
  // Without this check, the comparison above would also pass if "dey" were missing, since its
  // position would then equal the list's size.
  EXPECT_LT(positionOf(builtIn, "dey"), builtIn.size());
  EXPECT_LT(positionOf(builtIn, "love"), positionOf(builtIn, "dove"));

  const auto& dictionary = poetry::PronouncingDictionary::embedded();
  const struct {
    std::vector<std::string_view> words;
    std::vector<std::string> perfect;
  } cases[] = {
      {{"day", "way", "dey", "hay", "pray"}, {"day", "way", "dey", "hay"}},
      {{"hay", "dey", "way", "day", "pray"}, {"hay", "dey", "way", "day"}},
  };
  for (const auto& c : cases) {
    // A small finder over a given word list answers in that list's order. The second case reverses
    // the first and gets its perfect rhymes reversed, and "pray" is left out of both as the
    // looked-up word.
    const RhymeFinder small(c.words, dictionary);
    EXPECT_EQ(small.find("pray").perfect, c.perfect);
  }
  // Of the hundreds of perfect rhymes of "hay", the sixty answered are the commonest.
  const RhymeAnswer hay = finder().find("hay");
  // With its perfect list cut at the cap, "hay" must keep the common "day", drop the rare "dey"
  // and lead with "they".
  EXPECT_TRUE(contains(hay.perfect, "day")) << joined(hay.perfect);
  EXPECT_FALSE(contains(hay.perfect, "dey")) << joined(hay.perfect);
  EXPECT_EQ(hay.perfect.front(), "they") << joined(hay.perfect);
}

// The built-in words leave out the debris of the frequency list, and slurs.
TEST(RhymeFinder, LeavesOutLettersInitialsAndPiecesOfContractions) {
  const std::vector<std::string_view> builtIn = RhymeFinder::builtInWords();
  // These must be absent (position equals size): single letters, pieces of contractions such as
  // "ll" and "ve", initialisms and a slur.
  for (const char* word : {"a", "t", "s", "ll", "re", "ve", "mr", "tv", "fbi", "aren", "wetback"})
    EXPECT_EQ(positionOf(builtIn, word), builtIn.size()) << word;
  // These must be present, including the capitalised "I" and "O" and archaic forms such as "thee".
  for (const char* word : {"I", "O", "ye", "thee", "oh", "day", "rhyme"})
    EXPECT_LT(positionOf(builtIn, word), builtIn.size()) << word;
  // "don" counts as never seen: its count is that of "don't".
  EXPECT_GT(positionOf(builtIn, "don"), positionOf(builtIn, "dawn"));
}

// The route on a real service over loopback, with a signed-in account.
class RhymeRouteTest : public ::testing::Test {
 protected:
  // Everything is rebuilt for each test, with a 64 KiB body limit, so each test starts with its
  // own account, session token and lookup count. The listener lambda captures `this`, so the
  // thread must finish before the fixture is destroyed.
  void SetUp() override {
    ASSERT_TRUE(initialiseCrypto());
    char folder[] = "/tmp/kovani-rhymes-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    context_ = std::make_unique<ServiceContext>(folder_ + "/kovani.sqlite3", "http://localhost",
                                                folder_ + "/outbox.log");
    const auto userId =
        createAccount(context_->storage(), "poet@example.org", "a long password", "free");
    ASSERT_TRUE(userId);
    token_ = startSession(context_->storage(), *userId);
    router_ = std::make_unique<Router>(server_, 64 * 1024);
    addRhymeRoutes(*router_, *context_);
    // Bound and listening before the client connects: the connection waits in the queue
    // until the server takes it.
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() acts only on a running server.
    ASSERT_TRUE(answersOnLoopback(port_));
  }
  // Stopping ends `listen_after_bind`, so the join returns. The router goes before the context it
  // was given; `server_` is a member and is destroyed with the fixture afterward.
  void TearDown() override {
    server_.stop();
    if (thread_.joinable()) thread_.join();
    router_.reset();
    context_.reset();
    std::filesystem::remove_all(folder_);
  }

  // Sends the body as JSON, with the session's bearer token unless `signedIn` is false. An empty
  // `Result` means no response arrived.
  httplib::Result post(const std::string& body, bool signedIn = true) {
    httplib::Client client("127.0.0.1", port_);
    httplib::Headers headers;
    if (signedIn) headers.emplace("Authorization", "Bearer " + token_);
    return client.Post("/api/v1/desk/rhymes/", headers, body, "application/json");
  }

  std::string folder_;
  std::unique_ptr<ServiceContext> context_;
  std::string token_;
  ServiceHttpServer server_;
  std::unique_ptr<Router> router_;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(RhymeRouteTest, AnswersTheTrimmedWordWithItsRhymes) {
  // The answer echoes the trimmed word with its capital kept ("  Time " gives "Time"), yet the
  // lookup still finds the lowercase rhymes.
  const auto result = post(R"({"word":"  Time "})");
  ASSERT_TRUE(result);
  ASSERT_EQ(result->status, 200) << result->body;
  const json answer = json::parse(result->body);
  EXPECT_EQ(answer["word"], "Time");
  ASSERT_TRUE(answer["perfect"].is_array());
  ASSERT_TRUE(answer["slant"].is_array());
  // Exactly three members (word, perfect, slant), so any extra field fails the test.
  EXPECT_EQ(answer.size(), 3u);
  const auto perfect = answer["perfect"].get<std::vector<std::string>>();
  EXPECT_TRUE(contains(perfect, "rhyme")) << joined(perfect);
  EXPECT_TRUE(contains(perfect, "climb")) << joined(perfect);
}

// Every refusal is a 400 with code "invalid_request", and "field" names the offending member: an
// unknown member like "lang" is named itself even though "word" is valid.
TEST_F(RhymeRouteTest, RefusesAnythingButOneWord) {
  const struct {
    const char* name;
    std::string body;
    int status;
    std::string field;
  } cases[] = {
      {"two words", R"({"word":"two words"})", 400, "word"},
      {"punctuation", R"({"word":"rhyme!"})", 400, "word"},
      {"empty", R"({"word":""})", 400, "word"},
      {"blank", R"({"word":"   "})", 400, "word"},
      {"fifty-one letters", R"({"word":")" + repeated("a", 51) + R"("})", 400, "word"},
      {"not a string", R"({"word":7})", 400, "word"},
      {"missing", R"({})", 400, "word"},
      {"another member", R"({"word":"time","lang":"en"})", 400, "lang"},
  };
  for (const auto& c : cases) {
    const auto result = post(c.body);
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(result->status, c.status) << c.name;
    // Parsing without exceptions turns a body that is not JSON into a discarded value, so the
    // checks below fail instead of throwing.
    const json answer = json::parse(result->body, nullptr, false);
    EXPECT_EQ(answer["error"]["code"], "invalid_request") << c.name << ": " << result->body;
    EXPECT_EQ(answer["error"]["field"], c.field) << c.name << ": " << result->body;
  }
  // A body that is not JSON is only checked for its 400 status, not for its error fields.
  const auto notJson = post("word=time");
  ASSERT_TRUE(notJson);
  EXPECT_EQ(notJson->status, 400);
}

TEST_F(RhymeRouteTest, NeedsASignedInAccount) {
  const auto result = post(R"({"word":"time"})", false);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 401);
  EXPECT_EQ(json::parse(result->body)["error"]["code"], "unauthorized");
}

// The first `kRhymeLookupsPerMinute` valid lookups succeed. The 400 in between is answered as a
// 400, not a 429, and is not counted. The next valid lookup is refused with a Retry-After of 1 to
// 60 seconds.
TEST_F(RhymeRouteTest, LimitsLookupsPerAccountAndSaysWhenToComeBack) {
  for (int i = 0; i < kRhymeLookupsPerMinute; ++i) {
    const auto result = post(R"({"word":"moon"})");
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << "lookup " << i + 1 << ": " << result->body;
  }
  // Refused bodies were not counted, and do not count now.
  const auto refused = post(R"({"word":"two words"})");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  const auto limited = post(R"({"word":"moon"})");
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->status, 429);
  EXPECT_EQ(json::parse(limited->body)["error"]["code"], "rate_limited");
  // `atoi` gives 0 for a missing or non-numeric header, which the lower bound then catches.
  const int retryAfter = std::atoi(limited->get_header_value("Retry-After").c_str());
  EXPECT_GE(retryAfter, 1);
  EXPECT_LE(retryAfter, 60);
}

}  // namespace
}  // namespace kovani::server
