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

const std::string kVersions = "/api/v1/desk/drafts/{id}/versions/";

Reply listVersions(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const int64_t draftId = pathId(request, 1);
  Storage& storage = context.storage();
  ownedDraft(storage, userId, draftId);
  json versions = json::array();
  int64_t manual = 0;
  for (const Version& version : storage.versions().list(draftId)) {
    versions.push_back(versionRecord(version));
    if (version.origin == "manual") ++manual;
  }
  return Reply{200, {{"versions", versions}, {"capUsed", manual}, {"lockedCount", 0}}};
}

Reply readVersion(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const int64_t draftId = pathId(request, 1);
  Storage& storage = context.storage();
  ownedDraft(storage, userId, draftId);
  return Reply{200,
               {{"version", versionDetail(ownedVersion(storage, draftId, pathId(request, 2)))}}};
}

Reply pinVersion(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const int64_t draftId = pathId(request, 1);
  const JsonBody body = JsonBody::parse(request.body);
  body.allowOnly({"label"});
  std::optional<std::string> label;
  if (body.has("label") && !body.raw()["label"].is_null()) label = body.string("label", 0, 80);
  Storage& storage = context.storage();
  return storage.transaction([&] {
    const Draft draft = ownedDraft(storage, userId, draftId);
    // Pinning the state that the newest pin already holds keeps that pin.
    if (const auto newest = storage.versions().newestOfOrigin(draftId, "manual");
        newest && newest->body == draft.body && newest->title == draft.title &&
        newest->label == label &&
        parseStoredJson(newest->contentJson.value_or("")) == draftDocument(draft)) {
      return Reply{201, {{"version", versionRecord(*newest)}, {"created", false}}};
    }
    if (const auto cap = planCaps(storage, userId).manualVersions) {
      if (storage.versions().countOfOrigin(draftId, "manual") >= *cap) {
        refuse(403, "capped", "Your plan's limit of kept versions is reached.",
               {{"cap", "manualVersions"}});
      }
    }
    const int64_t id = keepVersion(storage, draftId, "manual", label, draft.title, draft.body,
                                   draftDocument(draft));
    return Reply{
        201, {{"version", versionRecord(ownedVersion(storage, draftId, id))}, {"created", true}}};
  });
}

Reply restoreVersion(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const int64_t draftId = pathId(request, 1);
  const int64_t versionId = pathId(request, 2);
  JsonBody::parse(request.body).allowOnly({});
  Storage& storage = context.storage();
  return storage.transaction([&] {
    const Draft draft = ownedDraft(storage, userId, draftId);
    const Version version = ownedVersion(storage, draftId, versionId);
    const json document =
        version.contentJson ? parseStoredJson(*version.contentJson) : documentOfText(version.body);
    const std::string title = version.title.value_or(draft.title);
    const int64_t displaced = keepVersion(storage, draftId, "displaced", std::nullopt, draft.title,
                                          draft.body, draftDocument(draft));
    const int64_t restoredRev = applyContent(storage, draft, document.dump(), version.body, title);
    const int64_t restoreVersionId =
        keepVersion(storage, draftId, "restore", std::nullopt, title, version.body, document);
    return Reply{200,
                 {{"document", draftRecord(ownedDraft(storage, userId, draftId))},
                  {"restoredRev", restoredRev},
                  {"restoreVersionId", restoreVersionId},
                  {"displacedVersionId", displaced}}};
  });
}

}  // namespace

void addVersionRoutes(Router& router, ServiceContext& context) {
  router.add("GET", kVersions, routeWith(context, listVersions));
  router.add("POST", kVersions, routeWith(context, pinVersion));
  router.add("GET", kVersions + "{versionId}/", routeWith(context, readVersion));
  router.add("POST", kVersions + "{versionId}/restore/", routeWith(context, restoreVersion));
}

}  // namespace kovani::server
