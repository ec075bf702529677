#include "desk/accounts.h"
#include "desk/desk_routes.h"
#include "desk/draft_content.h"
#include "desk/draft_records.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "text/document_text.h"

namespace kovani::server {

using nlohmann::json;

namespace {

const std::string kDrafts = "/api/v1/desk/drafts/";

// The answer recorded for an operation id on a draft, replayed when the same operation comes
// again so that a retried save or resolve never changes the draft twice.
std::optional<Reply> recordedAnswer(Storage& storage, int64_t draftId, const std::string& opId) {
  const auto recorded = storage.drafts().recordedAnswer(draftId, opId);
  if (!recorded) return std::nullopt;
  return Reply{recorded->status, parseStoredJson(recorded->answerJson)};
}

Reply recordAnswer(Storage& storage, int64_t draftId, const std::string& opId, Reply reply) {
  storage.drafts().recordAnswer(draftId, opId, {reply.status, reply.body.dump()});
  return reply;
}

Reply listDrafts(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  Storage& storage = context.storage();
  const bool withTrashed = request.get_param_value("include") == "trashed";
  json documents = json::array();
  for (const Draft& draft : storage.drafts().list(userId, withTrashed))
    documents.push_back(draftSummary(draft));
  json purged = json::array();
  for (const PurgedDraft& tombstone : storage.drafts().listPurged(userId)) {
    purged.push_back({{"id", tombstone.id}, {"purgedAt", tombstone.purgedAt}});
  }
  return Reply{200, {{"documents", documents}, {"serverTime", isoNow()}, {"purged", purged}}};
}

Reply createDraft(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const JsonBody body = JsonBody::parse(request.body);
  body.allowOnly({"clientId", "kind", "title", "contentJson"});
  const std::string clientId = body.operationId("clientId");
  const std::string kind = body.oneOf("kind", {"poem", "story"});
  const std::string title = normalisedTitle(body.optionalString("title", 200).value_or(""));
  const KeptDocument kept =
      keptDocument(body.optionalDocument("contentJson").value_or(documentOfText("")));
  checkLimits(kept, kind);

  Storage& storage = context.storage();
  return storage.transaction([&] {
    if (const auto existing = storage.drafts().findByClientId(userId, clientId)) {
      return Reply{200,
                   {{"document", draftRecord(*existing)},
                    {"created", false},
                    {"createdRev", existing->createdRev}}};
    }
    if (storage.drafts().isPurged(userId, clientId))
      refuse(410, "gone_forever", "This piece was deleted forever.");
    checkLooseDraftCap(storage, userId);
    NewDraft draft;
    draft.ownerId = userId;
    draft.clientId = clientId;
    draft.kind = kind;
    draft.title = title;
    draft.contentJson = kept.serialised;
    draft.body = kept.text;
    draft.createdAt = isoNow();
    const Draft created = ownedDraft(storage, userId, storage.drafts().create(draft));
    return Reply{201, {{"document", draftRecord(created)}, {"created", true}, {"createdRev", 1}}};
  });
}

Reply readDraft(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  return Reply{
      200, {{"document", draftRecord(ownedDraft(context.storage(), userId, pathId(request, 1)))}}};
}

Reply saveDraft(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const int64_t draftId = pathId(request, 1);
  const JsonBody body = JsonBody::parse(request.body);
  body.allowOnly({"opId", "baseRev", "contentJson", "title"});
  const std::string opId = body.operationId("opId");
  const int64_t baseRev = body.integer("baseRev", 0, kMaxRevision);
  const KeptDocument kept = keptDocument(body.document("contentJson"));
  const std::optional<std::string> title = body.optionalString("title", 200);

  Storage& storage = context.storage();
  return storage.transaction([&] {
    const Draft draft = ownedDraft(storage, userId, draftId);
    if (auto answer = recordedAnswer(storage, draftId, opId)) return *answer;
    checkLimits(kept, draft.kind);
    const std::string newTitle = title ? normalisedTitle(*title) : draft.title;

    if (holdsContent(draft, kept.serialised, newTitle)) {
      return recordAnswer(
          storage, draftId, opId,
          Reply{200, {{"outcome", "noop"}, {"rev", draft.rev}, {"body", draft.body}}});
    }
    if (baseRev == draft.rev) {
      const int64_t saved = applyContent(storage, draft, kept.serialised, kept.text, newTitle);
      return recordAnswer(storage, draftId, opId,
                          Reply{200, {{"outcome", "saved"}, {"rev", saved}, {"body", kept.text}}});
    }
    // Typed on an older revision: the service keeps its copy and the writer's text as a version.
    const int64_t versionId =
        keepVersion(storage, draftId, "conflict", std::nullopt, newTitle, kept.text, kept.document);
    return recordAnswer(storage, draftId, opId,
                        Reply{409,
                              {{"outcome", "conflict"},
                               {"server", draftRecord(draft)},
                               {"conflictVersionId", versionId},
                               {"preserved", true}}});
  });
}

Reply resolveDraft(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const int64_t draftId = pathId(request, 1);
  const JsonBody body = JsonBody::parse(request.body);
  const std::string choice = body.oneOf("choice", {"keep_mine", "keep_server"});
  Storage& storage = context.storage();
  if (choice == "keep_server") {
    body.allowOnly({"choice"});
    const Draft draft = ownedDraft(storage, userId, draftId);
    return Reply{200,
                 {{"document", draftRecord(draft)},
                  {"displacedVersionId", nullptr},
                  {"appliedRev", draft.rev}}};
  }
  body.allowOnly({"choice", "opId", "contentJson", "title"});
  const std::string opId = body.operationId("opId");
  const KeptDocument kept = keptDocument(body.document("contentJson"));
  const std::optional<std::string> title = body.optionalString("title", 200);
  return storage.transaction([&] {
    const Draft draft = ownedDraft(storage, userId, draftId);
    if (auto answer = recordedAnswer(storage, draftId, opId)) return *answer;
    checkLimits(kept, draft.kind);
    const std::string newTitle = title ? normalisedTitle(*title) : draft.title;
    json displaced = nullptr;
    int64_t applied = draft.rev;
    if (!holdsContent(draft, kept.serialised, newTitle)) {
      displaced = keepVersion(storage, draftId, "displaced", std::nullopt, draft.title, draft.body,
                              draftDocument(draft));
      applied = applyContent(storage, draft, kept.serialised, kept.text, newTitle);
    }
    return recordAnswer(storage, draftId, opId,
                        Reply{200,
                              {{"document", draftRecord(ownedDraft(storage, userId, draftId))},
                               {"displacedVersionId", displaced},
                               {"appliedRev", applied}}});
  });
}

Reply archiveDraft(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const int64_t draftId = pathId(request, 1);
  const JsonBody body = JsonBody::parse(request.body);
  body.allowOnly({"archived"});
  const bool archived = body.boolean("archived");
  Storage& storage = context.storage();
  return storage.transaction([&] {
    const Draft draft = ownedDraft(storage, userId, draftId);
    // Setting aside changes no text, so the revision stays as it is.
    const std::optional<std::string> archivedAt =
        archived ? std::optional<std::string>(draft.archivedAt.value_or(isoNow())) : std::nullopt;
    storage.drafts().setArchivedAt(draftId, archivedAt, isoNow());
    return Reply{200, {{"document", draftRecord(ownedDraft(storage, userId, draftId))}}};
  });
}

// The verse form chosen for a piece: one slug of the closed list, or null for free verse.
Reply setDraftForm(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const int64_t draftId = pathId(request, 1);
  const JsonBody body = JsonBody::parse(request.body);
  body.allowOnly({"formSlug"});
  if (!body.has("formSlug")) refuseField("formSlug", "Required.");
  std::optional<std::string> formSlug;
  if (!body.raw()["formSlug"].is_null()) {
    formSlug = body.oneOf("formSlug", {"sonnet-shakespearean", "sonnet-petrarchan", "villanelle",
                                       "sestina", "ghazal", "haiku", "limerick", "blank-verse"});
  }
  Storage& storage = context.storage();
  return storage.transaction([&] {
    ownedDraft(storage, userId, draftId);
    // The form is not the text: the revision stays, so a save typed on it still applies, and
    // so does `updatedAt`, which devices read as the time of the last edit and filing change.
    storage.drafts().setFormSlug(draftId, formSlug);
    return Reply{200, {{"formSlug", formSlug ? json(*formSlug) : json(nullptr)}}};
  });
}

}  // namespace

void addDraftRoutes(Router& router, ServiceContext& context) {
  router.add("GET", kDrafts, routeWith(context, listDrafts));
  router.add("POST", kDrafts, routeWith(context, createDraft));
  router.add("GET", kDrafts + "{id}/", routeWith(context, readDraft));
  router.add("PUT", kDrafts + "{id}/", routeWith(context, saveDraft));
  router.add("POST", kDrafts + "{id}/resolve/", routeWith(context, resolveDraft));
  router.add("POST", kDrafts + "{id}/archive/", routeWith(context, archiveDraft));
  router.add("PUT", kDrafts + "{id}/form/", routeWith(context, setDraftForm));
}

}  // namespace kovani::server
