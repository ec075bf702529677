/*
 * Reads and writes books as rows of the projects table for SqliteBookStore. Every read appends its
 * WHERE clause to kBookColumns and turns each row into a Book through bookOf, so adding a column
 * means changing both together. Books are archived and trashed by setting timestamp columns; only
 * remove deletes the row. The update methods take no owner id and match by book id alone.
 */
#include "store/sqlite/sqlite_stores.h"

namespace kovani::server {

namespace {

// The columns bookOf reads.
const std::string kBookColumns =
    "SELECT id, owner_id, kind, title, description, archived_at, deleted_at, created_at, "
    "updated_at FROM projects ";

// Columns are read by name, so the order here need not follow kBookColumns; the archive and trash
// timestamps may be NULL and come back as optionals, while every other column is read as required.
Book bookOf(const SqlRow& row) {
  Book book;
  book.id = row.integer("id");
  book.ownerId = row.integer("owner_id");
  book.kind = row.text("kind");
  book.title = row.text("title");
  book.description = row.text("description");
  book.archivedAt = row.optionalText("archived_at");
  book.deletedAt = row.optionalText("deleted_at");
  book.createdAt = row.text("created_at");
  book.updatedAt = row.text("updated_at");
  return book;
}

}  // namespace

// Matching owner_id as well means another owner's book id finds nothing, just as a missing id
// does.
std::optional<Book> SqliteBookStore::find(int64_t ownerId, int64_t bookId) {
  return recordOf(db_.queryOne(kBookColumns + "WHERE id = ? AND owner_id = ?", {bookId, ownerId}),
                  bookOf);
}

std::vector<Book> SqliteBookStore::listLive(int64_t ownerId) {
  return recordsOf(
      db_.query(kBookColumns + "WHERE owner_id = ? AND deleted_at IS NULL ORDER BY id", {ownerId}),
      bookOf);
}

// Most recently trashed first; id breaks ties between books trashed at the same timestamp.
std::vector<Book> SqliteBookStore::listTrashed(int64_t ownerId) {
  return recordsOf(
      db_.query(kBookColumns +
                    "WHERE owner_id = ? AND deleted_at IS NOT NULL ORDER BY deleted_at DESC, id",
                {ownerId}),
      bookOf);
}

// Counts books that are neither trashed nor archived. COUNT(*) always yields exactly one row, so
// the optional from queryOne is dereferenced without a check.
int64_t SqliteBookStore::countHeld(int64_t ownerId) {
  return db_
      .queryOne(
          "SELECT COUNT(*) AS count FROM projects WHERE owner_id = ? AND deleted_at IS NULL AND "
          "archived_at "
          "IS NULL",
          {ownerId})
      ->integer("count");
}

// updated_at starts equal to created_at; description, archive and trash are not set by the insert.
// The new row id comes from lastInsertId, so no other insert may come between the two calls.
int64_t SqliteBookStore::create(int64_t ownerId, const std::string& kind, const std::string& title,
                                const std::string& createdAt) {
  db_.execute(
      "INSERT INTO projects (owner_id, kind, title, created_at, updated_at) VALUES (?, ?, ?, ?, ?)",
      {ownerId, kind, title, createdAt, createdAt});
  return db_.lastInsertId();
}

void SqliteBookStore::describe(int64_t bookId, const std::string& title,
                               const std::string& description, const std::string& updatedAt) {
  db_.execute("UPDATE projects SET title = ?, description = ?, updated_at = ? WHERE id = ?",
              {title, description, updatedAt, bookId});
}

// An empty archivedAt is bound as NULL through nullable, which unarchives the book; updated_at
// changes either way.
void SqliteBookStore::setArchivedAt(int64_t bookId, const std::optional<std::string>& archivedAt,
                                    const std::string& updatedAt) {
  db_.execute("UPDATE projects SET archived_at = ?, updated_at = ? WHERE id = ?",
              {nullable(archivedAt), updatedAt, bookId});
}

// Works like setArchivedAt for deleted_at: a value trashes the book, an empty optional restores
// it.
void SqliteBookStore::setDeletedAt(int64_t bookId, const std::optional<std::string>& deletedAt,
                                   const std::string& updatedAt) {
  db_.execute("UPDATE projects SET deleted_at = ?, updated_at = ? WHERE id = ?",
              {nullable(deletedAt), updatedAt, bookId});
}

void SqliteBookStore::touch(int64_t bookId, const std::string& updatedAt) {
  db_.execute("UPDATE projects SET updated_at = ? WHERE id = ?", {updatedAt, bookId});
}

// Deletes the row outright, unlike setDeletedAt.
void SqliteBookStore::remove(int64_t bookId) {
  db_.execute("DELETE FROM projects WHERE id = ?", {bookId});
}

}  // namespace kovani::server
