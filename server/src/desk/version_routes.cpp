/*
 * Registers the desk's version endpoints under a draft's path and turns each HTTP request into a
 * call on the version operations. Each handler resolves the signed-in user, reads the numeric path
 * ids and passes them to the matching operation. answered() throws any refusal as an ApiError,
 * which the router writes as the error envelope. Bodies are checked by JsonBody before the
 * operation runs, so an unknown member refuses the request before any version is kept.
 */
#include "desk/desk_routes.h"
#include "desk/draft_records.h"
#include "desk/versions.h"
#include "http/json_body.h"
#include "http/refusal_answer.h"

namespace kovani::server {

using nlohmann::json;

namespace {

const std::string kVersions = "/api/v1/desk/drafts/{id}/versions/";

Reply getVersions(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const VersionList list = answered(listVersions(context.storage(), userId, pathId(request, "id")));
  json versions = json::array();
  for (const Version& version : list.versions) versions.push_back(versionRecord(version));
  // capUsed reports only the manual pins counted by listVersions, and lockedCount is always sent
  // as 0 here.
  return Reply{200, {{"versions", versions}, {"capUsed", list.pinned}, {"lockedCount", 0}}};
}

Reply getVersion(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const int64_t draftId = pathId(request, "id");
  const Version version =
      answered(readVersion(context.storage(), userId, draftId, pathId(request, "versionId")));
  return Reply{200, {{"version", versionDetail(version)}}};
}

Reply postVersion(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const int64_t draftId = pathId(request, "id");
  const JsonBody body = JsonBody::parse(request.http.body);
  body.allowOnly({"label"});
  std::optional<std::string> label;
  // A label that is absent or JSON null leaves the pin unlabelled. Any other value must be a
  // string of at most 80 UTF-16 units, so a number or an 81-unit string is refused as
  // invalid_request.
  if (body.has("label") && !body.raw()["label"].is_null()) label = body.string("label", 0, 80);
  const Pinned pinned = answered(pinVersion(context.storage(), userId, draftId, label));
  // 201 is answered even when the newest pin comes back unchanged; created tells the client which
  // happened.
  return Reply{201, {{"version", versionRecord(pinned.version)}, {"created", pinned.created}}};
}

Reply postRestore(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const int64_t draftId = pathId(request, "id");
  const int64_t versionId = pathId(request, "versionId");
  // Restore takes no options: the body must still parse as a JSON object, and any member in it is
  // refused, so an empty object is what passes.
  JsonBody::parse(request.http.body).allowOnly({});
  const Restored restored = answered(restoreVersion(context.storage(), userId, draftId, versionId));
  return Reply{200,
               {{"document", draftRecord(restored.document)},
                {"restoredRev", restored.restoredRev},
                {"restoreVersionId", restored.restoreVersionId},
                {"displacedVersionId", restored.displacedVersionId}}};
}

}  // namespace

void addVersionRoutes(Router& router, ServiceContext& context) {
  router.add("GET", kVersions, routeWith(context, getVersions));
  router.add("POST", kVersions, routeWith(context, postVersion));
  // Both parameters match only 1 to 12 digits, so a non-numeric version segment never reaches
  // getVersion.
  router.add("GET", kVersions + "{versionId}/", routeWith(context, getVersion));
  router.add("POST", kVersions + "{versionId}/restore/", routeWith(context, postRestore));
}

}  // namespace kovani::server
