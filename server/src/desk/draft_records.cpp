#include "desk/draft_records.h"

#include "auth/crypto.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "service_context.h"
#include "text/document_text.h"

namespace kovani::server {

using nlohmann::json;

namespace {
json textOrNull(const SqlRow& row, size_t column) { return row.isNull(column) ? json(nullptr) : json(row.text(column)); }
json integerOrNull(const SqlRow& row, size_t column) { return row.isNull(column) ? json(nullptr) : json(row.integer(column)); }
}  // namespace

SqlRow ownedDraft(Database& db, int64_t userId, int64_t draftId) {
  auto row = db.queryOne(std::string("SELECT ") + kDraftColumns + " FROM drafts WHERE id = ? AND owner_id = ?",
                         {draftId, userId});
  if (!row) refuseNotFound();
  return std::move(*row);
}

json draftDocument(const SqlRow& row) {
  if (!row.isNull(5)) return parseStoredJson(row.text(5));
  return documentOfText(row.text(6));
}

json draftRecord(const SqlRow& row) {
  return {{"id", row.integer(0)},
          {"ownerId", row.text(1)},
          {"kind", row.text(2)},
          {"title", row.text(3)},
          {"rev", row.integer(4)},
          {"contentJson", row.isNull(5) ? json(nullptr) : parseStoredJson(row.text(5))},
          {"body", row.text(6)},
          {"projectId", integerOrNull(row, 7)},
          {"formSlug", textOrNull(row, 8)},
          {"archivedAt", textOrNull(row, 9)},
          {"deletedAt", textOrNull(row, 10)},
          {"createdAt", row.text(11)},
          {"updatedAt", row.text(12)}};
}

json draftSummary(const SqlRow& row) {
  return {{"id", row.integer(0)},           {"kind", row.text(2)},
          {"title", row.text(3)},           {"rev", row.integer(4)},
          {"projectId", integerOrNull(row, 7)}, {"archivedAt", textOrNull(row, 9)},
          {"deletedAt", textOrNull(row, 10)},   {"createdAt", row.text(11)},
          {"updatedAt", row.text(12)}};
}

int64_t keepVersion(Database& db, int64_t draftId, const std::string& origin, const std::optional<std::string>& label,
                    const std::string& title, const std::string& body, const json& document) {
  const int64_t number =
      db.queryOne("SELECT COALESCE(MAX(version_number), 0) + 1 FROM versions WHERE draft_id = ?", {draftId})->integer(0);
  db.execute(
      "INSERT INTO versions (draft_id, version_number, origin, label, title, body, body_hash, content_json, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {draftId, number, origin, label ? SqlValue(*label) : SqlValue(nullptr), title, body, sha256Hex(body),
       document.dump(), isoNow()});
  return db.lastInsertId();
}

json versionRecord(const SqlRow& row) {
  return {{"id", row.integer(0)},     {"versionNumber", row.integer(1)}, {"origin", row.text(2)},
          {"label", textOrNull(row, 3)}, {"title", textOrNull(row, 4)},  {"bodyHash", row.text(5)},
          {"createdAt", row.text(6)}};
}

json versionDetail(const SqlRow& row) {
  json detail = versionRecord(row);
  detail["body"] = row.text(7);
  detail["contentJson"] = row.isNull(8) ? json(nullptr) : parseStoredJson(row.text(8));
  return detail;
}

}  // namespace kovani::server
