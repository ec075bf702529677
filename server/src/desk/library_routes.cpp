/*
 * Serves books (projects), the Trash, and the filing of drafts into books, directly on the
 * Database with SQL. Every writing route runs in one db.transaction. Project rows are read in
 * kProjectColumns order, so index 4 is archived_at and index 5 is deleted_at throughout, while
 * draft rows use kDraftColumns. Deleting a book trashes its live pieces and marks them
 * trashed_with_project, restoring the book brings back those still marked, and purging removes its
 * trashed pieces behind tombstones in purged_drafts. An inbox GET and POST here read and mark
 * notifications with their own SQL.
 */
#include "desk/library_routes.h"

#include <algorithm>

#include "auth/crypto.h"
#include "desk/accounts.h"
#include "desk/draft_records.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "text/document_text.h"

namespace kovani::server {

using nlohmann::json;

namespace {

const std::string kProjects = "/api/v1/desk/projects/";
const std::string kDrafts = "/api/v1/desk/drafts/";
// bookRecord and every archived or trashed check read project rows by index into this list, so its
// order must not change.
constexpr const char* kProjectColumns = "id, kind, title, description, archived_at, deleted_at, created_at, updated_at";

// A SQL null becomes JSON null; any other value is read as text.
json textOrNull(const SqlRow& row, size_t column) { return row.isNull(column) ? json(nullptr) : json(row.text(column)); }

// When normalisation yields "Untitled draft", a book is titled "Untitled book" instead; any other
// normalised title is kept.
std::string bookTitle(const std::string& title) {
  const std::string normalised = normalisedTitle(title);
  return normalised == "Untitled draft" ? "Untitled book" : normalised;
}

// Ownership is part of the WHERE clause, so another account's book answers not found just like a
// missing id. Books in Trash are found too; callers check index 5 themselves.
SqlRow ownedProject(Database& db, int64_t userId, int64_t projectId) {
  auto row = db.queryOne(std::string("SELECT ") + kProjectColumns + " FROM projects WHERE id = ? AND owner_id = ?",
                         {projectId, userId});
  if (!row) refuseNotFound();
  return std::move(*row);
}

// The piece count binds the book's deleted_at or null. For a live book the null makes the
// condition keep only pieces without deleted_at. For a book in Trash the condition is always true,
// so every piece still filed under it is counted.
json bookRecord(Database& db, const SqlRow& row) {
  // A book in Trash counts the pieces that went there with it; a live book its live pieces.
  const int64_t pieces =
      db.queryOne("SELECT COUNT(*) FROM drafts WHERE project_id = ? AND (deleted_at IS NULL OR ? IS NOT NULL)",
                  {row.integer(0), row.isNull(5) ? SqlValue(nullptr) : SqlValue(row.text(5))})
          ->integer(0);
  return {{"id", row.integer(0)},          {"kind", row.text(1)},
          {"title", row.text(2)},          {"description", row.text(3)},
          {"archivedAt", textOrNull(row, 4)}, {"deletedAt", textOrNull(row, 5)},
          {"createdAt", row.text(6)},      {"updatedAt", row.text(7)},
          {"pieceCount", pieces}};
}

json bookPiece(Database& db, const SqlRow& draft) {
  json piece = draftSummary(draft);
  // A piece without a position is answered at position 0.
  piece["position"] = draft.isNull(15) ? 0 : draft.integer(15);
  // One count query runs per piece, so a book of n pieces costs n more queries.
  piece["versionCount"] =
      db.queryOne("SELECT COUNT(*) FROM versions WHERE draft_id = ?", {draft.integer(0)})->integer(0);
  return piece;
}

// The pieces of a book in their order (pieces in Trash left out).
std::vector<SqlRow> bookDrafts(Database& db, int64_t projectId) {
  // ORDER BY position IS NULL puts positioned pieces first, in position order, and unpositioned
  // ones after; ties fall back to id.
  return db.query(std::string("SELECT ") + kDraftColumns +
                      " FROM drafts WHERE project_id = ? AND deleted_at IS NULL ORDER BY position IS NULL, position, id",
                  {projectId});
}

json bookPieces(Database& db, int64_t projectId) {
  json pieces = json::array();
  for (const SqlRow& draft : bookDrafts(db, projectId)) pieces.push_back(bookPiece(db, draft));
  return pieces;
}

void checkProjectCap(Database& db, int64_t userId) {
  // A plan whose projects cap is empty allows any number of books.
  if (const auto cap = planCaps(db, userId).projects) {
    // Only books neither trashed nor archived count, so archiving a book frees a place under the
    // cap.
    const int64_t held = db.queryOne("SELECT COUNT(*) FROM projects WHERE owner_id = ? AND deleted_at IS NULL AND archived_at IS NULL",
                                     {userId})->integer(0);
    // Example: with cap 3 and three counted books, a fourth create, unarchive or restore is
    // refused 403 with cap "projects".
    if (held >= *cap) refuse(403, "capped", "Your plan's limit of books is reached.", {{"cap", "projects"}});
  }
}

int64_t nextPosition(Database& db, int64_t projectId) {
  // An empty book gets position 0 (MAX is null, COALESCE gives -1, plus 1). Otherwise the next
  // position is one past the highest, counting trashed pieces still filed in the book.
  return db.queryOne("SELECT COALESCE(MAX(position), -1) + 1 FROM drafts WHERE project_id = ?", {projectId})->integer(0);
}

// Makes a new empty piece filed in a book; answers its id.
int64_t createBookPiece(Database& db, int64_t userId, const SqlRow& project, const std::string& title) {
  const std::string now = isoNow();
  // Only story books make story pieces; any other book kind makes poems.
  const std::string kind = project.text(1) == "story" ? "story" : "poem";
  const json document = documentOfText("");
  // A server-made piece starts at rev and created_rev 1, with an empty document and body. Its
  // client id is "srv-" plus a random token, and it is placed at the end of the book.
  db.execute(
      "INSERT INTO drafts (owner_id, client_id, kind, title, rev, created_rev, content_json, body, project_id, position, "
      "created_at, updated_at) VALUES (?, ?, ?, ?, 1, 1, ?, '', ?, ?, ?, ?)",
      {userId, "srv-" + randomToken(18), kind, normalisedTitle(title), document.dump(), project.integer(0),
       nextPosition(db, project.integer(0)), now, now});
  return db.lastInsertId();
}

// Moves a book's updatedAt when a piece is added to it, reordered in it, or filed in or out of it.
void touchProject(Database& db, int64_t projectId) {
  db.execute("UPDATE projects SET updated_at = ? WHERE id = ?", {isoNow(), projectId});
}

// Deletes drafts for good, leaving a tombstone that the list reports and creates are refused by.
json purgeDrafts(Database& db, int64_t userId, const std::vector<int64_t>& ids) {
  // Ids that are not found, or not owned by this account, are skipped. Only the ids actually
  // deleted are answered.
  json purged = json::array();
  const std::string now = isoNow();
  for (int64_t id : ids) {
    const auto row = db.queryOne("SELECT client_id FROM drafts WHERE id = ? AND owner_id = ?", {id, userId});
    if (!row) continue;
    // A conflicting tombstone row is replaced rather than failing the purge; it takes this purge's
    // time.
    db.execute("INSERT OR REPLACE INTO purged_drafts (id, owner_id, client_id, purged_at) VALUES (?, ?, ?, ?)",
               {id, userId, row->text(0), now});
    // The tombstone is written first; both statements run in the caller's transaction, so one is
    // never kept without the other.
    db.execute("DELETE FROM drafts WHERE id = ?", {id});
    purged.push_back(id);
  }
  return purged;
}

std::vector<int64_t> idsOf(const std::vector<SqlRow>& rows) {
  std::vector<int64_t> ids;
  for (const SqlRow& row : rows) ids.push_back(row.integer(0));
  return ids;
}

}  // namespace

void addLibraryRoutes(Router& router, ServiceContext& context) {
  // Every route captures this pointer, so the context must outlive any use of the routes.
  ServiceContext* ctx = &context;

  router.add("GET", kProjects, [ctx](const httplib::Request& request) {
    const int64_t userId = ctx->authenticatedUser(request);
    Database& db = ctx->db();
    json active = json::array();
    json archived = json::array();
    // Books in Trash are left out here and listed by the Trash route. The rest are split by
    // archived_at, in id order.
    for (const SqlRow& row : db.query(std::string("SELECT ") + kProjectColumns +
                                          " FROM projects WHERE owner_id = ? AND deleted_at IS NULL ORDER BY id",
                                      {userId})) {
      (row.isNull(4) ? active : archived).push_back(bookRecord(db, row));
    }
    return Reply{200, {{"active", active}, {"archived", archived}}};
  });

  router.add("POST", kProjects, [ctx](const httplib::Request& request) {
    const int64_t userId = ctx->authenticatedUser(request);
    const JsonBody body = JsonBody::parse(request.body);
    body.allowOnly({"kind", "title", "withFirstChapter"});
    const std::string kind = body.oneOf("kind", {"poem_collection", "story"});
    const std::string title = bookTitle(body.optionalString("title", 200).value_or(""));
    // withFirstChapter is required by body.boolean, but only story books act on it.
    const bool firstChapter = body.boolean("withFirstChapter");
    Database& db = ctx->db();
    // The cap check, the insert and the first piece all run in one transaction, so a refusal keeps
    // none of them.
    return db.transaction([&] {
      checkProjectCap(db, userId);
      const std::string now = isoNow();
      db.execute("INSERT INTO projects (owner_id, kind, title, created_at, updated_at) VALUES (?, ?, ?, ?, ?)",
                 {userId, kind, title, now, now});
      const SqlRow project = ownedProject(db, userId, db.lastInsertId());
      // The project is filled in last, so its pieceCount includes the first chapter when one is
      // made.
      Reply reply{201, {{"project", nullptr}}};
      if (firstChapter && kind == "story") {
        const SqlRow draft = ownedDraft(db, userId, createBookPiece(db, userId, project, ""));
        reply.body["firstPiece"] = {{"piece", bookPiece(db, draft)}, {"document", draftRecord(draft)}};
      }
      reply.body["project"] = bookRecord(db, project);
      return reply;
    });
  });

  router.add("GET", kProjects + "{id}/", [ctx](const httplib::Request& request) {
    const int64_t userId = ctx->authenticatedUser(request);
    Database& db = ctx->db();
    const SqlRow project = ownedProject(db, userId, pathId(request, 1));
    return Reply{200, {{"project", bookRecord(db, project)}, {"pieces", bookPieces(db, project.integer(0))}}};
  });

  router.add("PATCH", kProjects + "{id}/", [ctx](const httplib::Request& request) {
    const int64_t userId = ctx->authenticatedUser(request);
    const JsonBody body = JsonBody::parse(request.body);
    body.allowOnly({"title", "description"});
    // An absent field keeps its stored value, and at least one must be sent.
    const auto title = body.optionalString("title", 200);
    const auto description = body.optionalString("description", 2000);
    if (!title && !description) refuse(400, "invalid_request", "Nothing to update.");
    Database& db = ctx->db();
    return db.transaction([&] {
      const SqlRow project = ownedProject(db, userId, pathId(request, 1));
      // A sent title is normalised as a new book's is; the description is stored as sent.
      db.execute("UPDATE projects SET title = ?, description = ?, updated_at = ? WHERE id = ?",
                 {title ? bookTitle(*title) : project.text(2), description.value_or(project.text(3)), isoNow(),
                  project.integer(0)});
      return Reply{200, {{"project", bookRecord(db, ownedProject(db, userId, project.integer(0)))}}};
    });
  });

  router.add("POST", kProjects + "{id}/archive/", [ctx](const httplib::Request& request) {
    const int64_t userId = ctx->authenticatedUser(request);
    const JsonBody body = JsonBody::parse(request.body);
    body.allowOnly({"archived"});
    const bool archived = body.boolean("archived");
    Database& db = ctx->db();
    return db.transaction([&] {
      const SqlRow project = ownedProject(db, userId, pathId(request, 1));
      // Only a book coming back from archive is checked against the cap; a book that was not
      // archived passes. Archiving an archived book keeps its first archivedAt.
      if (!archived && !project.isNull(4)) checkProjectCap(db, userId);
      const SqlValue archivedAt =
          archived ? (project.isNull(4) ? SqlValue(isoNow()) : SqlValue(project.text(4))) : SqlValue(nullptr);
      db.execute("UPDATE projects SET archived_at = ?, updated_at = ? WHERE id = ?", {archivedAt, isoNow(), project.integer(0)});
      return Reply{200, {{"project", bookRecord(db, ownedProject(db, userId, project.integer(0)))}}};
    });
  });

  // Deleting a book moves it to Trash with its pieces; restoring brings back exactly those.
  router.add("DELETE", kProjects + "{id}/", [ctx](const httplib::Request& request) {
    const int64_t userId = ctx->authenticatedUser(request);
    Database& db = ctx->db();
    return db.transaction([&] {
      const SqlRow project = ownedProject(db, userId, pathId(request, 1));
      // A book already in Trash answers not found, so a second delete changes nothing.
      if (!project.isNull(5)) refuseNotFound();
      const std::string now = isoNow();
      // Only pieces live at this moment are trashed with the book. Pieces already in Trash keep
      // their own deletion and are not marked, so restoring the book leaves them in Trash.
      const std::vector<int64_t> trashed = idsOf(bookDrafts(db, project.integer(0)));
      for (int64_t id : trashed) {
        db.execute("UPDATE drafts SET deleted_at = ?, trashed_with_project = ?, updated_at = ? WHERE id = ?",
                   {now, project.integer(0), now, id});
      }
      db.execute("UPDATE projects SET deleted_at = ?, updated_at = ? WHERE id = ?", {now, now, project.integer(0)});
      // detachedPieces is always 0, since pieces stay filed under the book.
      return Reply{200, {{"deleted", true}, {"detachedPieces", 0}, {"deletedAt", now}, {"trashedDraftIds", trashed}}};
    });
  });

  router.add("POST", kProjects + "{id}/restore/", [ctx](const httplib::Request& request) {
    const int64_t userId = ctx->authenticatedUser(request);
    Database& db = ctx->db();
    return db.transaction([&] {
      const SqlRow project = ownedProject(db, userId, pathId(request, 1));
      if (project.isNull(5)) refuseNotFound();
      // A book that was not archived counts against the cap again once restored, so the cap is
      // checked first.
      if (project.isNull(4)) checkProjectCap(db, userId);
      // The ids are read before the update clears trashed_with_project, the mark that finds them.
      // Only pieces still in Trash are answered.
      const std::vector<int64_t> restored = idsOf(db.query(
          "SELECT id FROM drafts WHERE trashed_with_project = ? AND deleted_at IS NOT NULL", {project.integer(0)}));
      const std::string now = isoNow();
      db.execute("UPDATE drafts SET deleted_at = NULL, trashed_with_project = NULL, updated_at = ? WHERE trashed_with_project = ?",
                 {now, project.integer(0)});
      db.execute("UPDATE projects SET deleted_at = NULL, updated_at = ? WHERE id = ?", {now, project.integer(0)});
      return Reply{200, {{"project", bookRecord(db, ownedProject(db, userId, project.integer(0)))}, {"restoredDraftIds", restored}}};
    });
  });

  router.add("DELETE", kProjects + "{id}/purge/", [ctx](const httplib::Request& request) {
    const int64_t userId = ctx->authenticatedUser(request);
    Database& db = ctx->db();
    return db.transaction([&] {
      const SqlRow project = ownedProject(db, userId, pathId(request, 1));
      if (project.isNull(5)) refuseNotFound();  // only a book in Trash is deleted forever
      // Only pieces still in Trash are purged. They are chosen by project_id rather than
      // trashed_with_project, so pieces trashed on their own before the book also go.
      const json purged = purgeDrafts(
          db, userId, idsOf(db.query("SELECT id FROM drafts WHERE project_id = ? AND deleted_at IS NOT NULL", {project.integer(0)})));
      // Pieces restored on their own meanwhile stay, as loose pieces.
      db.execute("UPDATE drafts SET project_id = NULL, position = NULL WHERE project_id = ?", {project.integer(0)});
      // The book row goes last, after every piece has been purged or unfiled.
      db.execute("DELETE FROM projects WHERE id = ?", {project.integer(0)});
      // purgedPieces counts only the drafts actually deleted.
      return Reply{200, {{"purged", true}, {"purgedPieces", purged.size()}, {"purgedDraftIds", purged}}};
    });
  });

  router.add("POST", kProjects + "{id}/pieces/", [ctx](const httplib::Request& request) {
    const int64_t userId = ctx->authenticatedUser(request);
    const JsonBody body = JsonBody::parse(request.body);
    body.allowOnly({"title"});
    const std::string title = body.optionalString("title", 200).value_or("");
    Database& db = ctx->db();
    return db.transaction([&] {
      const SqlRow project = ownedProject(db, userId, pathId(request, 1));
      // No piece is added to a book in Trash.
      if (!project.isNull(5)) refuseNotFound();
      const int64_t id = createBookPiece(db, userId, project, title);
      touchProject(db, project.integer(0));
      return Reply{201, {{"document", draftRecord(ownedDraft(db, userId, id))}}};
    });
  });

  router.add("PUT", kProjects + "{id}/order/", [ctx](const httplib::Request& request) {
    const int64_t userId = ctx->authenticatedUser(request);
    const JsonBody body = JsonBody::parse(request.body);
    body.allowOnly({"orderedDraftIds"});
    const json& ordered = body.raw()["orderedDraftIds"];
    // The body must be an array of 1 to 500 ids.
    if (!ordered.is_array() || ordered.empty() || ordered.size() > 500) refuseField("orderedDraftIds", "Expected 1 to 500 identifiers.");
    std::vector<int64_t> ids;
    for (const json& id : ordered) {
      // Every id is checked before the transaction opens.
      if (!id.is_number_integer() || id.get<int64_t>() < 1 || id.get<int64_t>() > 2147483647) {
        refuseField("orderedDraftIds", "Expected identifiers.");
      }
      ids.push_back(id.get<int64_t>());
    }
    Database& db = ctx->db();
    return db.transaction([&] {
      const SqlRow project = ownedProject(db, userId, pathId(request, 1));
      std::vector<int64_t> current = idsOf(bookDrafts(db, project.integer(0)));
      std::vector<int64_t> sent = ids;
      // Compared as sorted lists, the order sent is free, but the set must match the live pieces
      // exactly, duplicates included. Example: [4,3] against pieces 3 and 4 passes, while [3,3] is
      // refused 409.
      std::sort(current.begin(), current.end());
      std::sort(sent.begin(), sent.end());
      if (current != sent) refuse(409, "order_stale", "The order is out of date.");
      for (size_t i = 0; i < ids.size(); ++i) {
        // Positions are rewritten from 0 in the order sent, so any gaps from earlier removals
        // close.
        db.execute("UPDATE drafts SET position = ? WHERE id = ?", {static_cast<int64_t>(i), ids[i]});
      }
      touchProject(db, project.integer(0));
      return Reply{200, {{"pieces", bookPieces(db, project.integer(0))}}};
    });
  });

  router.add("PUT", kDrafts + "{id}/project/", [ctx](const httplib::Request& request) {
    const int64_t userId = ctx->authenticatedUser(request);
    const JsonBody body = JsonBody::parse(request.body);
    body.allowOnly({"projectId"});
    std::optional<int64_t> target;
    if (!body.has("projectId")) refuseField("projectId", "Required.");
    // null unfiles the piece; a number files it into that book, which must be owned and not in
    // Trash.
    if (!body.raw()["projectId"].is_null()) target = body.integer("projectId", 1, 2147483647);
    Database& db = ctx->db();
    return db.transaction([&] {
      const SqlRow draft = ownedDraft(db, userId, pathId(request, 1));
      if (!draft.isNull(10)) refuseNotFound();  // a piece in Trash is restored before it is filed
      // Column 7 is read as the draft's current book and compared with the target below.
      const std::optional<int64_t> previous = draft.optionalInteger(7);
      if (target) {
        const SqlRow project = ownedProject(db, userId, *target);
        if (!project.isNull(5)) refuseNotFound();
        // Filing into the book it is already in changes nothing and keeps its position. A move
        // appends it at the end of the target.
        if (previous != target) {
          db.execute("UPDATE drafts SET project_id = ?, position = ?, updated_at = ? WHERE id = ?",
                     {*target, nextPosition(db, *target), isoNow(), draft.integer(0)});
          touchProject(db, *target);
        }
      } else if (previous) {
        // Unfiling makes it a loose piece, so the loose cap applies. Unfiling an already loose
        // piece does nothing and skips the cap.
        checkLooseDraftCap(db, userId);
        db.execute("UPDATE drafts SET project_id = NULL, position = NULL, updated_at = ? WHERE id = ?", {isoNow(), draft.integer(0)});
      }
      // The book left behind is touched too, whether the piece moved to another book or became
      // loose.
      if (previous && previous != target) touchProject(db, *previous);
      return Reply{200, {{"document", draftRecord(ownedDraft(db, userId, draft.integer(0)))}}};
    });
  });

  router.add("DELETE", kDrafts + "{id}/", [ctx](const httplib::Request& request) {
    const int64_t userId = ctx->authenticatedUser(request);
    Database& db = ctx->db();
    return db.transaction([&] {
      const SqlRow draft = ownedDraft(db, userId, pathId(request, 1));
      // A draft already in Trash keeps its first deletion time, so repeated deletes answer the
      // same deletedAt and write nothing.
      std::string deletedAt = draft.text(10);
      if (draft.isNull(10)) {
        deletedAt = isoNow();
        db.execute("UPDATE drafts SET deleted_at = ?, updated_at = ? WHERE id = ?", {deletedAt, deletedAt, draft.integer(0)});
      }
      // The rev answered comes from column 4, the same column the purge route compares expectedRev
      // with.
      return Reply{200, {{"deleted", true}, {"deletedAt", deletedAt}, {"rev", draft.integer(4)}}};
    });
  });

  router.add("POST", kDrafts + "{id}/restore/", [ctx](const httplib::Request& request) {
    const int64_t userId = ctx->authenticatedUser(request);
    Database& db = ctx->db();
    return db.transaction([&] {
      const SqlRow draft = ownedDraft(db, userId, pathId(request, 1));
      if (!draft.isNull(10)) {
        // A piece filed in a book that is in Trash cannot come back on its own. A loose piece
        // needs room under the loose cap. A piece in a live book, or whose book row is gone,
        // restores without a cap check.
        if (const auto projectId = draft.optionalInteger(7)) {
          const auto project = db.queryOne("SELECT deleted_at FROM projects WHERE id = ?", {*projectId});
          if (project && !project->isNull(0)) {
            refuse(409, "in_trashed_book", "Its book is in Trash.", {{"projectId", *projectId}});
          }
        } else {
          checkLooseDraftCap(db, userId);
        }
        // Clearing trashed_with_project detaches it from its book's Trash batch, so a later book
        // restore or purge no longer reaches it through that mark.
        db.execute("UPDATE drafts SET deleted_at = NULL, trashed_with_project = NULL, updated_at = ? WHERE id = ?",
                   {isoNow(), draft.integer(0)});
      }
      return Reply{200, {{"document", draftRecord(ownedDraft(db, userId, draft.integer(0)))}}};
    });
  });

  router.add("DELETE", kDrafts + "{id}/purge/", [ctx](const httplib::Request& request) {
    const int64_t userId = ctx->authenticatedUser(request);
    // expectedRev is required: 1 to 10 digits, at most 2147483647. It is checked before the
    // transaction, where stoll reads it again.
    const std::string expected = request.get_param_value("expectedRev");
    if (expected.empty() || expected.size() > 10 || expected.find_first_not_of("0123456789") != std::string::npos ||
        std::stoll(expected) > 2147483647) {
      refuseField("expectedRev", "Expected a revision.");
    }
    Database& db = ctx->db();
    return db.transaction([&] {
      const SqlRow draft = ownedDraft(db, userId, pathId(request, 1));
      if (draft.isNull(10)) refuseNotFound();  // only a piece in Trash is deleted forever
      // The purge goes ahead only when the revision in Trash is the one the caller saw. A change
      // since answers 409 with the current rev.
      if (draft.integer(4) != std::stoll(expected)) {
        refuse(409, "rev_stale", "It changed after it went to Trash.", {{"rev", draft.integer(4)}});
      }
      purgeDrafts(db, userId, {draft.integer(0)});
      return Reply{200, {{"purged", true}}};
    });
  });

  router.add("GET", "/api/v1/desk/trash/", [ctx](const httplib::Request& request) {
    const int64_t userId = ctx->authenticatedUser(request);
    Database& db = ctx->db();
    json drafts = json::array();
    // Newest deletions first, ties by id.
    for (const SqlRow& row : db.query(std::string("SELECT ") + kDraftColumns +
                                          " FROM drafts WHERE owner_id = ? AND deleted_at IS NOT NULL ORDER BY deleted_at DESC, id",
                                      {userId})) {
      drafts.push_back(draftSummary(row));
    }
    json projects = json::array();
    // Books in Trash, in the same order, counted as bookRecord does for trashed books.
    for (const SqlRow& row : db.query(std::string("SELECT ") + kProjectColumns +
                                          " FROM projects WHERE owner_id = ? AND deleted_at IS NOT NULL ORDER BY deleted_at DESC, id",
                                      {userId})) {
      projects.push_back(bookRecord(db, row));
    }
    return Reply{200, {{"drafts", drafts}, {"projects", projects}}};
  });

  const std::string inbox = "/api/v1/community/inbox/";
  router.add("GET", inbox, [ctx](const httplib::Request& request) {
    const int64_t userId = ctx->authenticatedUser(request);
    std::optional<std::string> group;
    std::optional<int64_t> before;
    int64_t limit = 20;
    for (const auto& [name, value] : request.params) {
      const bool digits = !value.empty() && value.size() <= 10 && value.find_first_not_of("0123456789") == std::string::npos;
      if (name == "group" && (value == "updates" || value == "readers")) {
        group = value;
      } else if (name == "before" && digits && std::stoll(value) >= 1 && std::stoll(value) <= 2147483647) {
        before = std::stoll(value);
      } else if (name == "limit" && digits && std::stoll(value) >= 1 && std::stoll(value) <= 50) {
        limit = std::stoll(value);
      } else {
        refuseField(name, "Not an allowed query parameter or value.");
      }
    }
    Database& db = ctx->db();
    // group and before are each bound twice, once for the IS NULL test and once for the
    // comparison. One extra row is asked for to tell whether another page follows.
    const auto rows = db.query(
        "SELECT id, created_at, read_at, actor_name, actor_handle, target_type, piece_handle, piece_slug, kind, payload "
        "FROM notifications WHERE owner_id = ? AND (? IS NULL OR inbox_group = ?) AND (? IS NULL OR id < ?) "
        "ORDER BY id DESC LIMIT ?",
        {userId, group ? SqlValue(*group) : SqlValue(nullptr), group ? SqlValue(*group) : SqlValue(nullptr),
         before ? SqlValue(*before) : SqlValue(nullptr), before ? SqlValue(*before) : SqlValue(nullptr), limit + 1});
    json items = json::array();
    for (size_t i = 0; i < rows.size() && static_cast<int64_t>(i) < limit; ++i) {
      const SqlRow& row = rows[i];
      items.push_back({{"id", row.integer(0)},
                       {"createdAt", row.text(1)},
                       {"readAt", textOrNull(row, 2)},
                       {"actor", row.isNull(4) ? json(nullptr) : json{{"name", textOrNull(row, 3)}, {"handle", row.text(4)}}},
                       {"targetType", textOrNull(row, 5)},
                       {"piece", row.isNull(6) ? json(nullptr) : json{{"handle", row.text(6)}, {"slug", row.text(7)}}},
                       {"kind", row.text(8)},
                       {"payload", parseStoredJson(row.text(9))}});
    }
    // nextBefore is the id of the last item kept, and is answered only when the extra row came
    // back.
    const json nextBefore = static_cast<int64_t>(rows.size()) > limit ? json(items.back()["id"]) : json(nullptr);
    // A null group counts unread notifications across the whole inbox.
    auto unread = [&](const char* inboxGroup) {
      return db.queryOne("SELECT COUNT(*) FROM notifications WHERE owner_id = ? AND read_at IS NULL AND (? IS NULL OR inbox_group = ?)",
                         {userId, inboxGroup ? SqlValue(inboxGroup) : SqlValue(nullptr), inboxGroup ? SqlValue(inboxGroup) : SqlValue(nullptr)})
          ->integer(0);
    };
    return Reply{200, {{"items", items}, {"nextBefore", nextBefore},
                       {"unread", {{"total", unread(nullptr)}, {"updates", unread("updates")}, {"readers", unread("readers")}}}}};
  });

  router.add("POST", inbox, [ctx](const httplib::Request& request) {
    const int64_t userId = ctx->authenticatedUser(request);
    const JsonBody body = JsonBody::parse(request.body);
    Database& db = ctx->db();
    const std::string now = isoNow();
    if (body.has("ids")) {
      body.allowOnly({"ids"});
      const json& ids = body.raw()["ids"];
      if (!ids.is_array() || ids.empty() || ids.size() > 100) refuseField("ids", "Expected 1 to 100 identifiers.");
      // Every id is checked before the transaction opens, so one bad id marks none.
      for (const json& id : ids) {
        if (!id.is_number_integer() || id.get<int64_t>() < 1 || id.get<int64_t>() > 2147483647) refuseField("ids", "Expected identifiers.");
      }
      db.transaction([&] {
        for (const json& id : ids) {
          // COALESCE keeps a first read time; ids of other accounts match no row.
          db.execute("UPDATE notifications SET read_at = COALESCE(read_at, ?) WHERE id = ? AND owner_id = ?",
                     {now, id.get<int64_t>(), userId});
        }
      });
    } else {
      body.allowOnly({"all", "group"});
      if (!body.boolean("all")) refuseField("all", "Expected true.");
      const auto group = body.optionalOneOf("group", {"updates", "readers"});
      // A missing group binds null, which marks every notification of the account.
      db.execute("UPDATE notifications SET read_at = COALESCE(read_at, ?) WHERE owner_id = ? AND (? IS NULL OR inbox_group = ?)",
                 {now, userId, group ? SqlValue(*group) : SqlValue(nullptr), group ? SqlValue(*group) : SqlValue(nullptr)});
    }
    return Reply{200, {{"ok", true}}};
  });
}

}  // namespace kovani::server
