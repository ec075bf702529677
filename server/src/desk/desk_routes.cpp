/*
 * Registers the Desk HTTP routes for the account, preferences, drafts and their versions. Each
 * handler authenticates the caller first and then reads or writes the database directly with SQL.
 * Writes run in db.transaction, and every route on a draft loads it with ownedDraft before
 * anything else. Saves and resolves carry an opId whose answer is stored in draft_ops and replayed
 * on retry, so a repeated request gets the first answer without writing again. Only content
 * changes go through applyContent and raise rev; setting aside and verse form leave rev alone.
 */
#include "desk/desk_routes.h"

#include "desk/accounts.h"
#include "desk/draft_records.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "text/document_text.h"

namespace kovani::server {

using nlohmann::json;

namespace {

// Bound on rev; it is also the largest baseRev a save accepts, and applyContent refuses to go past
// it.
constexpr int64_t kMaxRevision = 2147483647;
// Ends in a slash, so sub-routes append "{id}/" directly.
const std::string kDrafts = "/api/v1/desk/drafts/";

// A document a writer sends, as it is kept: its contract form, that form serialised, and its
// text form.
struct KeptDocument {
  // The document after contractDocument.
  json document;
  // Stored in content_json and compared by holdsContent.
  std::string serialised;
  // Stored in body and measured against the piece's length limit.
  std::string text;
};

KeptDocument keptDocument(const json& sent) {
  // Filled in order because the serialised and text forms both derive from the contract form.
  KeptDocument kept{contractDocument(sent), {}, {}};
  kept.serialised = kept.document.dump();
  kept.text = textForm(kept.document);
  return kept;
}

// Refuses a document over the limits of a piece of `kind`: its text form over the piece's
// limit, or its blocks larger than their text needs (documentByteLimit).
void checkLimits(const KeptDocument& kept, const std::string& kind) {
  // Length in UTF-16 code units, so a character outside the Basic Multilingual Plane counts as
  // two.
  const size_t units = utf16Length(kept.text);
  if (units > pieceLimit(kind)) {
    refuse(413, "payload_too_large", "The piece is longer than its limit.", {{"field", "contentJson"}});
  }
  const json& blocks = kept.document.at("content");
  // The byte allowance depends on the block count and the text length, so a short text padded with
  // many or heavy blocks is refused.
  if (blocks.dump().size() > documentByteLimit(blocks.size(), units)) {
    refuse(413, "payload_too_large", "The document holds more than its text needs.", {{"field", "contentJson"}});
  }
}

// The answer recorded for an operation id on a draft, replayed when the same operation comes
// again so that a retried save or resolve never changes the draft twice.
std::optional<Reply> recordedAnswer(Database& db, int64_t draftId, const std::string& opId) {
  // Keyed by draft and op id, so the same opId on another draft is a separate operation.
  const auto row = db.queryOne("SELECT status, answer FROM draft_ops WHERE draft_id = ? AND op_id = ?", {draftId, opId});
  if (!row) return std::nullopt;
  // The status is replayed as well, so a recorded 409 conflict comes back as 409.
  return Reply{static_cast<int>(row->integer(0)), parseStoredJson(row->text(1))};
}

Reply recordAnswer(Database& db, int64_t draftId, const std::string& opId, Reply reply) {
  // Called inside the caller's transaction, so the answer is kept only if the change it describes
  // is kept.
  db.execute("INSERT INTO draft_ops (draft_id, op_id, status, answer) VALUES (?, ?, ?, ?)",
             {draftId, opId, reply.status, reply.body.dump()});
  return reply;
}

// Whether a draft already holds this document and title. Stored documents are our own
// serialisation of the parsed JSON (keys sorted), so comparing serialisations is comparing
// the JSON round trips without parsing the stored copy again.
bool holdsContent(const SqlRow& draft, const std::string& serialised, const std::string& title) {
  // The title is the cheap test and runs first.
  if (title != draft.text(3)) return false;
  if (!draft.isNull(5)) return draft.text(5) == serialised;
  // A draft with no stored JSON has only body text, so its document is rebuilt from that text and
  // serialised for the comparison.
  return documentOfText(draft.text(6)).dump() == serialised;
}

// Replaces a draft's text and title with a new revision; answers the new revision.
int64_t applyContent(Database& db, const SqlRow& draft, const std::string& serialisedDocument, const std::string& text,
                     const std::string& title) {
  // The new revision is the stored one plus 1; reaching past kMaxRevision is refused with 409
  // before any update.
  const int64_t rev = draft.integer(4) + 1;
  if (rev > kMaxRevision) refuse(409, "retry_later", "This piece has too many revisions.");
  db.execute("UPDATE drafts SET content_json = ?, body = ?, title = ?, rev = ?, updated_at = ? WHERE id = ?",
             {serialisedDocument, text, title, rev, isoNow(), draft.integer(0)});
  return rev;
}

Reply listDrafts(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  Database& db = context.db();
  // Only include=trashed adds drafts in Trash; any other value, or none, lists live drafts only.
  const bool withTrash = request.get_param_value("include") == "trashed";
  json documents = json::array();
  for (const SqlRow& row : db.query(std::string("SELECT ") + kDraftColumns + " FROM drafts WHERE owner_id = ?" +
                                        (withTrash ? "" : " AND deleted_at IS NULL") + " ORDER BY id",
                                    {userId})) {
    documents.push_back(draftSummary(row));
  }
  json purged = json::array();
  // Drafts deleted forever are gone from drafts, so their ids and times are sent alongside.
  for (const SqlRow& row : db.query("SELECT id, purged_at FROM purged_drafts WHERE owner_id = ? ORDER BY id", {userId})) {
    purged.push_back({{"id", row.integer(0)}, {"purgedAt", row.text(1)}});
  }
  return Reply{200, {{"documents", documents}, {"serverTime", isoNow()}, {"purged", purged}}};
}

Reply createDraft(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const JsonBody body = JsonBody::parse(request.body);
  body.allowOnly({"clientId", "kind", "title", "contentJson"});
  // clientId is the key that makes creation repeatable.
  const std::string clientId = body.operationId("clientId");
  const std::string kind = body.oneOf("kind", {"poem", "story"});
  const std::string title = normalisedTitle(body.optionalString("title", 200).value_or(""));
  // A missing document starts from empty text.
  const KeptDocument kept = keptDocument(body.optionalDocument("contentJson").value_or(documentOfText("")));
  // Checked before the transaction, against the sent kind.
  checkLimits(kept, kind);

  Database& db = context.db();
  return db.transaction([&] {
    // A repeated clientId answers the existing draft with 200 and created false instead of
    // inserting.
    if (const auto existing = db.queryOne(
            std::string("SELECT ") + kDraftColumns + " FROM drafts WHERE owner_id = ? AND client_id = ?", {userId, clientId})) {
      return Reply{200, {{"document", draftRecord(*existing)}, {"created", false}, {"createdRev", existing->integer(13)}}};
    }
    // A clientId whose draft was deleted forever is refused with 410 rather than made again.
    if (db.queryOne("SELECT id FROM purged_drafts WHERE owner_id = ? AND client_id = ?", {userId, clientId})) {
      refuse(410, "gone_forever", "This piece was deleted forever.");
    }
    // The cap is checked only when a draft will actually be inserted.
    checkLooseDraftCap(db, userId);
    const std::string now = isoNow();
    // rev and created_rev both start at 1.
    db.execute(
        "INSERT INTO drafts (owner_id, client_id, kind, title, rev, created_rev, content_json, body, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, 1, 1, ?, ?, ?, ?)",
        {userId, clientId, kind, title, kept.serialised, kept.text, now, now});
    const SqlRow created = ownedDraft(db, userId, db.lastInsertId());
    return Reply{201, {{"document", draftRecord(created)}, {"created", true}, {"createdRev", 1}}};
  });
}

Reply saveDraft(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const int64_t draftId = pathId(request, 1);
  const JsonBody body = JsonBody::parse(request.body);
  body.allowOnly({"opId", "baseRev", "contentJson", "title"});
  const std::string opId = body.operationId("opId");
  // The revision the writer typed on.
  const int64_t baseRev = body.integer("baseRev", 0, kMaxRevision);
  const KeptDocument kept = keptDocument(body.document("contentJson"));
  const std::optional<std::string> title = body.optionalString("title", 200);

  Database& db = context.db();
  return db.transaction([&] {
    const SqlRow draft = ownedDraft(db, userId, draftId);
    // The draft is loaded before the replay lookup, so a replay is answered only after ownedDraft
    // succeeds.
    if (auto answer = recordedAnswer(db, draftId, opId)) return *answer;
    // Limits use the stored kind, not anything sent.
    checkLimits(kept, draft.text(2));
    const std::string newTitle = title ? normalisedTitle(*title) : draft.text(3);
    const int64_t rev = draft.integer(4);

    // Same content and title writes nothing, even when baseRev is stale, but is still recorded so
    // that a retry replays noop.
    if (holdsContent(draft, kept.serialised, newTitle)) {
      return recordAnswer(db, draftId, opId, Reply{200, {{"outcome", "noop"}, {"rev", rev}, {"body", draft.text(6)}}});
    }
    // With stored rev 5, baseRev 5 saves as rev 6, and baseRev 4 falls through to a conflict.
    if (baseRev == rev) {
      const int64_t saved = applyContent(db, draft, kept.serialised, kept.text, newTitle);
      return recordAnswer(db, draftId, opId, Reply{200, {{"outcome", "saved"}, {"rev", saved}, {"body", kept.text}}});
    }
    // Typed on an older revision: the service keeps its copy and the writer's text as a version.
    const int64_t versionId = keepVersion(db, draftId, "conflict", std::nullopt, newTitle, kept.text, kept.document);
    // The draft itself is not changed; the 409 answer carries the server copy and the id of the
    // kept version.
    return recordAnswer(db, draftId, opId,
                        Reply{409, {{"outcome", "conflict"}, {"server", draftRecord(draft)},
                                    {"conflictVersionId", versionId}, {"preserved", true}}});
  });
}

Reply resolveDraft(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const int64_t draftId = pathId(request, 1);
  const JsonBody body = JsonBody::parse(request.body);
  const std::string choice = body.oneOf("choice", {"keep_mine", "keep_server"});
  Database& db = context.db();
  // keep_server writes nothing and needs no opId; it only answers the current draft and its rev.
  if (choice == "keep_server") {
    body.allowOnly({"choice"});
    const SqlRow draft = ownedDraft(db, userId, draftId);
    return Reply{200, {{"document", draftRecord(draft)}, {"displacedVersionId", nullptr}, {"appliedRev", draft.integer(4)}}};
  }
  body.allowOnly({"choice", "opId", "contentJson", "title"});
  const std::string opId = body.operationId("opId");
  const KeptDocument kept = keptDocument(body.document("contentJson"));
  const std::optional<std::string> title = body.optionalString("title", 200);
  return db.transaction([&] {
    const SqlRow draft = ownedDraft(db, userId, draftId);
    if (auto answer = recordedAnswer(db, draftId, opId)) return *answer;
    checkLimits(kept, draft.text(2));
    const std::string newTitle = title ? normalisedTitle(*title) : draft.text(3);
    json displaced = nullptr;
    int64_t applied = draft.integer(4);
    // keep_mine with content equal to the server's applies nothing, so displacedVersionId stays
    // null and appliedRev is the current rev.
    if (!holdsContent(draft, kept.serialised, newTitle)) {
      // The server copy is kept as a displaced version before it is overwritten.
      displaced = keepVersion(db, draftId, "displaced", std::nullopt, draft.text(3), draft.text(6), draftDocument(draft));
      applied = applyContent(db, draft, kept.serialised, kept.text, newTitle);
    }
    return recordAnswer(db, draftId, opId,
                        Reply{200, {{"document", draftRecord(ownedDraft(db, userId, draftId))},
                                    {"displacedVersionId", displaced}, {"appliedRev", applied}}});
  });
}

Reply archiveDraft(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const int64_t draftId = pathId(request, 1);
  const JsonBody body = JsonBody::parse(request.body);
  body.allowOnly({"archived"});
  const bool archived = body.boolean("archived");
  Database& db = context.db();
  return db.transaction([&] {
    const SqlRow draft = ownedDraft(db, userId, draftId);
    // Setting aside changes no text, so the revision stays as it is.
    const SqlValue archivedAt = archived ? (draft.isNull(9) ? SqlValue(isoNow()) : SqlValue(draft.text(9))) : SqlValue(nullptr);
    db.execute("UPDATE drafts SET archived_at = ?, updated_at = ? WHERE id = ?", {archivedAt, isoNow(), draftId});
    return Reply{200, {{"document", draftRecord(ownedDraft(db, userId, draftId))}}};
  });
}

// The verse form chosen for a piece: one slug of the closed list, or null for free verse.
Reply setDraftForm(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const int64_t draftId = pathId(request, 1);
  const JsonBody body = JsonBody::parse(request.body);
  body.allowOnly({"formSlug"});
  // formSlug must be present: null clears the form, and any other value must be one of the listed
  // slugs.
  if (!body.has("formSlug")) refuseField("formSlug", "Required.");
  std::optional<std::string> formSlug;
  if (!body.raw()["formSlug"].is_null()) {
    formSlug = body.oneOf("formSlug", {"sonnet-shakespearean", "sonnet-petrarchan", "villanelle",
                                       "sestina", "ghazal", "haiku", "limerick", "blank-verse"});
  }
  Database& db = context.db();
  return db.transaction([&] {
    // Called only for its refusal when the draft is not found.
    ownedDraft(db, userId, draftId);
    // The form is not the text: the revision stays, so a save typed on it still applies, and
    // so does `updatedAt`, which devices read as the time of the last edit and filing change.
    db.execute("UPDATE drafts SET form_slug = ? WHERE id = ?",
               {formSlug ? SqlValue(*formSlug) : SqlValue(nullptr), draftId});
    return Reply{200, {{"formSlug", formSlug ? json(*formSlug) : json(nullptr)}}};
  });
}

Reply listVersions(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const int64_t draftId = pathId(request, 1);
  Database& db = context.db();
  ownedDraft(db, userId, draftId);
  json versions = json::array();
  int64_t manual = 0;
  for (const SqlRow& row : db.query(std::string("SELECT ") + kVersionColumns +
                                        " FROM versions WHERE draft_id = ? ORDER BY version_number DESC",
                                    {draftId})) {
    versions.push_back(versionRecord(row));
    // capUsed counts only manual pins, the versions that pinVersion caps.
    if (row.text(2) == "manual") ++manual;
  }
  return Reply{200, {{"versions", versions}, {"capUsed", manual}, {"lockedCount", 0}}};
}

SqlRow ownedVersion(Database& db, int64_t draftId, int64_t versionId) {
  // Matched on both ids, so a version of another draft answers notFound.
  auto row = db.queryOne(std::string("SELECT ") + kVersionColumns + " FROM versions WHERE id = ? AND draft_id = ?",
                         {versionId, draftId});
  if (!row) refuseNotFound();
  return std::move(*row);
}

Reply versionDetailRoute(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const int64_t draftId = pathId(request, 1);
  Database& db = context.db();
  // The draft is checked before the version, so another account's draft answers notFound.
  ownedDraft(db, userId, draftId);
  return Reply{200, {{"version", versionDetail(ownedVersion(db, draftId, pathId(request, 2)))}}};
}

Reply pinVersion(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const int64_t draftId = pathId(request, 1);
  const JsonBody body = JsonBody::parse(request.body);
  body.allowOnly({"label"});
  std::optional<std::string> label;
  // An absent or null label means no label; a given one is read with the bounds 0 and 80.
  if (body.has("label") && !body.raw()["label"].is_null()) label = body.string("label", 0, 80);
  Database& db = context.db();
  return db.transaction([&] {
    const SqlRow draft = ownedDraft(db, userId, draftId);
    // Pinning the state that the newest pin already holds keeps that pin.
    if (const auto newest = db.queryOne(std::string("SELECT ") + kVersionColumns +
                                            " FROM versions WHERE draft_id = ? AND origin = 'manual' "
                                            "ORDER BY version_number DESC LIMIT 1",
                                        {draftId});
        newest && newest->text(7) == draft.text(6) && newest->text(4) == draft.text(3) &&
        newest->optionalText(3) == label && parseStoredJson(newest->text(8)) == draftDocument(draft)) {
      return Reply{201, {{"version", versionRecord(*newest)}, {"created", false}}};
    }
    // Reached only when no pin is reused, so pinning the same state again succeeds even at the
    // cap; with no cap set there is no limit.
    if (const auto cap = planCaps(db, userId).manualVersions) {
      const int64_t used =
          db.queryOne("SELECT COUNT(*) FROM versions WHERE draft_id = ? AND origin = 'manual'", {draftId})->integer(0);
      if (used >= *cap) refuse(403, "capped", "Your plan's limit of kept versions is reached.", {{"cap", "manualVersions"}});
    }
    const int64_t id = keepVersion(db, draftId, "manual", label, draft.text(3), draft.text(6), draftDocument(draft));
    return Reply{201, {{"version", versionRecord(ownedVersion(db, draftId, id))}, {"created", true}}};
  });
}

Reply restoreVersion(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const int64_t draftId = pathId(request, 1);
  const int64_t versionId = pathId(request, 2);
  // No fields are allowed in the body.
  JsonBody::parse(request.body).allowOnly({});
  Database& db = context.db();
  return db.transaction([&] {
    const SqlRow draft = ownedDraft(db, userId, draftId);
    const SqlRow version = ownedVersion(db, draftId, versionId);
    // A version without stored JSON is rebuilt from its text, and one without a title takes the
    // draft's current title.
    const json document = version.isNull(8) ? documentOfText(version.text(7)) : parseStoredJson(version.text(8));
    const std::string title = version.isNull(4) ? draft.text(3) : version.text(4);
    // Three writes, in order: the current state kept as displaced, the content replaced under a
    // new rev, then a restore version of what was applied; a draft at rev 7 ends at rev 8 with two
    // new versions.
    const int64_t displaced = keepVersion(db, draftId, "displaced", std::nullopt, draft.text(3), draft.text(6), draftDocument(draft));
    const int64_t restoredRev = applyContent(db, draft, document.dump(), version.text(7), title);
    const int64_t restoreVersionId = keepVersion(db, draftId, "restore", std::nullopt, title, version.text(7), document);
    return Reply{200, {{"document", draftRecord(ownedDraft(db, userId, draftId))}, {"restoredRev", restoredRev},
                       {"restoreVersionId", restoreVersionId}, {"displacedVersionId", displaced}}};
  });
}

}  // namespace

void addDeskRoutes(Router& router, ServiceContext& context) {
  // Captures the context by reference, so the context must outlive the router.
  auto bind = [&context](Reply (*route)(ServiceContext&, const httplib::Request&)) {
    return [&context, route](const httplib::Request& request) { return route(context, request); };
  };
  router.add("GET", "/api/v1/desk/account/", [&context](const httplib::Request& request) {
    const int64_t userId = context.authenticatedUser(request);
    return Reply{200, accountRecord(context.db(), userId)};
  });
  router.add("GET", "/api/v1/desk/preferences/", [&context](const httplib::Request& request) {
    const int64_t userId = context.authenticatedUser(request);
    return Reply{200, preferencesRecord(context.db(), userId)};
  });
  router.add("PUT", "/api/v1/desk/preferences/", [&context](const httplib::Request& request) {
    const int64_t userId = context.authenticatedUser(request);
    const JsonBody body = JsonBody::parse(request.body);
    body.allowOnly({"paper", "askBeforeRun"});
    const auto paper = body.optionalOneOf("paper", {"light", "dark", "sepia"});
    const auto askBeforeRun = body.optionalBoolean("askBeforeRun");
    Database& db = context.db();
    // Both preferences are updated in one transaction; the answer is read after it commits.
    db.transaction([&] {
      // paper_updated_at moves only when paper is sent.
      if (paper) db.execute("UPDATE users SET paper = ?, paper_updated_at = ? WHERE id = ?", {*paper, isoNow(), userId});
      // Stored as 0 or 1.
      if (askBeforeRun) db.execute("UPDATE users SET ask_before_run = ? WHERE id = ?", {int64_t{*askBeforeRun}, userId});
    });
    return Reply{200, preferencesRecord(db, userId)};
  });

  router.add("GET", kDrafts, bind(listDrafts));
  router.add("POST", kDrafts, bind(createDraft));
  router.add("GET", kDrafts + "{id}/", [&context](const httplib::Request& request) {
    const int64_t userId = context.authenticatedUser(request);
    return Reply{200, {{"document", draftRecord(ownedDraft(context.db(), userId, pathId(request, 1)))}}};
  });
  router.add("PUT", kDrafts + "{id}/", bind(saveDraft));
  router.add("POST", kDrafts + "{id}/resolve/", bind(resolveDraft));
  router.add("POST", kDrafts + "{id}/archive/", bind(archiveDraft));
  router.add("PUT", kDrafts + "{id}/form/", bind(setDraftForm));
  router.add("GET", kDrafts + "{id}/versions/", bind(listVersions));
  router.add("POST", kDrafts + "{id}/versions/", bind(pinVersion));
  router.add("GET", kDrafts + "{id}/versions/{versionId}/", bind(versionDetailRoute));
  router.add("POST", kDrafts + "{id}/versions/{versionId}/restore/", bind(restoreVersion));
}

}  // namespace kovani::server
