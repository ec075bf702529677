/*
 * Maps drafts, their kept versions, purge tombstones and recorded operation answers onto the
 * drafts, versions, purged_drafts and draft_ops tables. Reads build on kDraftColumns or
 * kVersionColumns and convert rows through draftOf or versionOf; queries that return bare ids go
 * through idOf. A draft is trashed by setting deleted_at, and when that is done together with a
 * book, trashed_with_project records which book so restoreWithBook can undo exactly that group.
 * purge is the permanent step: it writes a tombstone keyed by client id before deleting the row,
 * so isPurged can still answer afterwards.
 */
#include "store/sqlite/sqlite_stores.h"

namespace kovani::server {

namespace {

// The columns draftOf reads.
const std::string kDraftColumns =
    "SELECT id, owner_id, client_id, kind, title, rev, created_rev, content_json, body, "
    "project_id, position, "
    "form_slug, archived_at, deleted_at, trashed_with_project, created_at, updated_at FROM drafts ";

// The columns read as optional are the ones that may be NULL: content, book link, position, form
// slug and the archive and trash markers.
Draft draftOf(const SqlRow& row) {
  Draft draft;
  draft.id = row.integer("id");
  draft.ownerId = row.integer("owner_id");
  draft.clientId = row.text("client_id");
  draft.kind = row.text("kind");
  draft.title = row.text("title");
  draft.rev = row.integer("rev");
  draft.createdRev = row.integer("created_rev");
  draft.contentJson = row.optionalText("content_json");
  draft.body = row.text("body");
  draft.projectId = row.optionalInteger("project_id");
  draft.position = row.optionalInteger("position");
  draft.formSlug = row.optionalText("form_slug");
  draft.archivedAt = row.optionalText("archived_at");
  draft.deletedAt = row.optionalText("deleted_at");
  draft.trashedWithProject = row.optionalInteger("trashed_with_project");
  draft.createdAt = row.text("created_at");
  draft.updatedAt = row.text("updated_at");
  return draft;
}

// Row mapper for queries that select only id, used to return plain id lists.
int64_t idOf(const SqlRow& row) { return row.integer("id"); }

// The columns versionOf reads.
const std::string kVersionColumns =
    "SELECT id, draft_id, version_number, origin, label, title, body, body_hash, content_json, "
    "created_at FROM versions ";

Version versionOf(const SqlRow& row) {
  Version version;
  version.id = row.integer("id");
  version.draftId = row.integer("draft_id");
  version.versionNumber = row.integer("version_number");
  version.origin = row.text("origin");
  version.label = row.optionalText("label");
  version.title = row.optionalText("title");
  version.body = row.text("body");
  version.bodyHash = row.text("body_hash");
  version.contentJson = row.optionalText("content_json");
  version.createdAt = row.text("created_at");
  return version;
}

}  // namespace

std::optional<Draft> SqliteDraftStore::find(int64_t ownerId, int64_t draftId) {
  return recordOf(db_.queryOne(kDraftColumns + "WHERE id = ? AND owner_id = ?", {draftId, ownerId}),
                  draftOf);
}

// The lookup is scoped to the owner, so another owner's draft carrying the same client id is never
// returned.
std::optional<Draft> SqliteDraftStore::findByClientId(int64_t ownerId,
                                                      const std::string& clientId) {
  return recordOf(
      db_.queryOne(kDraftColumns + "WHERE owner_id = ? AND client_id = ?", {ownerId, clientId}),
      draftOf);
}

// The trash filter is spliced in as fixed text and only ownerId is bound. With withTrashed true,
// trashed drafts appear alongside live ones, still ordered by id.
std::vector<Draft> SqliteDraftStore::list(int64_t ownerId, bool withTrashed) {
  return recordsOf(db_.query(kDraftColumns + "WHERE owner_id = ?" +
                                 (withTrashed ? "" : " AND deleted_at IS NULL") + " ORDER BY id",
                             {ownerId}),
                   draftOf);
}

std::vector<Draft> SqliteDraftStore::listTrashed(int64_t ownerId) {
  return recordsOf(
      db_.query(kDraftColumns +
                    "WHERE owner_id = ? AND deleted_at IS NOT NULL ORDER BY deleted_at DESC, id",
                {ownerId}),
      draftOf);
}

// Live drafts of one book in reading order. position IS NULL sorts false before true, so drafts
// without a position come last: positions 2, NULL, 0 give 0, 2, then the NULL one, with id
// breaking ties.
std::vector<Draft> SqliteDraftStore::listInBook(int64_t projectId) {
  return recordsOf(
      db_.query(
          kDraftColumns +
              "WHERE project_id = ? AND deleted_at IS NULL ORDER BY position IS NULL, position, id",
          {projectId}),
      draftOf);
}

// Every trashed draft now in the book, whether it was trashed alone or with the book; compare
// trashedWithBook.
std::vector<int64_t> SqliteDraftStore::trashedInBook(int64_t projectId) {
  return recordsOf(
      db_.query("SELECT id FROM drafts WHERE project_id = ? AND deleted_at IS NOT NULL",
                {projectId}),
      idOf);
}

// Only drafts whose trash was marked with this book, matched through trashed_with_project
// regardless of their current project_id.
std::vector<int64_t> SqliteDraftStore::trashedWithBook(int64_t projectId) {
  return recordsOf(
      db_.query("SELECT id FROM drafts WHERE trashed_with_project = ? AND deleted_at IS NOT NULL",
                {projectId}),
      idOf);
}

// rev and created_rev both start at 1, and updated_at starts at createdAt; form slug and the
// archive and trash markers are not set by the insert. projectId and position go through nullable,
// so a loose draft gets NULL for both.
int64_t SqliteDraftStore::create(const NewDraft& draft) {
  db_.execute(
      "INSERT INTO drafts (owner_id, client_id, kind, title, rev, created_rev, content_json, body, "
      "project_id, position, "
      "created_at, updated_at) VALUES (?, ?, ?, ?, 1, 1, ?, ?, ?, ?, ?, ?)",
      {draft.ownerId, draft.clientId, draft.kind, draft.title, draft.contentJson, draft.body,
       nullable(draft.projectId), nullable(draft.position), draft.createdAt, draft.createdAt});
  return db_.lastInsertId();
}

// Content, body, title and rev are overwritten together; the given rev is stored as is, with no
// comparison against the stored one.
void SqliteDraftStore::replaceContent(int64_t draftId, const std::string& contentJson,
                                      const std::string& body, const std::string& title,
                                      int64_t rev, const std::string& updatedAt) {
  db_.execute(
      "UPDATE drafts SET content_json = ?, body = ?, title = ?, rev = ?, updated_at = ? WHERE id = "
      "?",
      {contentJson, body, title, rev, updatedAt, draftId});
}

void SqliteDraftStore::setArchivedAt(int64_t draftId, const std::optional<std::string>& archivedAt,
                                     const std::string& updatedAt) {
  db_.execute("UPDATE drafts SET archived_at = ?, updated_at = ? WHERE id = ?",
              {nullable(archivedAt), updatedAt, draftId});
}

// Unlike the other setters, this leaves updated_at unchanged.
void SqliteDraftStore::setFormSlug(int64_t draftId, const std::optional<std::string>& formSlug) {
  db_.execute("UPDATE drafts SET form_slug = ? WHERE id = ?", {nullable(formSlug), draftId});
}

// deletedAt is written into updated_at too. With withProject set, trashed_with_project records the
// book so trashedWithBook and restoreWithBook find the draft later; without it, any earlier mark
// is left as it was.
void SqliteDraftStore::trash(int64_t draftId, const std::string& deletedAt,
                             std::optional<int64_t> withProject) {
  if (withProject) {
    db_.execute(
        "UPDATE drafts SET deleted_at = ?, trashed_with_project = ?, updated_at = ? WHERE id = ?",
        {deletedAt, *withProject, deletedAt, draftId});
  } else {
    db_.execute("UPDATE drafts SET deleted_at = ?, updated_at = ? WHERE id = ?",
                {deletedAt, deletedAt, draftId});
  }
}

// Clears the book trash mark along with deleted_at, so a later restoreWithBook on that book no
// longer touches this draft.
void SqliteDraftStore::restore(int64_t draftId, const std::string& updatedAt) {
  db_.execute(
      "UPDATE drafts SET deleted_at = NULL, trashed_with_project = NULL, updated_at = ? WHERE id = "
      "?",
      {updatedAt, draftId});
}

// Matches on trashed_with_project only, without checking deleted_at; every matching draft is
// untrashed and unmarked in one statement.
void SqliteDraftStore::restoreWithBook(int64_t projectId, const std::string& updatedAt) {
  db_.execute(
      "UPDATE drafts SET deleted_at = NULL, trashed_with_project = NULL, updated_at = ? WHERE "
      "trashed_with_project = ?",
      {updatedAt, projectId});
}

// Moves a draft into a book, or out of every book when projectId is empty; position is written as
// given, for example a value from nextPosition.
void SqliteDraftStore::file(int64_t draftId, std::optional<int64_t> projectId,
                            std::optional<int64_t> position, const std::string& updatedAt) {
  db_.execute("UPDATE drafts SET project_id = ?, position = ?, updated_at = ? WHERE id = ?",
              {nullable(projectId), nullable(position), updatedAt, draftId});
}

// Leaves updated_at unchanged, so reordering does not show as an edit time.
void SqliteDraftStore::setPosition(int64_t draftId, int64_t position) {
  db_.execute("UPDATE drafts SET position = ? WHERE id = ?", {position, draftId});
}

// Turns every draft of the book loose, trashed ones included, clearing both link and position
// without changing updated_at.
void SqliteDraftStore::detachFromBook(int64_t projectId) {
  db_.execute("UPDATE drafts SET project_id = NULL, position = NULL WHERE project_id = ?",
              {projectId});
}

// One past the highest position in the book, counting trashed drafts too: an empty book gives
// COALESCE(NULL, -1) + 1 = 0, and positions 0, 1, 4 give 5.
int64_t SqliteDraftStore::nextPosition(int64_t projectId) {
  return db_
      .queryOne("SELECT COALESCE(MAX(position), -1) + 1 AS next FROM drafts WHERE project_id = ?",
                {projectId})
      ->integer("next");
}

// Drafts in no book that are neither trashed nor archived.
int64_t SqliteDraftStore::countLoose(int64_t ownerId) {
  return db_
      .queryOne(
          "SELECT COUNT(*) AS count FROM drafts WHERE owner_id = ? AND project_id IS NULL AND "
          "deleted_at IS "
          "NULL "
          "AND archived_at IS NULL",
          {ownerId})
      ->integer("count");
}

// withTrashed is bound as 0 or 1; when it is 1 the second test holds for every row, so trashed
// drafts are counted too.
int64_t SqliteDraftStore::countInBook(int64_t projectId, bool withTrashed) {
  return db_
      .queryOne(
          "SELECT COUNT(*) AS count FROM drafts WHERE project_id = ? AND (deleted_at IS NULL OR ? "
          "= 1)",
          {projectId, int64_t{withTrashed}})
      ->integer("count");
}

// Returns false and writes nothing when the draft is missing or belongs to another owner. The
// tombstone is written first, while client_id can still be read; INSERT OR REPLACE replaces a
// conflicting tombstone instead of failing the insert.
bool SqliteDraftStore::purge(int64_t ownerId, int64_t draftId, const std::string& purgedAt) {
  const auto row = db_.queryOne("SELECT client_id FROM drafts WHERE id = ? AND owner_id = ?",
                                {draftId, ownerId});
  if (!row) return false;
  db_.execute(
      "INSERT OR REPLACE INTO purged_drafts (id, owner_id, client_id, purged_at) VALUES (?, ?, ?, "
      "?)",
      {draftId, ownerId, row->text("client_id"), purgedAt});
  // Its versions and operation log go with it (ON DELETE CASCADE).
  db_.execute("DELETE FROM drafts WHERE id = ?", {draftId});
  return true;
}

// Answers by client id, so it works after the draft row is gone.
bool SqliteDraftStore::isPurged(int64_t ownerId, const std::string& clientId) {
  return db_
      .queryOne("SELECT id FROM purged_drafts WHERE owner_id = ? AND client_id = ?",
                {ownerId, clientId})
      .has_value();
}

// Tombstones in id order, where id is the id the purged draft had.
std::vector<PurgedDraft> SqliteDraftStore::listPurged(int64_t ownerId) {
  std::vector<PurgedDraft> purged;
  for (const SqlRow& row : db_.query(
           "SELECT id, purged_at FROM purged_drafts WHERE owner_id = ? ORDER BY id", {ownerId})) {
    purged.push_back({row.integer("id"), row.text("purged_at")});
  }
  return purged;
}

// Looks up the status and answer stored for an operation id on this draft, so a repeated operation
// can be given the earlier result; empty when nothing was recorded.
std::optional<RecordedAnswer> SqliteDraftStore::recordedAnswer(int64_t draftId,
                                                               const std::string& opId) {
  const auto row = db_.queryOne(
      "SELECT status, answer FROM draft_ops WHERE draft_id = ? AND op_id = ?", {draftId, opId});
  if (!row) return std::nullopt;
  return RecordedAnswer{static_cast<int>(row->integer("status")), row->text("answer")};
}

// A plain INSERT, not INSERT OR REPLACE, so what a repeated op id does depends on the draft_ops
// table's constraints.
void SqliteDraftStore::recordAnswer(int64_t draftId, const std::string& opId,
                                    const RecordedAnswer& answer) {
  db_.execute("INSERT INTO draft_ops (draft_id, op_id, status, answer) VALUES (?, ?, ?, ?)",
              {draftId, opId, int64_t{answer.status}, answer.answerJson});
}

// Newest first by version_number.
std::vector<Version> SqliteVersionStore::list(int64_t draftId) {
  return recordsOf(
      db_.query(kVersionColumns + "WHERE draft_id = ? ORDER BY version_number DESC", {draftId}),
      versionOf);
}

// The version must belong to draftId, so an id from another draft finds nothing.
std::optional<Version> SqliteVersionStore::find(int64_t draftId, int64_t versionId) {
  return recordOf(
      db_.queryOne(kVersionColumns + "WHERE id = ? AND draft_id = ?", {versionId, draftId}),
      versionOf);
}

// The highest-numbered version with the given origin, or empty if the draft has none of that
// origin.
std::optional<Version> SqliteVersionStore::newestOfOrigin(int64_t draftId,
                                                          const std::string& origin) {
  return recordOf(
      db_.queryOne(kVersionColumns +
                       "WHERE draft_id = ? AND origin = ? ORDER BY version_number DESC LIMIT 1",
                   {draftId, origin}),
      versionOf);
}

int64_t SqliteVersionStore::countOfOrigin(int64_t draftId, const std::string& origin) {
  return db_
      .queryOne("SELECT COUNT(*) AS count FROM versions WHERE draft_id = ? AND origin = ?",
                {draftId, origin})
      ->integer("count");
}

int64_t SqliteVersionStore::count(int64_t draftId) {
  return db_.queryOne("SELECT COUNT(*) AS count FROM versions WHERE draft_id = ?", {draftId})
      ->integer("count");
}

// Numbers versions per draft: a draft with no versions gets COALESCE(NULL, 0) + 1 = 1, and one
// whose highest is 7 gets 8. The return value is the row id from lastInsertId, not this number.
int64_t SqliteVersionStore::keep(const NewVersion& version) {
  const int64_t number =
      db_.queryOne(
             "SELECT COALESCE(MAX(version_number), 0) + 1 AS next FROM versions WHERE draft_id = ?",
             {version.draftId})
          ->integer("next");
  db_.execute(
      "INSERT INTO versions (draft_id, version_number, origin, label, title, body, body_hash, "
      "content_json, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {version.draftId, number, version.origin, nullable(version.label), version.title,
       version.body, version.bodyHash, version.contentJson, version.createdAt});
  return db_.lastInsertId();
}

}  // namespace kovani::server
