/*
 * Exercises the tool-run path against SQLite storage: charging and replays, results reused for the
 * same text, versions kept before paid runs, stale revisions, refusals, run ids, scansion
 * corrections, rate windows, pruning of free results, and listing and opening kept runs. The
 * fixture registers readers for some review tools in SetUp. Its helpers create and save drafts and
 * call runTool with either those readers or builtToolReaders() and the shared policy_. ran()
 * unwraps the outcome of a run that ran. The last tests check the correction word rule and the
 * catalogue's prices, limits and capabilities without storage.
 */
#include "tools/tool_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "auth/crypto.h"
#include "desk/drafts.h"
#include "http/refusal_answer.h"
#include "sqlite_fixture.h"
#include "store/sqlite/database.h"
#include "text/document_text.h"
#include "tools/scansion_corrections.h"
#include "tools/tool_catalogue.h"
#include "tools/tool_readers.h"

namespace kovani::server {
namespace {

using nlohmann::json;

// The run machinery against the SQLite storage. Tools this service does not build yet are
// given readers here (a rating that counts its calls), so that charging, replays, kept versions
// and short ids are proven on the path the next tools will take.
class ToolRunsTest : public SqliteFixture {
 protected:
  // Crypto is initialised before the base fixture's SetUp, and the test stops if it fails; the
  // base fixture supplies storage_, owner_, other_ and path_ used by every helper below.
  void SetUp() override {
    ASSERT_TRUE(initialiseCrypto());
    SqliteFixture::SetUp();
    // The rater counts each call in ratings_ and echoes the subject text as its verdict, so a test
    // can tell both whether a reader ran and which text it saw.
    readers_.add("poem-rater", [this](const ToolSubject& subject) {
      ++ratings_;
      return json{{"overallScore", 7}, {"oneLineVerdict", std::string(subject.text)}};
    });
    // Two grammar issues and one weak line make the issueCount of 3 that the listing test expects;
    // the one strength is not part of that count.
    readers_.add("poem-checker", [](const ToolSubject&) {
      return json{{"overallVerdict", "Two slips."},
                  {"grammarIssues", json::array({json::object(), json::object()})},
                  {"weakLines", json::array({json::object()})},
                  {"strengths", json::array({"the turn"})}};
    });
    // Minimal readers, so story ratings and read-aloud can run; neither counts its calls.
    readers_.add("story-rater", [](const ToolSubject&) { return json{{"overallScore", 5}}; });
    readers_.add("read-aloud", [](const ToolSubject&) { return json{{"durationSec", 1}}; });
  }

  // Each call takes a new "client-N" id from clients_, so two drafts never share a client id; the
  // body is the given plain text turned into a kept document.
  Draft create(const std::string& kind, const std::string& text) {
    const auto created = createDraft(*storage_, owner_,
                                     {"client-" + std::to_string(++clients_), kind, "Title",
                                      keptDocument(documentOfText(text))});
    EXPECT_FALSE(created.refused());
    return created.value().draft;
  }

  // Saves `text` as the draft's next revision; answers the draft.
  Draft save(const Draft& draft, const std::string& text) {
    // The base revision passed is draft.rev, so the draft handed in must be the current one; the
    // draft is read back afterwards so the caller gets its new rev.
    const auto saved = saveDraft(*storage_, owner_, draft.id,
                                 {"op-" + std::to_string(++clients_) + "-save", draft.rev,
                                  keptDocument(documentOfText(text)), std::nullopt});
    EXPECT_FALSE(saved.refused());
    return storage_->drafts().find(owner_, draft.id).value();
  }

  // Defaults: base revision is the draft's own rev (not stale), readers are the fixture's
  // readers_, and a userId of 0 means owner_. For example run("analyze", poem, id, {},
  // std::nullopt, &builtToolReaders()) runs the service's own analyzer as the owner.
  Outcome<ToolRunOutcome> run(const std::string& toolKey, const Draft& draft,
                              const std::string& runId, ToolInput input = {},
                              std::optional<int64_t> baseRev = std::nullopt,
                              const ToolReaders* readers = nullptr, int64_t userId = 0) {
    const ToolEntry* tool = toolNamed(toolKey);
    EXPECT_NE(tool, nullptr) << toolKey;
    return runTool(*storage_, readers ? *readers : readers_, userId ? userId : owner_, draft.id,
                   *tool, {runId, baseRev.value_or(draft.rev), std::move(input)}, policy_);
  }

  // The answer of a run that ran; fails the test for any other outcome.
  RanTool ran(const Outcome<ToolRunOutcome>& outcome) {
    // A default RanTool is returned after a failure so the calling test goes on and reports its
    // remaining checks.
    if (outcome.refused()) {
      ADD_FAILURE() << "refused: " << apiErrorOf(outcome.refusal()).code;
      return {};
    }
    if (!std::holds_alternative<RanTool>(outcome.value())) {
      ADD_FAILURE() << "stale";
      return {};
    }
    return std::get<RanTool>(outcome.value());
  }

  // The owner's balance, read fresh from storage on each call.
  int64_t credits() { return storage_->accounts().find(owner_)->credits; }

  // A ToolInput with only the report key set, as the report tool takes.
  ToolInput report(const std::string& key) {
    ToolInput input;
    input.reportKey = key;
    return input;
  }

  ToolReaders readers_;
  // The first two fields are the runs allowed per window and the window length in seconds: the
  // rate test sets them to 2 and 60 and gets a third run refused with 50 seconds to wait. The
  // clock is fixed, so window arithmetic gives the same answer on every run.
  ToolRunPolicy policy_{600, 60, 8, [] { return int64_t{1'700'000'000}; }};
  // Counts only calls of the fixture's poem-rater; readers built inside a test do not touch it.
  int ratings_ = 0;
  // Shared by create and save, so every client id and save op id in a test is different.
  int clients_ = 0;
};

// A paid run is charged once: its replay and the same tool on the same text answer the kept
// result for nothing, and only new text runs (and charges) again.
TEST_F(ToolRunsTest, ARunIsChargedOnceAndItsReplayAnswersTheSameResultFree) {
  const Draft poem = create("poem", "The rose is red");
  // The starting balance comes from the base fixture; the test checks charges relative to it.
  const int64_t before = credits();

  // The first rating of this text is read, charged one credit and keeps a "pre_run" version
  // holding the text as it was.
  const RanTool first = ran(run("poem-rater", poem, "run-00000001"));
  EXPECT_FALSE(first.cached);
  EXPECT_EQ(first.cost, 1);
  EXPECT_EQ(credits(), before - 1);
  ASSERT_TRUE(first.preRunVersionId.has_value());
  const Version kept = storage_->versions().find(poem.id, *first.preRunVersionId).value();
  EXPECT_EQ(kept.origin, "pre_run");
  EXPECT_EQ(kept.body, "The rose is red");
  const std::string shortId = first.result().at("shortId");
  EXPECT_EQ(first.result().at("tool"), "poem-rater");
  EXPECT_EQ(first.result().at("versionNumber"), kept.versionNumber);
  // The permalink is built from the run's own short id.
  EXPECT_EQ(first.result().at("permalinkPath"), "/runs/" + shortId + "/");
  EXPECT_EQ(first.result().at("verdict").at("oneLineVerdict"), "The rose is red");

  // The same run id again answers the recorded run: same result and the same kept version, and
  // nothing is charged.
  const RanTool replay = ran(run("poem-rater", poem, "run-00000001"));
  EXPECT_TRUE(replay.cached);
  EXPECT_EQ(replay.cost, 0);
  EXPECT_EQ(replay.result(), first.result());
  EXPECT_EQ(replay.preRunVersionId, first.preRunVersionId);

  // A new run id on unchanged text reuses the kept result, but no second version is kept, so
  // preRunVersionId is empty and the version count stays at 1.
  const RanTool again = ran(run("poem-rater", poem, "run-00000002"));
  EXPECT_TRUE(again.cached);
  EXPECT_EQ(again.cost, 0);
  EXPECT_EQ(again.result(), first.result());
  EXPECT_EQ(again.preRunVersionId, std::nullopt);
  EXPECT_EQ(credits(), before - 1);
  EXPECT_EQ(ratings_, 1);
  EXPECT_EQ(storage_->versions().count(poem.id), 1);

  // New text misses the kept result: the reader runs again, a second credit is charged and a new
  // version is kept with the next number.
  const Draft edited = save(poem, "The rose is white");
  const RanTool fresh = ran(run("poem-rater", edited, "run-00000003"));
  EXPECT_FALSE(fresh.cached);
  EXPECT_EQ(fresh.cost, 1);
  EXPECT_EQ(credits(), before - 2);
  EXPECT_NE(fresh.result().at("shortId"), shortId);
  EXPECT_EQ(fresh.result().at("versionNumber"), kept.versionNumber + 1);
  EXPECT_EQ(ratings_, 2);
}

// Two review tools on the same state keep one version between them; a free tool keeps none.
TEST_F(ToolRunsTest, RunsOnOneStateShareTheVersionKeptBeforeThem) {
  const Draft poem = create("poem", "One state");
  // Rater and checker run on the same revision, so the checker finds the version the rater kept
  // rather than keeping its own.
  const RanTool rating = ran(run("poem-rater", poem, "run-00000001"));
  const RanTool check = ran(run("poem-checker", poem, "run-00000002"));
  EXPECT_EQ(rating.preRunVersionId, check.preRunVersionId);
  EXPECT_EQ(rating.result().at("versionNumber"), check.result().at("versionNumber"));
  EXPECT_NE(rating.result().at("shortId"), check.result().at("shortId"));
  // The service's own analyzer is free; it keeps no version, so the count is still the one kept by
  // the rater.
  const RanTool analysis =
      ran(run("analyze", poem, "run-00000003", {}, std::nullopt, &builtToolReaders()));
  EXPECT_EQ(analysis.preRunVersionId, std::nullopt);
  EXPECT_EQ(storage_->versions().count(poem.id), 1);
}

// A balance spent while the reader ran refuses the run in its transaction, and a balance
// short of the price refuses it before its reader runs: either way nothing is charged, kept or
// recorded, and the balance never goes below zero.
TEST_F(ToolRunsTest, ARunTheBalanceCannotPayChargesNothingAndKeepsNothing) {
  const Draft poem = create("poem", "First");
  // Leaves exactly one credit, the price of a poem rating.
  ASSERT_TRUE(storage_->accounts().spendCredits(owner_, credits() - 1));
  ToolReaders racing;
  // Spends directly through the accounts store, so it does not add to ratings_.
  racing.add("poem-rater", [this](const ToolSubject&) {
    // Another run spends the last credit while this one reads.
    EXPECT_TRUE(storage_->accounts().spendCredits(owner_, 1));
    return json{{"overallScore", 1}};
  });
  const auto raced = run("poem-rater", poem, "run-00000001", {}, std::nullopt, &racing);
  ASSERT_TRUE(raced.refused());
  EXPECT_EQ(raced.refusal().kind, RefusalKind::insufficientCredits);
  // Only the racing spend took a credit; the refused run took nothing back or extra.
  EXPECT_EQ(credits(), 0);
  EXPECT_EQ(storage_->versions().count(poem.id), 0);
  EXPECT_FALSE(storage_->toolRuns().findRun(owner_, "run-00000001"));
  EXPECT_TRUE(listToolRuns(*storage_, owner_, poem.id).value().empty());

  // The balance is set straight in the database file to 1, so the same run id, left free by the
  // refused run, can now run and be charged.
  Database(path_).execute("UPDATE users SET credits = 1 WHERE id = ?", {owner_});
  EXPECT_EQ(ran(run("poem-rater", poem, "run-00000001")).cost, 1);
  EXPECT_EQ(credits(), 0);
  // With the balance at 0 a spend of 1 is refused, so the balance cannot go negative.
  EXPECT_FALSE(storage_->accounts().spendCredits(owner_, 1));

  // New text, so there is no kept result to answer and the run must be paid for.
  const Draft second = save(poem, "Second");
  const auto refused = run("poem-rater", second, "run-00000002");
  ASSERT_TRUE(refused.refused());
  EXPECT_EQ(refused.refusal().kind, RefusalKind::insufficientCredits);
  EXPECT_EQ(refused.refusal().cost, 1);
  const ApiError error = apiErrorOf(refused.refusal());
  EXPECT_EQ(error.status, 402);
  EXPECT_EQ(error.code, "insufficient_credits");
  EXPECT_EQ(error.extra.at("cost"), 1);
  // Still 1 from the paid run: the short balance was refused before the reader was called.
  EXPECT_EQ(ratings_, 1);
  EXPECT_EQ(credits(), 0);
  EXPECT_FALSE(storage_->toolRuns().findRun(owner_, "run-00000002"));
  EXPECT_EQ(storage_->versions().count(poem.id), 1);  // the paid run's only
}

// A run typed on another revision runs nothing and answers the draft as it is; its run id
// stays free for the retry on the new revision.
TEST_F(ToolRunsTest, AStaleRevisionAnswersTheDraftAndRunsNothing) {
  // Saving after creating gives the draft a rev one past its first, so rev - 1 below names an
  // older revision.
  const Draft poem = save(create("poem", "Old"), "New");
  const int64_t before = credits();
  const auto stale = run("poem-rater", poem, "run-00000001", {}, poem.rev - 1);
  ASSERT_FALSE(stale.refused());
  ASSERT_TRUE(std::holds_alternative<StaleRun>(stale.value()));
  // The stale answer carries the draft as the server holds it, with the newest body and rev.
  const Draft& server = std::get<StaleRun>(stale.value()).server;
  EXPECT_EQ(server.id, poem.id);
  EXPECT_EQ(server.rev, poem.rev);
  EXPECT_EQ(server.body, "New");
  EXPECT_EQ(credits(), before);
  EXPECT_EQ(ratings_, 0);
  EXPECT_FALSE(storage_->toolRuns().findRun(owner_, "run-00000001"));

  // The same run id on the current revision runs as new and is charged.
  const RanTool retried = ran(run("poem-rater", poem, "run-00000001"));
  EXPECT_FALSE(retried.cached);
  EXPECT_EQ(retried.cost, 1);
}

// One refused run: name is the trace label, tool the catalogue key, kind the draft kind, and
// expected the refusal the run must give.
struct RefusalCase {
  const char* name;
  const char* tool;
  const char* kind;
  std::string text;
  ToolInput input;
  bool builtOnly;  // run with the service's own readers instead of the test's
  RefusalKind expected;
};

// Each refusal charges nothing and keeps no run.
TEST_F(ToolRunsTest, RefusedRunsChargeNothing) {
  // 201 lines joined by line feeds; removing the final newline leaves exactly 201 lines, one more
  // than the analyzer accepts.
  std::string lines;
  for (int i = 0; i < 201; ++i) lines += "a line\n";
  lines.pop_back();
  ToolInput benchmark;
  benchmark.reportKey = "benchmark";
  // With builtToolReaders the review tools, the benchmark report, read-aloud and the arc have no
  // reader and are not available; passage feedback has none even among the fixture's readers. Kind
  // mismatches give unsupportedKind, and 30001 or 15001 characters pass the story and poem limits
  // by one.
  const RefusalCase cases[] = {
      {"a review this service has no reader for",
       "poem-rater",
       "poem",
       "A poem",
       {},
       true,
       RefusalKind::toolNotAvailable},
      {"an AI report", "report", "poem", "A poem", benchmark, true, RefusalKind::toolNotAvailable},
      {"read-aloud", "read-aloud", "poem", "A poem", {}, true, RefusalKind::toolNotAvailable},
      {"the arc", "arc", "story", "A story", {}, true, RefusalKind::toolNotAvailable},
      {"passage feedback",
       "passage-feedback",
       "story",
       "A story",
       {},
       false,
       RefusalKind::toolNotAvailable},
      {"the analysis of a story",
       "analyze",
       "story",
       "A story",
       {},
       true,
       RefusalKind::unsupportedKind},
      {"a poem rating of a story",
       "poem-rater",
       "story",
       "A story",
       {},
       false,
       RefusalKind::unsupportedKind},
      {"a story rating of a poem",
       "story-rater",
       "poem",
       "A poem",
       {},
       false,
       RefusalKind::unsupportedKind},
      {"the analysis of 201 lines",
       "analyze",
       "poem",
       lines,
       {},
       true,
       RefusalKind::analysisOverCap},
      {"a story rating past 30000 characters",
       "story-rater",
       "story",
       std::string(30001, 'a'),
       {},
       false,
       RefusalKind::toolTextTooLong},
      {"a poem rating past 15000 characters",
       "poem-rater",
       "poem",
       std::string(15001, 'a'),
       {},
       false,
       RefusalKind::toolTextTooLong},
  };
  const int64_t before = credits();
  int runs = 0;
  for (const RefusalCase& test : cases) {
    SCOPED_TRACE(test.name);
    // Each case gets its own draft and run id, so one case's kept run or version cannot affect
    // another.
    const Draft draft = create(test.kind, test.text);
    const std::string runId = "refused-" + std::to_string(++runs);
    const auto outcome = run(test.tool, draft, runId, test.input, std::nullopt,
                             test.builtOnly ? &builtToolReaders() : nullptr);
    ASSERT_TRUE(outcome.refused());
    EXPECT_EQ(outcome.refusal().kind, test.expected);
    EXPECT_FALSE(storage_->toolRuns().findRun(owner_, runId));
    EXPECT_EQ(storage_->versions().count(draft.id), 0);
  }
  // No case charged or called the fixture's rater, even the poem rating that used it: length and
  // kind were refused before any reader ran.
  EXPECT_EQ(credits(), before);
  EXPECT_EQ(ratings_, 0);
}

// A story of exactly the limit whose line ends are CR LF is within it: each pair counts once.
TEST_F(ToolRunsTest, ACarriageReturnBeforeALineFeedIsNotCounted) {
  std::string text;
  // Each line is 9 letters and CR LF. Counting CR LF as one gives 1000 × 10 + 20000 = 30000,
  // exactly the story limit, while UTF-16 units count the CR too: 1000 × 11 + 20000 = 31000.
  for (int i = 0; i < 1000; ++i) text += "aaaaaaaaa\r\n";
  text += std::string(20000, 'a');
  ASSERT_EQ(toolTextLength(text), 30000u);
  ASSERT_GT(utf16Length(text), 30000u);
  EXPECT_EQ(ran(run("story-rater", create("story", text), "run-00000001")).cost, 1);
  // One more letter makes 30001 counted characters, which is refused.
  const auto over = run("story-rater", create("story", text + "a"), "run-00000002");
  ASSERT_TRUE(over.refused());
  EXPECT_EQ(over.refusal().kind, RefusalKind::toolTextTooLong);
}

// A run id names one run: reusing it for another draft, tool or report is refused; another
// account may use the same id.
TEST_F(ToolRunsTest, ARunIdNamesOneRun) {
  const Draft poem = create("poem", "A poem");
  const Draft another = create("poem", "Another poem");
  // The report on the first poem claims run-00000001 for this account.
  ASSERT_FALSE(
      run("report", poem, "run-00000001", report("echoes"), std::nullopt, &builtToolReaders())
          .refused());
  struct Reuse {
    const char* name;
    const char* tool;
    const Draft* draft;
    ToolInput input;
  };
  // Each reuse differs from the first run in one thing only: the draft, the tool, or the report
  // key.
  const Reuse reuses[] = {
      {"another draft", "report", &another, report("echoes")},
      {"another tool", "analyze", &poem, {}},
      {"another report", "report", &poem, report("rhythm")},
  };
  for (const Reuse& reuse : reuses) {
    SCOPED_TRACE(reuse.name);
    const auto outcome = run(reuse.tool, *reuse.draft, "run-00000001", reuse.input, std::nullopt,
                             &builtToolReaders());
    ASSERT_TRUE(outcome.refused());
    EXPECT_EQ(outcome.refusal().kind, RefusalKind::runIdReused);
    EXPECT_EQ(apiErrorOf(outcome.refusal()).extra.at("field"), "runId");
  }

  // The other account's draft is created through the same path, with its own client id and an
  // empty title.
  const int64_t othersPoem =
      createDraft(*storage_, other_, {"theirs-1", "poem", "", keptDocument(documentOfText("x"))})
          .value()
          .draft.id;
  Draft theirs = storage_->drafts().find(other_, othersPoem).value();
  // The same run id is accepted for the other account, so run ids are kept apart per account.
  EXPECT_FALSE(run("analyze", theirs, "run-00000001", {}, std::nullopt, &builtToolReaders(), other_)
                   .refused());
  // The other account cannot run a tool on the owner's draft; it is answered as not found.
  const auto notTheirs =
      run("analyze", poem, "run-00000002", {}, std::nullopt, &builtToolReaders(), other_);
  ASSERT_TRUE(notTheirs.refused());
  EXPECT_EQ(notTheirs.refusal().kind, RefusalKind::notFound);
}

// The same tool (and report) on the same text answers its kept result; new text, another
// report, a chosen form or a correction make a new one.
TEST_F(ToolRunsTest, TheSameToolOnTheSameTextAnswersTheKeptResult) {
  const ToolReaders& built = builtToolReaders();
  Draft poem = create("poem", "Whose woods these are I think I know");
  int runs = 0;
  // Every call uses a new run id, so a cached answer here comes from matching tool, text and
  // input, not from replaying a run. poem is captured by reference, so later reassignments are
  // used.
  auto next = [&](const std::string& tool, ToolInput input = {}) {
    return ran(
        run(tool, poem, "run-" + std::to_string(++runs) + "-cache", input, std::nullopt, &built));
  };
  const RanTool analysis = next("analyze");
  EXPECT_FALSE(analysis.cached);
  // The analyzer is free: cost 0 even on its first read.
  EXPECT_EQ(analysis.cost, 0);
  EXPECT_EQ(analysis.result().at("analysis").at("lines").size(), 1u);
  EXPECT_TRUE(next("analyze").cached);
  // Reports are kept per report key: echoes repeats from its kept result, while rhythm is read
  // anew.
  EXPECT_FALSE(next("report", report("echoes")).cached);
  EXPECT_TRUE(next("report", report("echoes")).cached);
  EXPECT_FALSE(next("report", report("rhythm")).cached);

  // Setting a form makes the analysis new and adds formSlug and checks; the draft is read back so
  // the next run passes its current state.
  ASSERT_FALSE(setDraftForm(*storage_, owner_, poem.id, "haiku").refused());
  poem = storage_->drafts().find(owner_, poem.id).value();
  const RanTool withForm = next("analyze");
  EXPECT_FALSE(withForm.cached);
  EXPECT_EQ(withForm.result().at("formSlug"), "haiku");
  EXPECT_TRUE(withForm.result().at("checks").is_array());
  // With the form cleared again the input matches the first analysis, which is answered from what
  // was kept.
  ASSERT_FALSE(setDraftForm(*storage_, owner_, poem.id, std::nullopt).refused());
  poem = storage_->drafts().find(owner_, poem.id).value();
  const RanTool formless = next("analyze");
  EXPECT_TRUE(formless.cached);
  EXPECT_EQ(formless.result(), analysis.result());

  // A single added full stop is new text, so both the analysis and the report are read again.
  poem = save(poem, "Whose woods these are I think I know.");
  EXPECT_FALSE(next("analyze").cached);
  EXPECT_FALSE(next("report", report("echoes")).cached);
}

// A correction changes every later analysis of the draft, and removing it brings the first
// reading back.
TEST_F(ToolRunsTest, CorrectionsFeedTheNextAnalysis) {
  // Two lines each holding "fire", so a correction can be seen applied on both.
  const Draft poem = create("poem", "The fire burns\nA fire dies");
  auto analyse = [&](const std::string& runId) {
    return ran(run("analyze", poem, runId, {}, std::nullopt, &builtToolReaders()));
  };
  // Returns the first word "fire" on the given line, or a null json after recording a failure.
  auto fire = [](const RanTool& analysis, size_t line) {
    const json result = analysis.result();
    for (const json& word : result.at("analysis").at("lines").at(line).at("words"))
      if (word.at("word") == "fire") return word;
    ADD_FAILURE() << "no fire on line " << line;
    return json();
  };
  const RanTool plain = analyse("run-00000001");
  EXPECT_EQ(fire(plain, 0).at("overridden"), false);
  const int usual = fire(plain, 0).at("syllables");

  // A count that differs from the usual reading whatever it is: 1 becomes 2, anything else becomes
  // 1.
  const int corrected = usual == 1 ? 2 : 1;
  // Set with "Fire" but found under "fire": the correction is keyed by the lower-case word.
  const auto set = setCorrection(*storage_, owner_, poem.id, "Fire", corrected);
  ASSERT_FALSE(set.refused());
  EXPECT_EQ(set.value().at("fire").syllables, corrected);
  const RanTool after = analyse("run-00000002");
  EXPECT_FALSE(after.cached);
  for (size_t line : {0u, 1u}) {
    EXPECT_EQ(fire(after, line).at("overridden"), true);
    EXPECT_EQ(fire(after, line).at("syllables"), corrected);
  }
  EXPECT_EQ(after.result().at("overrides").at("fire").at("syllables"), corrected);

  // Removing by the lower-case word empties the draft's corrections.
  const auto removed = setCorrection(*storage_, owner_, poem.id, "fire", std::nullopt);
  ASSERT_FALSE(removed.refused());
  EXPECT_TRUE(removed.value().empty());
  const RanTool back = analyse("run-00000003");
  // With no corrections the input matches the first analysis again, so its kept result is answered
  // unchanged.
  EXPECT_TRUE(back.cached);
  EXPECT_EQ(back.result(), plain.result());

  // Another account cannot correct the owner's draft; it is answered as not found.
  const auto stranger = setCorrection(*storage_, other_, poem.id, "fire", 2);
  ASSERT_TRUE(stranger.refused());
  EXPECT_EQ(stranger.refusal().kind, RefusalKind::notFound);
}

TEST_F(ToolRunsTest, ADraftKeepsAtMostItsShareOfCorrections) {
  const Draft poem = create("poem", "Words");
  // A three-letter word from i in base 26: i = 27 gives "wbb". Words are different for every i
  // below 676.
  auto wordOf = [](int64_t i) {
    return std::string{'w', static_cast<char>('a' + i % 26), static_cast<char>('a' + i / 26 % 26)};
  };
  // The cap is filled straight through the scansion store in one transaction, without
  // setCorrection's checks.
  storage_->transaction([&] {
    for (int64_t i = 0; i < kMaxCorrectionsPerDraft; ++i)
      storage_->scansion().set(poem.id, {wordOf(i), 2, std::nullopt});
  });
  // A new word past the cap is refused.
  const auto full = setCorrection(*storage_, owner_, poem.id, "onemore", 2);
  ASSERT_TRUE(full.refused());
  EXPECT_EQ(full.refusal().kind, RefusalKind::tooManyCorrections);
  // A word already corrected may still change, or go.
  const auto changed = setCorrection(*storage_, owner_, poem.id, wordOf(7), 3);
  ASSERT_FALSE(changed.refused());
  EXPECT_EQ(changed.value().at(wordOf(7)).syllables, 3);
  // Removing one correction frees a slot, so the word refused before is now accepted.
  EXPECT_FALSE(setCorrection(*storage_, owner_, poem.id, wordOf(7), std::nullopt).refused());
  EXPECT_FALSE(setCorrection(*storage_, owner_, poem.id, "onemore", 2).refused());
}

// Past the runs of a window the account waits for the next one; a repeated run id is still
// answered, and refused runs do not count.
TEST_F(ToolRunsTest, RunsPastTheWindowsLimitWaitForTheNextWindow) {
  const int64_t windowStart = 1'700'000'040;  // a multiple of 60
  // Ten seconds into the window, so the wait until the next one is 60 - 10 = 50 seconds.
  int64_t now = windowStart + 10;
  policy_ = {2, 60, 8, [&now] { return now; }};
  const Draft poem = create("poem", "Limited");
  const ToolReaders& built = builtToolReaders();
  // An analysis of a story is refused for its kind; it does not count toward the window's two
  // runs.
  ASSERT_TRUE(run("analyze", create("story", "A story"), "run-00000000", {}, std::nullopt, &built)
                  .refused());
  // These two runs use up the window's limit.
  ran(run("analyze", poem, "run-00000001", {}, std::nullopt, &built));
  ran(run("report", poem, "run-00000002", report("echoes"), std::nullopt, &built));
  const auto limited = run("analyze", poem, "run-00000003", {}, std::nullopt, &built);
  ASSERT_TRUE(limited.refused());
  EXPECT_EQ(limited.refusal().kind, RefusalKind::toolRunsRateLimited);
  const ApiError error = apiErrorOf(limited.refusal());
  EXPECT_EQ(error.status, 429);
  EXPECT_EQ(error.code, "rate_limited");
  EXPECT_EQ(error.retryAfterSeconds, 50);
  // A repeated run id is answered from its record even though the window is full.
  EXPECT_TRUE(ran(run("analyze", poem, "run-00000001", {}, std::nullopt, &built)).cached);

  // now reaches the next window's start; run-00000003, left free by the refusal, runs and gets the
  // first analysis's kept result.
  now += 50;
  EXPECT_TRUE(ran(run("analyze", poem, "run-00000003", {}, std::nullopt, &built)).cached);
}

// A free tool keeps only its newest results per draft: older ones, and the runs that answered
// them, are forgotten and made again when asked for.
TEST_F(ToolRunsTest, AFreeToolKeepsOnlyItsNewestResults) {
  // Each draft keeps at most two free results.
  policy_.keptFreeResults = 2;
  Draft poem = create("poem", "First text");
  const ToolReaders& built = builtToolReaders();
  ran(run("analyze", poem, "run-00000001", {}, std::nullopt, &built));
  const Draft first = poem;
  poem = save(poem, "Second text");
  ran(run("analyze", poem, "run-00000002", {}, std::nullopt, &built));
  poem = save(poem, "Third text");
  // The third text pushes out the oldest result, and with it the record of run-00000001.
  ran(run("analyze", poem, "run-00000003", {}, std::nullopt, &built));
  EXPECT_FALSE(storage_->toolRuns().findRun(owner_, "run-00000001"));
  EXPECT_TRUE(storage_->toolRuns().findRun(owner_, "run-00000002"));

  // The second text's result is still kept, so it is answered without reading.
  poem = save(poem, "Second text");
  EXPECT_TRUE(ran(run("analyze", poem, "run-00000004", {}, std::nullopt, &built)).cached);
  // The first text's result was dropped, so it is read again.
  poem = save(poem, "First text");
  EXPECT_FALSE(ran(run("analyze", poem, "run-00000005", {}, std::nullopt, &built)).cached);
}

// The list of runs holds the kept review results, newest first, with what the list shows of
// each; a run opens by its short id in its own draft only.
TEST_F(ToolRunsTest, ReviewResultsAreListedAndOpenByTheirShortId) {
  const Draft poem = create("poem", "Listed");
  // Neither the free analysis nor the read-aloud run is listed.
  ran(run("analyze", poem, "run-00000001", {}, std::nullopt, &builtToolReaders()));
  ran(run("read-aloud", poem, "run-00000002"));
  EXPECT_TRUE(listToolRuns(*storage_, owner_, poem.id).value().empty());

  const RanTool rating = ran(run("poem-rater", poem, "run-00000003"));
  const RanTool check = ran(run("poem-checker", poem, "run-00000004"));
  // Newest first: the checker ran after the rater, so it comes first.
  const std::vector<ShownToolResult> runs = listToolRuns(*storage_, owner_, poem.id).value();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].result.tool, "poem-checker");
  EXPECT_EQ(runs[0].result.shortId, check.result().at("shortId").get<std::string>());
  EXPECT_EQ(runs[0].result.score, std::nullopt);
  // 3 is the checker's two grammar issues and one weak line; the checker gives no score.
  EXPECT_EQ(runs[0].result.issueCount, 3);
  EXPECT_EQ(runs[1].result.tool, "poem-rater");
  // The rater's score comes from its overallScore of 7; a rating has no issue count.
  EXPECT_EQ(runs[1].result.score, 7.0);
  EXPECT_EQ(runs[1].result.issueCount, std::nullopt);
  EXPECT_EQ(runs[1].result.versionId, rating.preRunVersionId);
  EXPECT_EQ(runs[1].versionNumber, rating.result().at("versionNumber"));

  const std::string shortId = rating.result().at("shortId");
  // Opening by short id gives back the stored result JSON, equal to the run's answer.
  const auto opened = readToolRun(*storage_, owner_, poem.id, shortId);
  ASSERT_FALSE(opened.refused());
  EXPECT_EQ(json::parse(opened.value().result.resultJson), rating.result());

  const Draft another = create("poem", "Elsewhere");
  // An unknown id, the right id in another draft, and the right id under another account are each
  // not found.
  for (const auto& [name, userId, draftId, id] :
       {std::tuple{"unknown", owner_, poem.id, std::string("zzzzzzzzzzzz")},
        std::tuple{"another draft", owner_, another.id, shortId},
        std::tuple{"another account", other_, poem.id, shortId}}) {
    SCOPED_TRACE(name);
    const auto missing = readToolRun(*storage_, userId, draftId, id);
    ASSERT_TRUE(missing.refused());
    EXPECT_EQ(missing.refusal().kind, RefusalKind::notFound);
  }
}

// One candidate correction word and whether the rule accepts it.
struct WordCase {
  std::string word;
  bool accepted;
};

TEST(CorrectionWords, FollowTheWordRule) {
  // Apostrophes, straight or curly, and an inner hyphen are allowed, as are letters outside ASCII;
  // 50 letters pass and 51 do not. Empty words, lone or doubled leading apostrophes, a leading
  // hyphen, spaces, punctuation and digits are refused, and so is the last case with its combining
  // mark.
  const WordCase cases[] = {
      {"fire", true},
      {"o'er", true},
      {"'tis", true},
      {"\u2019tis", true},
      {"heav\u2019n", true},
      {"well-known", true},
      {"Zo\u00eb", true},
      {"\u00d1and\u00fa", true},
      {"\u0441\u043b\u043e\u0432\u043e", true},
      {"\u03bb\u03cc\u03b3\u03bf\u03c2", true},
      {"\u6708", true},
      {std::string(50, 'a'), true},
      {std::string(51, 'a'), false},
      {"", false},
      {"'", false},
      {"''tis", false},
      {"-a", false},
      {"two words", false},
      {"rhyme!", false},
      {"1999", false},
      {"a1", false},
      {"\u00e9\u0301", false},
  };
  for (const WordCase& test : cases) {
    SCOPED_TRACE(test.word);
    EXPECT_EQ(isCorrectionWord(test.word), test.accepted);
  }
}

// over holds whether length passes the tool's text limit with the given quoting.
struct PriceCase {
  const char* tool;
  size_t length;
  bool quoting;
  int64_t cost;
  bool over;
};

// Quoting on, a long story costs 2 in the rater and checker; the analyzer reads at most 30000.
// Quoting off, every review costs 1 and reads at most 30000.
TEST(ToolCatalogue, PricesAndLimitsOfReviewsFollowQuoting) {
  // With quoting on, a 40000-character story costs 2 in the rater and checker and stays within
  // their limit, while the analyzer still costs 1 and is over; with quoting off all three are
  // over. Poem limits are checked one past their edge.
  const PriceCase cases[] = {
      {"story-rater", 40000, true, 2, false},   {"story-checker", 40000, true, 2, false},
      {"story-analyzer", 40000, true, 1, true}, {"story-rater", 40000, false, 1, true},
      {"story-checker", 40000, false, 1, true}, {"story-analyzer", 40000, false, 1, true},
      {"story-rater", 30000, true, 1, false},   {"poem-rater", 15000, true, 1, false},
      {"poem-rater", 15001, true, 1, true},     {"poem-checker", 10001, false, 1, true},
  };
  for (const PriceCase& test : cases) {
    SCOPED_TRACE(std::string(test.tool) + " " + std::to_string(test.length) +
                 (test.quoting ? " quoted" : ""));
    const ToolEntry& tool = *toolNamed(test.tool);
    EXPECT_EQ(reviewCost(tool, test.length, test.quoting), test.cost);
    // A length equal to the limit is within it: 30000 for the story rater, 15000 for the poem
    // rater.
    EXPECT_EQ(test.length > reviewTextLimit(tool, test.quoting), test.over);
  }
  // a, CR LF as one, b, a lone CR, c, LF, é, and an emoji of two code units.
  EXPECT_EQ(toolTextLength("a\r\nb\rc\n\u00e9\U0001F600"), 9u);
  // An unknown key gives a null entry, which is what the fixture's run helper checks for.
  EXPECT_EQ(toolNamed("poem-reader"), nullptr);
}

// The capabilities the account offers are those of the tools with a reader.
TEST(ToolCatalogue, CapabilitiesFollowTheToolsThatAreBuilt) {
  // The service's own readers give the reports and craft capabilities.
  EXPECT_EQ(builtToolReaders().capabilities(), (std::vector<std::string>{"reports", "craft"}));
  ToolReaders reviews;
  reviews.add("story-checker", [](const ToolSubject&) { return json::object(); });
  reviews.add("poem-rater", [](const ToolSubject&) { return json::object(); });
  // Two review readers give the one submit_review capability, not one per tool.
  EXPECT_EQ(reviews.capabilities(), std::vector<std::string>{"submit_review"});
  EXPECT_TRUE(ToolReaders().capabilities().empty());
}

}  // namespace
}  // namespace kovani::server
