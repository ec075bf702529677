/*
 * Keeps tool runs, their results, per-account run counts per time window and per-draft syllable
 * corrections in SQLite tables. Each query names its columns through the lists at the top, so a
 * reader and its query must change together. Results are found by their four-part key or by short
 * id, refreshed by markUsed and pruned by keepNewestResults, which ranks them on the used_at value
 * that keepResult first fills. countRun prunes old windows, increments the current one and reads
 * it back.
 */
#include "store/sqlite/sqlite_stores.h"

namespace kovani::server {

namespace {

// The columns runOf reads.
const std::string kRunColumns =
    "SELECT user_id, run_id, draft_id, tool, input_key, result_id, cost, cached, "
    "pre_run_version_id, created_at FROM tool_runs ";

// Reads one row of the kRunColumns query: `cached` is true for any nonzero value, which matches
// the 0 or 1 that recordRun writes, and a NULL pre-run version becomes an empty optional.
ToolRun runOf(const SqlRow& row) {
  ToolRun run;
  run.userId = row.integer("user_id");
  run.runId = row.text("run_id");
  run.draftId = row.integer("draft_id");
  run.tool = row.text("tool");
  run.inputKey = row.text("input_key");
  run.resultId = row.integer("result_id");
  run.cost = row.integer("cost");
  run.cached = row.integer("cached") != 0;
  run.preRunVersionId = row.optionalInteger("pre_run_version_id");
  run.createdAt = row.text("created_at");
  return run;
}

// The columns resultOf reads; shownOf reads them with the version's number.
const std::string kResultColumnList =
    "r.id AS id, r.draft_id AS draft_id, r.tool AS tool, r.input_key AS input_key, "
    "r.text_hash AS text_hash, r.result AS result, r.short_id AS short_id, "
    "r.version_id AS version_id, r.score AS score, r.issue_count AS issue_count, "
    "r.created_at AS created_at ";
const std::string kResultColumns = "SELECT " + kResultColumnList + "FROM tool_results r ";
// The inner join leaves out every result with no version_id, or whose version row is gone, so both
// shown lookups only see results tied to a version.
const std::string kShownColumns = "SELECT " + kResultColumnList +
                                  ", v.version_number AS version_number FROM tool_results r "
                                  "JOIN versions v ON v.id = r.version_id ";

ToolResult resultOf(const SqlRow& row) {
  ToolResult result;
  result.id = row.integer("id");
  result.draftId = row.integer("draft_id");
  result.tool = row.text("tool");
  result.inputKey = row.text("input_key");
  result.textHash = row.text("text_hash");
  result.resultJson = row.text("result");
  result.shortId = row.optionalText("short_id");
  result.versionId = row.optionalInteger("version_id");
  result.score = row.optionalReal("score");
  result.issueCount = row.optionalInteger("issue_count");
  result.createdAt = row.text("created_at");
  return result;
}

// Only rows of the kShownColumns query carry version_number, so this reader must not be used with
// kResultColumns.
ShownToolResult shownOf(const SqlRow& row) {
  return {resultOf(row), row.integer("version_number")};
}

// The windows older than this many seconds before the current one are dropped as runs are
// counted.
constexpr int64_t kWindowsKeptSeconds = 3600;

}  // namespace

// A run is keyed by account and run id together, so two accounts can use the same run id without
// clashing.
std::optional<ToolRun> SqliteToolRunStore::findRun(int64_t userId, const std::string& runId) {
  return recordOf(db_.queryOne(kRunColumns + "WHERE user_id = ? AND run_id = ?", {userId, runId}),
                  runOf);
}

// `cached` is stored as 0 or 1; an empty pre-run version is stored as NULL.
void SqliteToolRunStore::recordRun(const ToolRun& run) {
  db_.execute(
      "INSERT INTO tool_runs (user_id, run_id, draft_id, tool, input_key, result_id, cost, "
      "cached, pre_run_version_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {run.userId, run.runId, run.draftId, run.tool, run.inputKey, run.resultId, run.cost,
       int64_t{run.cached}, nullable(run.preRunVersionId), run.createdAt});
}

std::optional<ToolResult> SqliteToolRunStore::findResult(int64_t resultId) {
  return recordOf(db_.queryOne(kResultColumns + "WHERE r.id = ?", {resultId}), resultOf);
}

std::optional<ToolResult> SqliteToolRunStore::resultFor(int64_t draftId, const std::string& tool,
                                                        const std::string& inputKey,
                                                        const std::string& textHash) {
  // All four key parts must match exactly: a new text hash for the same draft, tool and input key
  // finds nothing.
  return recordOf(
      db_.queryOne(
          kResultColumns +
              "WHERE r.draft_id = ? AND r.tool = ? AND r.input_key = ? AND r.text_hash = ?",
          {draftId, tool, inputKey, textHash}),
      resultOf);
}

int64_t SqliteToolRunStore::keepResult(const ToolResult& result) {
  // used_at starts equal to created_at, so a result never answered again ranks by its creation
  // time in keepNewestResults.
  db_.execute(
      "INSERT INTO tool_results (draft_id, tool, input_key, text_hash, result, short_id, "
      "version_id, score, issue_count, created_at, used_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {result.draftId, result.tool, result.inputKey, result.textHash, result.resultJson,
       nullable(result.shortId), nullable(result.versionId), nullable(result.score),
       nullable(result.issueCount), result.createdAt, result.createdAt});
  // The new row's id; the id field of `result` is never written.
  return db_.lastInsertId();
}

void SqliteToolRunStore::markUsed(int64_t resultId, const std::string& usedAt) {
  db_.execute("UPDATE tool_results SET used_at = ? WHERE id = ?", {usedAt, resultId});
}

// Ranks a key's results by used_at, newest first, and breaks ties by the higher id. It deletes
// every result past the first `keep`; with keep 0 the subquery is empty, so all of the key's
// results go.
void SqliteToolRunStore::keepNewestResults(int64_t draftId, const std::string& tool,
                                           const std::string& inputKey, int64_t keep) {
  // Runs that answered a forgotten result go with it (ON DELETE CASCADE).
  db_.execute(
      "DELETE FROM tool_results WHERE draft_id = ? AND tool = ? AND input_key = ? AND id NOT IN "
      "(SELECT id FROM tool_results WHERE draft_id = ? AND tool = ? AND input_key = ? "
      "ORDER BY used_at DESC, id DESC LIMIT ?)",
      {draftId, tool, inputKey, draftId, tool, inputKey, keep});
}

bool SqliteToolRunStore::shortIdTaken(const std::string& shortId) {
  // Searches every draft, so a short id is unique among all stored results, not only within one
  // draft.
  return db_.queryOne("SELECT id FROM tool_results WHERE short_id = ?", {shortId}).has_value();
}

// Newest first by id, not by created_at.
std::vector<ShownToolResult> SqliteToolRunStore::listShown(int64_t draftId) {
  return recordsOf(
      db_.query(
          kShownColumns + "WHERE r.draft_id = ? AND r.short_id IS NOT NULL ORDER BY r.id DESC",
          {draftId}),
      shownOf);
}

std::optional<ShownToolResult> SqliteToolRunStore::findShown(int64_t draftId,
                                                             const std::string& shortId) {
  return recordOf(
      db_.queryOne(kShownColumns + "WHERE r.draft_id = ? AND r.short_id = ?", {draftId, shortId}),
      shownOf);
}

// Example: windowStart 7200 removes this account's windows that start before 3600 and keeps the
// one at 3600. The current window starts after the cutoff, so it is never removed. The upsert then
// inserts runs = 1 for a window's first run.
int64_t SqliteToolRunStore::countRun(int64_t userId, int64_t windowStart) {
  db_.execute("DELETE FROM tool_run_windows WHERE user_id = ? AND window_start < ?",
              {userId, windowStart - kWindowsKeptSeconds});
  db_.execute(
      "INSERT INTO tool_run_windows (user_id, window_start, runs) VALUES (?, ?, 1) "
      "ON CONFLICT (user_id, window_start) DO UPDATE SET runs = runs + 1",
      {userId, windowStart});
  return runsInWindow(userId, windowStart);
}

int64_t SqliteToolRunStore::runsInWindow(int64_t userId, int64_t windowStart) {
  const auto row =
      db_.queryOne("SELECT runs FROM tool_run_windows WHERE user_id = ? AND window_start = ?",
                   {userId, windowStart});
  // A window with no row has counted nothing, so the answer is 0.
  return row ? row->integer("runs") : 0;
}

std::vector<ScansionOverride> SqliteScansionStore::list(int64_t draftId) {
  std::vector<ScansionOverride> corrections;
  for (const SqlRow& row :
       db_.query("SELECT word_key, syllables, stress FROM scansion_overrides WHERE draft_id = ? "
                 "ORDER BY word_key",
                 {draftId})) {
    corrections.push_back(
        {row.text("word_key"), row.integer("syllables"), row.optionalText("stress")});
  }
  return corrections;
}

// The conflict target turns a second set of the same word into a replacement of both syllables and
// stress, so an absent stress clears a stored one.
void SqliteScansionStore::set(int64_t draftId, const ScansionOverride& correction) {
  db_.execute(
      "INSERT INTO scansion_overrides (draft_id, word_key, syllables, stress) VALUES (?, ?, ?, ?) "
      "ON CONFLICT (draft_id, word_key) DO UPDATE SET syllables = excluded.syllables, "
      "stress = excluded.stress",
      {draftId, correction.wordKey, correction.syllables, nullable(correction.stress)});
}

// Removing a word that has no correction deletes nothing and raises no error.
void SqliteScansionStore::remove(int64_t draftId, const std::string& wordKey) {
  db_.execute("DELETE FROM scansion_overrides WHERE draft_id = ? AND word_key = ?",
              {draftId, wordKey});
}

}  // namespace kovani::server
