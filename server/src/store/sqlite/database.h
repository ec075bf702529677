#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "store/storage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kovani::server {

// A value bound to or read from a statement.
using SqlValue = std::variant<std::nullptr_t, int64_t, double, std::string>;

// The names of a statement's result columns in order: a table column's name, or the alias
// the statement gives it with AS. Resolved once when the statement is prepared.
using SqlColumns = std::shared_ptr<const std::vector<std::string>>;

// One row of a result, its values read by column name, so that a mapping cannot drift from the
// column list it reads. A name the statement does not answer is a fault of the store: it
// throws DatabaseError.
class SqlRow {
 public:
  SqlRow(SqlColumns columns, std::vector<SqlValue> values)
      : columns_(std::move(columns)), values_(std::move(values)) {}

  bool isNull(std::string_view column) const;
  int64_t integer(std::string_view column) const;   // 0 for NULL
  std::string text(std::string_view column) const;  // "" for NULL
  std::optional<std::string> optionalText(std::string_view column) const;
  std::optional<int64_t> optionalInteger(std::string_view column) const;
  std::optional<double> optionalReal(std::string_view column) const;  // nullopt for NULL or text

 private:
  const SqlValue& value(std::string_view column) const;
  SqlColumns columns_;
  std::vector<SqlValue> values_;
};

// The records of rows, each read by `read` (a store's one mapping of its columns).
template <typename Read>
auto recordsOf(const std::vector<SqlRow>& rows, Read read) {
  std::vector<decltype(read(rows.front()))> records;
  records.reserve(rows.size());
  for (const SqlRow& row : rows) records.push_back(read(row));
  return records;
}

// The record of a row if there is one.
template <typename Read>
auto recordOf(const std::optional<SqlRow>& row, Read read) -> std::optional<decltype(read(*row))> {
  if (!row) return std::nullopt;
  return read(*row);
}

// A value to bind that may be NULL.
template <typename Value>
SqlValue nullable(const std::optional<Value>& value) {
  return value ? SqlValue(*value) : SqlValue(nullptr);
}

// One SQLite connection in WAL mode with foreign keys on; it fails with DatabaseError. Every
// statement is prepared and takes its values as bound parameters; SQL text is never built from
// outside input. A connection belongs to one thread at a time.
class Database {
 public:
  // Opens (creating if needed) the database file and brings its schema up to date.
  explicit Database(const std::string& path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs a statement and answers all its rows.
  std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& parameters = {});
  // Runs a statement and answers its first row, if any.
  std::optional<SqlRow> queryOne(const std::string& sql,
                                 const std::vector<SqlValue>& parameters = {});
  // Runs a statement that returns no rows; answers the number of rows changed.
  int64_t execute(const std::string& sql, const std::vector<SqlValue>& parameters = {});
  int64_t lastInsertId() const;

  // Runs `work` inside BEGIN IMMEDIATE … COMMIT (rolled back if `work` throws), so that
  // read-modify-write steps of concurrent requests never interleave. Writers of one database
  // file queue on a lock of this process first: SQLite's own busy wait sleeps in steps of
  // milliseconds, which would cost every contended save far more than the save itself.
  template <typename Work>
  auto transaction(Work&& work) {
    std::lock_guard<std::mutex> queue(*writeLock_);
    begin();
    try {
      if constexpr (std::is_void_v<decltype(work())>) {
        work();
        commit();
      } else {
        auto result = work();
        commit();
        return result;
      }
    } catch (...) {
      rollback();
      throw;
    }
  }

 private:
  void begin();
  void commit();
  void rollback();
  struct Statement {
    sqlite3_stmt* handle = nullptr;
    SqlColumns columns;
  };
  const Statement& prepared(const std::string& sql);
  void migrate();

  sqlite3* db_ = nullptr;
  std::shared_ptr<std::mutex> writeLock_;
  std::unordered_map<std::string, Statement> statements_;
};

}  // namespace kovani::server
