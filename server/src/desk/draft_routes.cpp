/*
 * Binds the desk's draft endpoints to the draft operations. Each handler authenticates the caller,
 * reads the path id and the JSON body or query, builds the operation's input, and turns the value
 * answered() takes from the Outcome into a Reply. Saves and resolves build their status and body
 * through saveAnswer and resolveAnswer, the same functions drafts.cpp uses to record an answer
 * under its operation id. A first answer and a replayed one are therefore shaped alike. Listing
 * and creation need no draft id; the other routes all take it from the path.
 */
#include "desk/desk_routes.h"
#include "desk/draft_answers.h"
#include "desk/draft_records.h"
#include "desk/drafts.h"
#include "http/json_body.h"
#include "http/refusal_answer.h"
#include "text/document_text.h"

namespace kovani::server {

using nlohmann::json;

namespace {

const std::string kDrafts = "/api/v1/desk/drafts/";

Reply getDrafts(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  // Only the exact value "trashed" widens the list. A missing include parameter, or any other
  // value, lists drafts outside Trash only.
  const bool withTrashed = request.http.get_param_value("include") == "trashed";
  const DraftList list = listDrafts(context.storage(), userId, withTrashed);
  json documents = json::array();
  for (const Draft& draft : list.drafts) documents.push_back(draftSummary(draft));
  // Each tombstone is answered with just its id and purge time.
  json purged = json::array();
  for (const PurgedDraft& tombstone : list.purged)
    purged.push_back({{"id", tombstone.id}, {"purgedAt", tombstone.purgedAt}});
  // serverTime is read after the list is built.
  return Reply{200, {{"documents", documents}, {"serverTime", isoNow()}, {"purged", purged}}};
}

Reply postDraft(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const JsonBody body = JsonBody::parse(request.http.body);
  body.allowOnly({"clientId", "kind", "title", "contentJson"});
  DraftToCreate draft;
  draft.clientId = body.operationId("clientId");
  draft.kind = body.oneOf("kind", {"poem", "story"});
  draft.title = body.optionalString("title", 200).value_or("");
  // A missing contentJson becomes the document of empty text, so every created draft stores a
  // document, never only a body.
  draft.document = keptDocument(body.optionalDocument("contentJson").value_or(documentOfText("")));
  const CreatedDraft result = answered(createDraft(context.storage(), userId, draft));
  // A repeated create with the same clientId answers 200, created false, and the stored draft's
  // createdRev. A new one answers 201 with createdRev 1.
  return Reply{result.created ? 201 : 200,
               {{"document", draftRecord(result.draft)},
                {"created", result.created},
                {"createdRev", result.created ? 1 : result.draft.createdRev}}};
}

Reply getDraft(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const Draft draft = answered(readDraft(context.storage(), userId, pathId(request, "id")));
  return Reply{200, {{"document", draftRecord(draft)}}};
}

Reply putDraft(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const int64_t draftId = pathId(request, "id");
  const JsonBody body = JsonBody::parse(request.http.body);
  body.allowOnly({"opId", "baseRev", "contentJson", "title"});
  DraftEdit edit;
  edit.opId = body.operationId("opId");
  // baseRev is bounded by kMaxRevision, the same ceiling applyContent keeps revisions under.
  edit.baseRev = body.integer("baseRev", 0, kMaxRevision);
  edit.document = keptDocument(body.document("contentJson"));
  // An absent title stays nullopt, which keeps the draft's own title. An empty string is passed on
  // and normalised as a real title.
  edit.title = body.optionalString("title", 200);
  const DraftAnswer answer =
      saveAnswer(answered(saveDraft(context.storage(), userId, draftId, edit)));
  return Reply{answer.status, answer.body};
}

Reply postResolve(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const int64_t draftId = pathId(request, "id");
  const JsonBody body = JsonBody::parse(request.http.body);
  // The choice is read first because it decides which other fields are allowed.
  const std::string choice = body.oneOf("choice", {"keep_mine", "keep_server"});
  DraftAnswer answer;
  if (choice == "keep_server") {
    // keep_server takes no other field, so an opId or content sent with it is refused.
    body.allowOnly({"choice"});
    answer = resolveAnswer(answered(keepServerCopy(context.storage(), userId, draftId)));
  } else {
    body.allowOnly({"choice", "opId", "contentJson", "title"});
    MineToKeep mine;
    mine.opId = body.operationId("opId");
    mine.document = keptDocument(body.document("contentJson"));
    mine.title = body.optionalString("title", 200);
    answer = resolveAnswer(answered(keepMine(context.storage(), userId, draftId, mine)));
  }
  // Both branches answer through resolveAnswer, so status and body always come from the resolution
  // or its replay.
  return Reply{answer.status, answer.body};
}

Reply postArchive(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const int64_t draftId = pathId(request, "id");
  const JsonBody body = JsonBody::parse(request.http.body);
  body.allowOnly({"archived"});
  const bool archived = body.boolean("archived");
  const Draft draft = answered(setDraftArchived(context.storage(), userId, draftId, archived));
  return Reply{200, {{"document", draftRecord(draft)}}};
}

// The verse form chosen for a piece: one slug of the closed list, or null for free verse.
Reply putForm(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const int64_t draftId = pathId(request, "id");
  const JsonBody body = JsonBody::parse(request.http.body);
  body.allowOnly({"formSlug"});
  // The field must be present. An explicit null chooses free verse, so a missing field and null
  // are told apart.
  if (!body.has("formSlug")) refuseField("formSlug", "Required.");
  std::optional<std::string> formSlug;
  // Only a non-null value is matched against the closed list, so null never reaches oneOf.
  if (!body.raw()["formSlug"].is_null()) {
    formSlug = body.oneOf("formSlug", {"sonnet-shakespearean", "sonnet-petrarchan", "villanelle",
                                       "sestina", "ghazal", "haiku", "limerick", "blank-verse"});
  }
  answered(setDraftForm(context.storage(), userId, draftId, formSlug));
  // Echoes the choice as stored: a slug, or null for free verse.
  return Reply{200, {{"formSlug", valueOrNull(formSlug)}}};
}

}  // namespace

// Paths for one draft carry {id} followed by a trailing slash, like the list path. Each is bound
// to the handlers above through routeWith with the shared context.
void addDraftRoutes(Router& router, ServiceContext& context) {
  router.add("GET", kDrafts, routeWith(context, getDrafts));
  router.add("POST", kDrafts, routeWith(context, postDraft));
  router.add("GET", kDrafts + "{id}/", routeWith(context, getDraft));
  router.add("PUT", kDrafts + "{id}/", routeWith(context, putDraft));
  router.add("POST", kDrafts + "{id}/resolve/", routeWith(context, postResolve));
  router.add("POST", kDrafts + "{id}/archive/", routeWith(context, postArchive));
  router.add("PUT", kDrafts + "{id}/form/", routeWith(context, putForm));
}

}  // namespace kovani::server
