#include "store/sqlite/database.h"

#include <sqlite3.h>

namespace kovani::server {

namespace {

// Each entry brings the schema from the version before it to its own; the database's
// user_version tells how many have run. Ids of drafts, books and versions are AUTOINCREMENT:
// an id is never given out again after its row was deleted forever, so a tombstone's id can
// never name a new piece.
const char* const kMigrations[] = {
    R"sql(
    CREATE TABLE users (
      id INTEGER PRIMARY KEY,
      email TEXT NOT NULL UNIQUE COLLATE NOCASE,
      password_hash TEXT NOT NULL,
      plan TEXT NOT NULL,
      credits INTEGER NOT NULL DEFAULT 0,
      paper TEXT NOT NULL DEFAULT 'light',
      paper_updated_at TEXT,
      ask_before_run INTEGER,
      created_at TEXT NOT NULL
    );
    CREATE TABLE sessions (
      token_hash TEXT PRIMARY KEY,
      user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
      created_at TEXT NOT NULL,
      ended_at TEXT
    );
    CREATE TABLE native_flows (
      id TEXT PRIMARY KEY,
      method TEXT NOT NULL,
      email TEXT,
      callback TEXT NOT NULL,
      challenge TEXT NOT NULL,
      link_key_hash TEXT,
      user_id INTEGER REFERENCES users(id) ON DELETE CASCADE,
      code_hash TEXT UNIQUE,
      code_expires_at INTEGER,
      used INTEGER NOT NULL DEFAULT 0,
      expires_at INTEGER NOT NULL
    );
    CREATE TABLE drafts (
      id INTEGER PRIMARY KEY AUTOINCREMENT,
      owner_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
      client_id TEXT NOT NULL,
      kind TEXT NOT NULL,
      title TEXT NOT NULL,
      rev INTEGER NOT NULL,
      created_rev INTEGER NOT NULL,
      content_json TEXT,
      body TEXT NOT NULL,
      project_id INTEGER,
      form_slug TEXT,
      archived_at TEXT,
      deleted_at TEXT,
      created_at TEXT NOT NULL,
      updated_at TEXT NOT NULL,
      UNIQUE (owner_id, client_id)
    );
    CREATE TABLE draft_ops (
      draft_id INTEGER NOT NULL REFERENCES drafts(id) ON DELETE CASCADE,
      op_id TEXT NOT NULL,
      status INTEGER NOT NULL,
      answer TEXT NOT NULL,
      PRIMARY KEY (draft_id, op_id)
    );
    CREATE TABLE versions (
      id INTEGER PRIMARY KEY AUTOINCREMENT,
      draft_id INTEGER NOT NULL REFERENCES drafts(id) ON DELETE CASCADE,
      version_number INTEGER NOT NULL,
      origin TEXT NOT NULL,
      label TEXT,
      title TEXT,
      body TEXT NOT NULL,
      body_hash TEXT NOT NULL,
      content_json TEXT,
      created_at TEXT NOT NULL,
      UNIQUE (draft_id, version_number)
    );
    CREATE TABLE purged_drafts (
      id INTEGER PRIMARY KEY,
      owner_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
      client_id TEXT,
      purged_at TEXT NOT NULL
    );
    )sql",
    R"sql(
    CREATE TABLE projects (
      id INTEGER PRIMARY KEY AUTOINCREMENT,
      owner_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
      kind TEXT NOT NULL,
      title TEXT NOT NULL,
      description TEXT NOT NULL DEFAULT '',
      archived_at TEXT,
      deleted_at TEXT,
      created_at TEXT NOT NULL,
      updated_at TEXT NOT NULL
    );
    ALTER TABLE drafts ADD COLUMN position INTEGER;
    ALTER TABLE drafts ADD COLUMN trashed_with_project INTEGER;
    CREATE INDEX drafts_by_project ON drafts (project_id);
    CREATE TABLE notifications (
      id INTEGER PRIMARY KEY,
      owner_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
      kind TEXT NOT NULL,
      inbox_group TEXT NOT NULL,
      actor_name TEXT,
      actor_handle TEXT,
      target_type TEXT,
      piece_handle TEXT,
      piece_slug TEXT,
      payload TEXT NOT NULL DEFAULT '{}',
      created_at TEXT NOT NULL,
      read_at TEXT
    );
    )sql",
    // Tool runs. A result is kept once per state of a draft it was made from (the text hash
    // covers the text and whatever else the tool read); a run names the result it answered,
    // under its account's run id.
    R"sql(
    CREATE TABLE tool_results (
      id INTEGER PRIMARY KEY AUTOINCREMENT,
      draft_id INTEGER NOT NULL REFERENCES drafts(id) ON DELETE CASCADE,
      tool TEXT NOT NULL,
      input_key TEXT NOT NULL,
      text_hash TEXT NOT NULL,
      result TEXT NOT NULL,
      short_id TEXT UNIQUE,
      version_id INTEGER,
      score REAL,
      issue_count INTEGER,
      created_at TEXT NOT NULL,
      used_at TEXT NOT NULL,
      UNIQUE (draft_id, tool, input_key, text_hash)
    );
    CREATE TABLE tool_runs (
      user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
      run_id TEXT NOT NULL,
      draft_id INTEGER NOT NULL REFERENCES drafts(id) ON DELETE CASCADE,
      tool TEXT NOT NULL,
      input_key TEXT NOT NULL,
      result_id INTEGER NOT NULL REFERENCES tool_results(id) ON DELETE CASCADE,
      cost INTEGER NOT NULL,
      cached INTEGER NOT NULL,
      pre_run_version_id INTEGER,
      created_at TEXT NOT NULL,
      PRIMARY KEY (user_id, run_id)
    );
    CREATE INDEX tool_runs_by_result ON tool_runs (result_id);
    CREATE INDEX tool_runs_by_draft ON tool_runs (draft_id);
    CREATE TABLE tool_run_windows (
      user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
      window_start INTEGER NOT NULL,
      runs INTEGER NOT NULL,
      PRIMARY KEY (user_id, window_start)
    );
    CREATE TABLE scansion_overrides (
      draft_id INTEGER NOT NULL REFERENCES drafts(id) ON DELETE CASCADE,
      word_key TEXT NOT NULL,
      syllables INTEGER NOT NULL,
      stress TEXT,
      PRIMARY KEY (draft_id, word_key)
    );
    )sql",
};

// Builds the message from the step's name and the connection's last error; with no handle at all
// there is no error text to read, so a fixed one stands in.
[[noreturn]] void fail(sqlite3* db, const char* step) {
  throw DatabaseError{std::string(step) + ": " + (db ? sqlite3_errmsg(db) : "no connection")};
}

}  // namespace

// A linear search of the column names; the bound on both sizes keeps a short value list from being
// read past its end. When a statement answers two columns of one name, the first one wins.
const SqlValue& SqlRow::value(std::string_view column) const {
  for (size_t i = 0; i < columns_->size() && i < values_.size(); ++i) {
    if ((*columns_)[i] == column) return values_[i];
  }
  throw DatabaseError{"no result column " + std::string(column)};
}

bool SqlRow::isNull(std::string_view column) const {
  return std::holds_alternative<std::nullptr_t>(value(column));
}

// A REAL is truncated toward zero (2.9 gives 2); text is not parsed, so a stored "42" of type TEXT
// gives 0, as NULL does.
int64_t SqlRow::integer(std::string_view column) const {
  const SqlValue& found = value(column);
  if (const auto* number = std::get_if<int64_t>(&found)) return *number;
  if (const auto* real = std::get_if<double>(&found)) return static_cast<int64_t>(*real);
  return 0;
}

// An INTEGER becomes its decimal text (7 gives "7"); REAL and NULL give "".
std::string SqlRow::text(std::string_view column) const {
  const SqlValue& found = value(column);
  if (const auto* text = std::get_if<std::string>(&found)) return *text;
  if (const auto* number = std::get_if<int64_t>(&found)) return std::to_string(*number);
  return {};
}

std::optional<std::string> SqlRow::optionalText(std::string_view column) const {
  if (isNull(column)) return std::nullopt;
  return text(column);
}

std::optional<int64_t> SqlRow::optionalInteger(std::string_view column) const {
  if (isNull(column)) return std::nullopt;
  return integer(column);
}

// Does not go through isNull: an INTEGER is widened (3 gives 3.0), and both NULL and TEXT give
// nullopt.
std::optional<double> SqlRow::optionalReal(std::string_view column) const {
  const SqlValue& found = value(column);
  if (const auto* real = std::get_if<double>(&found)) return *real;
  if (const auto* number = std::get_if<int64_t>(&found)) return static_cast<double>(*number);
  return std::nullopt;
}

namespace {
// One writer lock per database file, shared by every connection of the process.
std::shared_ptr<std::mutex> writeLockFor(const std::string& path) {
  // registryLock guards the map; entries are weak, so a path's mutex is freed once its last
  // connection closes, and a later connection to that path gets a fresh one. Paths are compared as
  // text, so two spellings of one file get two locks.
  static std::mutex registryLock;
  static std::unordered_map<std::string, std::weak_ptr<std::mutex>> locks;
  std::lock_guard<std::mutex> hold(registryLock);
  // operator[] inserts an empty weak_ptr for a new path; lock() then answers null, as it also does
  // for a path whose connections have all closed.
  auto lock = locks[path].lock();
  if (!lock) {
    lock = std::make_shared<std::mutex>();
    locks[path] = lock;
  }
  return lock;
}
}  // namespace

// writeLock_ is set in the initialiser list, before the file is opened, so migrate already runs
// under the file's shared lock.
Database::Database(const std::string& path) : writeLock_(writeLockFor(path)) {
  if (sqlite3_open_v2(path.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    fail(db_, "open");
  }
  // Waits up to 10000 ms (10 s) on a lock held by another process before a step answers
  // SQLITE_BUSY.
  sqlite3_busy_timeout(db_, 10000);
  sqlite3_extended_result_codes(db_, 1);
  // WAL lets readers run beside the one writer; FULL makes every committed save durable.
  for (const char* pragma :
       {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL", "PRAGMA foreign_keys = ON"}) {
    if (sqlite3_exec(db_, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db_, pragma);
  }
  migrate();
}

// Every cached statement is finalised first, because sqlite3_close_v2 puts off the real close for
// as long as any statement of the connection is still open.
Database::~Database() {
  for (auto& [sql, statement] : statements_) sqlite3_finalize(statement.handle);
  sqlite3_close_v2(db_);
}

// Runs as one transaction, so two connections opening at once cannot both run the same step, and a
// failing step rolls back every earlier step along with user_version. For example, with
// user_version 1 and three entries, entries 1 and 2 run and user_version becomes 3; a database
// already at 3 runs nothing and is not written.
void Database::migrate() {
  transaction([this] {
    const int64_t version = queryOne("PRAGMA user_version")->integer("user_version");
    const int64_t latest = static_cast<int64_t>(std::size(kMigrations));
    for (int64_t step = version; step < latest; ++step) {
      if (sqlite3_exec(db_, kMigrations[step], nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(db_, "migrate");
    }
    if (version < latest) {
      // PRAGMA takes no bound parameters; the value is our own constant.
      const std::string set = "PRAGMA user_version = " + std::to_string(latest);
      if (sqlite3_exec(db_, set.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(db_, "migrate");
    }
  });
}

// The cache is keyed by the exact SQL text. On reuse the statement is reset and its bindings
// cleared, so no value from the last call carries over: a parameter left unbound is NULL. The
// column names are read once, here. The reference points into an unordered_map, whose elements
// keep their address when later inserts rehash it.
const Database::Statement& Database::prepared(const std::string& sql) {
  auto found = statements_.find(sql);
  if (found != statements_.end()) {
    sqlite3_reset(found->second.handle);
    sqlite3_clear_bindings(found->second.handle);
    return found->second;
  }
  Statement statement;
  if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement.handle,
                         nullptr) != SQLITE_OK) {
    fail(db_, "prepare");
  }
  auto columns = std::make_shared<std::vector<std::string>>();
  for (int c = 0; c < sqlite3_column_count(statement.handle); ++c) {
    const char* name = sqlite3_column_name(statement.handle, c);
    columns->push_back(name ? name : "");
  }
  statement.columns = std::move(columns);
  return statements_.emplace(sql, std::move(statement)).first->second;
}

// Parameters bind to placeholders 1, 2, … in order; one more value than there are placeholders
// fails the bind and throws DatabaseError.
std::vector<SqlRow> Database::query(const std::string& sql,
                                    const std::vector<SqlValue>& parameters) {
  const Statement& held = prepared(sql);
  sqlite3_stmt* statement = held.handle;
  for (size_t i = 0; i < parameters.size(); ++i) {
    const int index = static_cast<int>(i + 1);
    const SqlValue& value = parameters[i];
    int bound = SQLITE_OK;
    if (std::holds_alternative<std::nullptr_t>(value)) {
      bound = sqlite3_bind_null(statement, index);
    } else if (const auto* number = std::get_if<int64_t>(&value)) {
      bound = sqlite3_bind_int64(statement, index, *number);
    } else if (const auto* real = std::get_if<double>(&value)) {
      bound = sqlite3_bind_double(statement, index, *real);
    } else {
      const std::string& text = std::get<std::string>(value);
      // SQLITE_TRANSIENT makes SQLite copy the text, so the parameter vector need not outlive the
      // statement.
      bound = sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT);
    }
    if (bound != SQLITE_OK) fail(db_, "bind");
  }
  std::vector<SqlRow> rows;
  for (;;) {
    const int step = sqlite3_step(statement);
    if (step == SQLITE_DONE) break;
    // The statement is reset before throwing, so the cached statement is not left half run for its
    // next use.
    if (step != SQLITE_ROW) {
      sqlite3_reset(statement);
      fail(db_, "step");
    }
    std::vector<SqlValue> values;
    const int columns = sqlite3_column_count(statement);
    values.reserve(columns);
    for (int c = 0; c < columns; ++c) {
      // Each value is read by its own storage class rather than by the column's declared type; a
      // BLOB falls to the default case and is copied as bytes into a string.
      switch (sqlite3_column_type(statement, c)) {
        case SQLITE_NULL:
          values.emplace_back(nullptr);
          break;
        case SQLITE_INTEGER:
          values.emplace_back(static_cast<int64_t>(sqlite3_column_int64(statement, c)));
          break;
        case SQLITE_FLOAT:
          values.emplace_back(sqlite3_column_double(statement, c));
          break;
        default: {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
          values.emplace_back(std::string(text, sqlite3_column_bytes(statement, c)));
        }
      }
    }
    // Every row of one statement shares its column list through the shared pointer rather than
    // copying the names.
    rows.emplace_back(held.columns, std::move(values));
  }
  // Resetting after the last row ends the statement's read, so it does not keep holding the
  // database.
  sqlite3_reset(statement);
  return rows;
}

// Every row is still read and copied; only the first is kept.
std::optional<SqlRow> Database::queryOne(const std::string& sql,
                                         const std::vector<SqlValue>& parameters) {
  auto rows = query(sql, parameters);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

// sqlite3_changes64 reports the last INSERT, UPDATE or DELETE run on this connection. For any
// other statement it answers the count that statement left behind. For example, an UPDATE whose
// WHERE matches no row answers 0.
int64_t Database::execute(const std::string& sql, const std::vector<SqlValue>& parameters) {
  query(sql, parameters);
  return sqlite3_changes64(db_);
}

// The rowid of the last successful INSERT on this connection, so it must be read before that
// connection inserts again.
int64_t Database::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

// IMMEDIATE takes the write lock at the start, so a transaction that reads and then writes cannot
// meet SQLITE_BUSY halfway, when it tries to upgrade its lock.
void Database::begin() {
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
    fail(db_, "begin");
}

void Database::commit() {
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) fail(db_, "commit");
}

// Its result is ignored because it runs in the catch handler: an error thrown here would replace
// the exception being rethrown.
void Database::rollback() { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }

}  // namespace kovani::server
