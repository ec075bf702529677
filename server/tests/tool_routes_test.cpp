#include "tools/tool_routes.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "auth/crypto.h"
#include "desk/desk_routes.h"
#include "desk/draft_records.h"
#include "desk/drafts.h"
#include "http/router.h"
#include "service_context.h"
#include "serving.h"
#include "text/document_text.h"

namespace kovani::server {
namespace {

using nlohmann::json;

// The tool routes over HTTP on loopback, with the draft and account routes beside them, on a
// fresh database for each test.
class ToolRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(initialiseCrypto());
    char folder[] = "/tmp/kovani-tools-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    context_ = std::make_unique<ServiceContext>(folder_ + "/kovani.sqlite3", "http://localhost",
                                                folder_ + "/outbox.log");
    owner_ = account("writer@example.org", token_);
    other_ = account("other@example.org", "token-of-the-other-writer");

    server_ = std::make_unique<ServiceHttpServer>();
    router_ = std::make_unique<Router>(*server_, 2 * 1024 * 1024);
    addAccountRoutes(*router_, *context_);
    addDraftRoutes(*router_, *context_);
    addToolRoutes(*router_, *context_);
    // Bound and listening before the first request: connections wait in the queue until the
    // server thread accepts them.
    port_ = server_->bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    serving_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() acts only on a running server.
    ASSERT_TRUE(answersOnLoopback(port_));
  }

  void TearDown() override {
    if (serving_.joinable()) {
      server_->stop();
      serving_.join();
    }
    router_.reset();
    server_.reset();
    context_.reset();
    std::filesystem::remove_all(folder_);
  }

  int64_t account(const std::string& email, const std::string& token) {
    Storage& storage = context_->storage();
    const int64_t id = storage.accounts().create({email, "hash", "free", 50, isoNow()}).value();
    storage.sessions().start(sha256Hex(token), id, isoNow());
    return id;
  }

  Draft create(const std::string& kind, const std::string& text, int64_t userId = 0) {
    const auto created = createDraft(context_->storage(), userId ? userId : owner_,
                                     {"client-" + std::to_string(++clients_), kind, "Title",
                                      keptDocument(documentOfText(text))});
    EXPECT_FALSE(created.refused());
    return created.value().draft;
  }

  struct Answer {
    int status = 0;
    json body;
    std::string retryAfter;
  };

  Answer send(const std::string& method, const std::string& path, const std::string& body = "",
              const std::string& token = "token-of-the-writer") {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(30, 0);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    httplib::Result result = method == "GET" ? client.Get(path.c_str(), headers)
                             : method == "PUT"
                                 ? client.Put(path.c_str(), headers, body, "application/json")
                                 : client.Post(path.c_str(), headers, body, "application/json");
    if (!result) {
      ADD_FAILURE() << method << " " << path << " got no answer";
      return {};
    }
    Answer answer{result->status, json::parse(result->body, nullptr, false),
                  result->get_header_value("Retry-After")};
    return answer;
  }

  std::string toolPath(const Draft& draft, const std::string& tool) {
    return "/api/v1/desk/drafts/" + std::to_string(draft.id) + "/tools/" + tool + "/";
  }

  Answer runTool(const Draft& draft, const std::string& tool, json input = json::object(),
                 std::optional<int64_t> baseRev = std::nullopt) {
    const json body = {{"runId", "run-" + std::to_string(++runs_) + "-routes"},
                       {"baseRev", baseRev.value_or(draft.rev)},
                       {"input", input}};
    return send("POST", toolPath(draft, tool), body.dump());
  }

  Answer correct(const Draft& draft, const json& body) {
    return send("PUT", "/api/v1/desk/drafts/" + std::to_string(draft.id) + "/scansion/",
                body.dump());
  }

  int64_t credits() { return context_->storage().accounts().find(owner_)->credits; }

  const std::string token_ = "token-of-the-writer";
  std::string folder_;
  std::unique_ptr<ServiceContext> context_;
  std::unique_ptr<ServiceHttpServer> server_;
  std::unique_ptr<Router> router_;
  std::thread serving_;
  int port_ = 0;
  int64_t owner_ = 0;
  int64_t other_ = 0;
  int clients_ = 0;
  int runs_ = 0;
};

struct BodyCase {
  const char* name;
  const char* tool;
  std::string body;   // "{rev}" stands for the draft's revision
  const char* field;  // "" when the refusal names none
};

// Every rule of the strict run request refuses with 400 `invalid_request` and names the
// member at fault; nothing runs and nothing is charged.
TEST_F(ToolRoutesTest, ARunRequestThatBreaksARuleIsRefused) {
  const std::string text501(501, 'a');
  const BodyCase cases[] = {
      {"not JSON", "analyze", "runId", ""},
      {"not an object", "analyze", "[]", ""},
      {"no run id", "analyze", R"({"baseRev":{rev}})", "runId"},
      {"a short run id", "analyze", R"({"runId":"abc","baseRev":{rev}})", "runId"},
      {"a run id with a space", "analyze", R"({"runId":"run id 0001","baseRev":{rev}})", "runId"},
      {"a run id of 65", "analyze", R"({"runId":")" + std::string(65, 'r') + R"(","baseRev":1})",
       "runId"},
      {"no revision", "analyze", R"({"runId":"run-00000001"})", "baseRev"},
      {"a negative revision", "analyze", R"({"runId":"run-00000001","baseRev":-1})", "baseRev"},
      {"a revision past 32 bits", "analyze", R"({"runId":"run-00000001","baseRev":2147483648})",
       "baseRev"},
      {"a revision as text", "analyze", R"({"runId":"run-00000001","baseRev":"1"})", "baseRev"},
      {"a member of no run", "analyze", R"({"runId":"run-00000001","baseRev":{rev},"text":"x"})",
       "text"},
      {"an input that is a list", "analyze",
       R"({"runId":"run-00000001","baseRev":{rev},"input":[]})", "input"},
      {"input for the analysis", "analyze",
       R"({"runId":"run-00000001","baseRev":{rev},"input":{"reportKey":"echoes"}})",
       "input.reportKey"},
      {"a report without its key", "report", R"({"runId":"run-00000001","baseRev":{rev}})",
       "input.reportKey"},
      {"an unknown report", "report",
       R"({"runId":"run-00000001","baseRev":{rev},"input":{"reportKey":"rhymes"}})",
       "input.reportKey"},
      {"a report with more", "report",
       R"({"runId":"run-00000001","baseRev":{rev},"input":{"reportKey":"echoes","x":1}})",
       "input.x"},
      {"a quoted cost of 3", "poem-rater",
       R"({"runId":"run-00000001","baseRev":{rev},"input":{"quotedCost":3}})", "input.quotedCost"},
      {"a confirmation that is false", "poem-rater",
       R"({"runId":"run-00000001","baseRev":{rev},"input":{"confirmNotPoem":false}})",
       "input.confirmNotPoem"},
      {"a premise for the poem rater", "poem-rater",
       R"({"runId":"run-00000001","baseRev":{rev},"input":{"premise":"An aim"}})", "input.premise"},
      {"a blank premise", "story-rater",
       R"({"runId":"run-00000001","baseRev":{rev},"input":{"premise":"   "}})", "input.premise"},
      {"a premise of 501", "story-rater",
       R"({"runId":"run-00000001","baseRev":{rev},"input":{"premise":")" + text501 + R"("}})",
       "input.premise"},
      {"a selection of 19", "passage-feedback",
       R"({"runId":"run-00000001","baseRev":{rev},"input":{"selectionText":")" +
           std::string(19, 's') + R"("}})",
       "input.selectionText"},
      {"a selection of 5001", "passage-feedback",
       R"({"runId":"run-00000001","baseRev":{rev},"input":{"selectionText":")" +
           std::string(5001, 's') + R"("}})",
       "input.selectionText"},
      {"input for read-aloud", "read-aloud",
       R"({"runId":"run-00000001","baseRev":{rev},"input":{"voice":"low"}})", "input.voice"},
  };
  const Draft poem = create("poem", "A poem of lines");
  const Draft story = create("story", "A story of sentences.");
  const int64_t before = credits();
  for (const BodyCase& test : cases) {
    SCOPED_TRACE(test.name);
    const Draft& draft = std::string(test.tool).starts_with("story") ? story : poem;
    std::string body = test.body;
    if (const size_t at = body.find("{rev}"); at != std::string::npos)
      body.replace(at, 5, std::to_string(draft.rev));
    const Answer answer = send("POST", toolPath(draft, test.tool), body);
    EXPECT_EQ(answer.status, 400);
    ASSERT_TRUE(answer.body.contains("error")) << answer.body;
    EXPECT_EQ(answer.body["error"]["code"], "invalid_request");
    if (*test.field) EXPECT_EQ(answer.body["error"].value("field", ""), test.field);
  }
  EXPECT_EQ(credits(), before);
}

struct PathCase {
  const char* name;
  std::string path;
  std::string token;
  int status;
  const char* code;
};

// A tool key outside the catalogue is no route, another account's draft is not found, and no
// session is unauthorized.
TEST_F(ToolRoutesTest, ARunOfNoToolOrNoDraftOfTheAccountIsRefused) {
  const Draft poem = create("poem", "Mine");
  const Draft theirs = create("poem", "Theirs", other_);
  const std::string body = json{{"runId", "run-00000001"}, {"baseRev", 1}}.dump();
  const PathCase cases[] = {
      {"an unknown tool", toolPath(poem, "poem-reader"), token_, 404, "not_found"},
      {"a tool key in capitals", toolPath(poem, "ANALYZE"), token_, 404, "not_found"},
      {"another account's draft", toolPath(theirs, "analyze"), token_, 404, "not_found"},
      {"a draft of no one", "/api/v1/desk/drafts/999999/tools/analyze/", token_, 404, "not_found"},
      {"no session", toolPath(poem, "analyze"), "", 401, "unauthorized"},
      {"an ended session", toolPath(poem, "analyze"), "token-never-started", 401, "unauthorized"},
  };
  for (const PathCase& test : cases) {
    SCOPED_TRACE(test.name);
    const Answer answer = send("POST", test.path, body, test.token);
    EXPECT_EQ(answer.status, test.status);
    EXPECT_EQ(answer.body["error"]["code"], test.code);
  }
}

// A run on a revision the draft has left answers 409 with the draft record as the draft
// routes give it.
TEST_F(ToolRoutesTest, AStaleRevisionAnswersTheDraftRecord) {
  const Draft poem = create("poem", "Stale\nlines");
  const Answer answer = runTool(poem, "analyze", json::object(), poem.rev + 1);
  EXPECT_EQ(answer.status, 409);
  EXPECT_EQ(answer.body["outcome"], "stale");
  const Answer loaded = send("GET", "/api/v1/desk/drafts/" + std::to_string(poem.id) + "/");
  ASSERT_EQ(loaded.status, 200);
  EXPECT_EQ(answer.body["server"], loaded.body["document"]);
  EXPECT_EQ(answer.body["server"]["body"], "Stale\nlines");
}

struct RefusedCase {
  const char* name;
  const char* tool;
  const char* kind;
  std::string text;
  json input;
  int status;
  const char* code;
};

// The tools this service does not run yet, a kind the tool does not read and a text past the
// analysis cap are refused with their code; none costs anything.
TEST_F(ToolRoutesTest, RefusedRunsAnswerTheirCodeAndCostNothing) {
  std::string lines;
  for (int i = 0; i < 201; ++i) lines += "a line\n";
  lines.pop_back();
  const RefusedCase cases[] = {
      {"poem rater", "poem-rater", "poem", "A poem", json::object(), 501, "not_available"},
      {"story checker",
       "story-checker",
       "story",
       "A story.",
       {{"quotedCost", 1}},
       501,
       "not_available"},
      {"passage note",
       "passage-feedback",
       "story",
       "A story.",
       {{"selectionText", "A story of twenty letters."}},
       501,
       "not_available"},
      {"read-aloud", "read-aloud", "poem", "A poem", json::object(), 501, "not_available"},
      {"an AI report",
       "report",
       "poem",
       "A poem",
       {{"reportKey", "cliched-rhymes"}},
       501,
       "not_available"},
      {"the arc", "arc", "poem", "A poem", json::object(), 501, "not_available"},
      {"the analysis of a story", "analyze", "story", "A story.", json::object(), 422,
       "unsupported_kind"},
      {"the analysis of 201 lines", "analyze", "poem", lines, json::object(), 413,
       "payload_too_large"},
  };
  const int64_t before = credits();
  for (const RefusedCase& test : cases) {
    SCOPED_TRACE(test.name);
    const Answer answer = runTool(create(test.kind, test.text), test.tool, test.input);
    EXPECT_EQ(answer.status, test.status);
    EXPECT_EQ(answer.body["error"]["code"], test.code);
    if (test.status == 501)
      EXPECT_EQ(answer.body["error"]["message"], "This tool is not offered by this service yet.");
  }
  EXPECT_EQ(credits(), before);
}

// The analysis and the computed reports answer their result for free; the same run again is
// a replay of it, and another run on the same text its kept copy.
TEST_F(ToolRoutesTest, TheFreeToolsAnswerTheirResults) {
  const Draft poem =
      create("poem", "Shall I compare thee to a summer's day?\nThou art more lovely");
  const Answer analysis = runTool(poem, "analyze");
  ASSERT_EQ(analysis.status, 200) << analysis.body;
  EXPECT_EQ(analysis.body["runId"], "run-1-routes");
  EXPECT_EQ(analysis.body["cached"], false);
  EXPECT_EQ(analysis.body["cost"], 0);
  EXPECT_TRUE(analysis.body["preRunVersionId"].is_null());
  const json& lines = analysis.body["result"]["analysis"]["lines"];
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["syllables"], 10);
  EXPECT_TRUE(analysis.body["result"]["checks"].is_null());

  const json replayBody = {{"runId", "run-1-routes"}, {"baseRev", poem.rev}};
  const Answer replay = send("POST", toolPath(poem, "analyze"), replayBody.dump());
  EXPECT_EQ(replay.status, 200);
  EXPECT_EQ(replay.body["runId"], "run-1-routes");
  EXPECT_EQ(replay.body["cached"], true);
  EXPECT_EQ(replay.body["result"], analysis.body["result"]);

  const Answer echoes = runTool(poem, "report", {{"reportKey", "echoes"}});
  ASSERT_EQ(echoes.status, 200) << echoes.body;
  EXPECT_EQ(echoes.body["result"]["report"], "echoes");
  EXPECT_EQ(echoes.body["result"]["ok"], true);
  EXPECT_EQ(echoes.body["cost"], 0);
  EXPECT_EQ(runTool(poem, "report", {{"reportKey", "echoes"}}).body["cached"], true);
  const Answer tags = runTool(poem, "report", {{"reportKey", "dialogue-tags"}});
  ASSERT_EQ(tags.status, 200);
  EXPECT_EQ(tags.body["result"]["ok"], false);
  EXPECT_EQ(tags.body["result"]["error"], "wrong-kind");
}

// A correction is kept per draft under its word's key and read by the next analysis; null
// removes it.
TEST_F(ToolRoutesTest, ACorrectionChangesTheNextAnalysis) {
  const Draft poem = create("poem", "The Fire burns\nand fire dies");
  auto fireOn = [](const Answer& analysis, size_t line) {
    for (const json& word : analysis.body["result"]["analysis"]["lines"][line]["words"])
      if (word["word"] == "fire" || word["word"] == "Fire") return word;
    return json();
  };
  const Answer before = runTool(poem, "analyze");
  ASSERT_EQ(before.status, 200);
  const int usual = fireOn(before, 0)["syllables"];
  const int corrected = usual == 1 ? 2 : 1;

  const Answer set = correct(poem, {{"word", "  Fire "}, {"syllables", corrected}});
  ASSERT_EQ(set.status, 200) << set.body;
  EXPECT_EQ(set.body, (json{{"overrides", {{"fire", {{"syllables", corrected}}}}}}));
  const Answer after = runTool(poem, "analyze");
  EXPECT_EQ(after.body["cached"], false);
  for (size_t line : {0u, 1u}) {
    EXPECT_EQ(fireOn(after, line)["syllables"], corrected);
    EXPECT_EQ(fireOn(after, line)["overridden"], true);
  }
  EXPECT_EQ(after.body["result"]["overrides"], set.body["overrides"]);

  const Answer removed = correct(poem, {{"word", "fire"}, {"syllables", nullptr}});
  ASSERT_EQ(removed.status, 200);
  EXPECT_EQ(removed.body, (json{{"overrides", json::object()}}));
  const Answer back = runTool(poem, "analyze");
  EXPECT_EQ(fireOn(back, 0)["overridden"], false);
  EXPECT_EQ(back.body["result"], before.body["result"]);
}

struct CorrectionCase {
  const char* name;
  json body;
  const char* field;
};

TEST_F(ToolRoutesTest, ACorrectionThatBreaksARuleIsRefused) {
  const Draft poem = create("poem", "Words");
  const CorrectionCase cases[] = {
      {"two words", {{"word", "two words"}, {"syllables", 2}}, "word"},
      {"punctuation", {{"word", "rhyme!"}, {"syllables", 2}}, "word"},
      {"a number", {{"word", "1999"}, {"syllables", 2}}, "word"},
      {"blank", {{"word", "   "}, {"syllables", 2}}, "word"},
      {"51 letters", {{"word", std::string(51, 'a')}, {"syllables", 2}}, "word"},
      {"no word", {{"syllables", 2}}, "word"},
      {"no syllables", {{"word", "fire"}}, "syllables"},
      {"no syllables at all", {{"word", "fire"}, {"syllables", 0}}, "syllables"},
      {"31 syllables", {{"word", "fire"}, {"syllables", 31}}, "syllables"},
      {"syllables as text", {{"word", "fire"}, {"syllables", "2"}}, "syllables"},
      {"a stress", {{"word", "fire"}, {"syllables", 2}, {"stress", "10"}}, "stress"},
  };
  for (const CorrectionCase& test : cases) {
    SCOPED_TRACE(test.name);
    const Answer answer = correct(poem, test.body);
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body["error"]["code"], "invalid_request");
    EXPECT_EQ(answer.body["error"]["field"], test.field);
  }
  const Draft theirs = create("poem", "Theirs", other_);
  EXPECT_EQ(correct(theirs, {{"word", "fire"}, {"syllables", 2}}).status, 404);
  EXPECT_EQ(correct(poem, {{"word", "o\u2019er"}, {"syllables", 1}}).status, 200);
}

// Without review runs the list is empty; a short id that was never given, or is not one, is
// not found.
TEST_F(ToolRoutesTest, PastRunsListAndOpenByShortId) {
  const Draft poem = create("poem", "Runs");
  ASSERT_EQ(runTool(poem, "analyze").status, 200);
  const std::string runs = "/api/v1/desk/drafts/" + std::to_string(poem.id) + "/runs/";
  const Answer list = send("GET", runs);
  EXPECT_EQ(list.status, 200);
  EXPECT_EQ(list.body, (json{{"runs", json::array()}}));
  for (const std::string& shortId : {std::string("abcdef"), std::string("abcde"),
                                     std::string(33, 'a'), std::string("abc.def")}) {
    SCOPED_TRACE(shortId);
    const Answer answer = send("GET", runs + shortId + "/");
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(answer.body["error"]["code"], "not_found");
  }
  const Draft theirs = create("poem", "Theirs", other_);
  EXPECT_EQ(send("GET", "/api/v1/desk/drafts/" + std::to_string(theirs.id) + "/runs/").status, 404);
}

// The account offers the capabilities of the tools that run.
TEST_F(ToolRoutesTest, TheAccountNamesTheToolCapabilities) {
  const Answer account = send("GET", "/api/v1/desk/account/");
  ASSERT_EQ(account.status, 200);
  const json& capabilities = account.body["apiCapabilities"];
  for (const char* offered : {"craft", "reports"})
    EXPECT_NE(std::find(capabilities.begin(), capabilities.end(), offered), capabilities.end())
        << offered;
  for (const char* absent : {"submit_review", "passage_feedback", "read_aloud", "arc"})
    EXPECT_EQ(std::find(capabilities.begin(), capabilities.end(), absent), capabilities.end())
        << absent;
}

}  // namespace
}  // namespace kovani::server
