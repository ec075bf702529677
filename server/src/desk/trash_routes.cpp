/*
 * Maps the Trash operations onto HTTP routes under the projects and drafts paths, plus a Trash
 * listing. Each handler authenticates the bearer user, reads the path id, runs the domain
 * operation and unwraps it with answered, then shapes the result as JSON with the record helpers.
 * Only the forever-delete of a draft reads a query parameter, expectedRev, and it is checked
 * before the store is touched.
 */
#include "desk/book_records.h"
#include "desk/desk_routes.h"
#include "desk/draft_records.h"
#include "desk/trash.h"
#include "http/api_error.h"
#include "http/refusal_answer.h"

namespace kovani::server {

using nlohmann::json;

namespace {

const std::string kProjects = "/api/v1/desk/projects/";
const std::string kDrafts = "/api/v1/desk/drafts/";

Reply deleteBook(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const TrashedBook trashed = answered(trashBook(context.storage(), userId, pathId(request, "id")));
  return Reply{200,
               {{"deleted", true},
                {"detachedPieces", 0},
                {"deletedAt", trashed.deletedAt},
                {"trashedDraftIds", trashed.trashedDraftIds}}};
}

Reply postBookRestore(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const RestoredBook restored =
      answered(restoreBook(context.storage(), userId, pathId(request, "id")));
  return Reply{
      200,
      {{"project", bookRecord(restored.book)}, {"restoredDraftIds", restored.restoredDraftIds}}};
}

Reply deleteBookForever(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const std::vector<int64_t> purged =
      answered(purgeBook(context.storage(), userId, pathId(request, "id")));
  return Reply{200,
               {{"purged", true}, {"purgedPieces", purged.size()}, {"purgedDraftIds", purged}}};
}

Reply deleteDraft(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const TrashedDraft trashed =
      answered(trashDraft(context.storage(), userId, pathId(request, "id")));
  return Reply{200, {{"deleted", true}, {"deletedAt", trashed.deletedAt}, {"rev", trashed.rev}}};
}

Reply postDraftRestore(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const Draft draft = answered(restoreDraft(context.storage(), userId, pathId(request, "id")));
  return Reply{200, {{"document", draftRecord(draft)}}};
}

Reply deleteDraftForever(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  // A missing parameter reads as empty and is refused. The length, digit and 2147483647 checks run
  // in order, so stoll only sees at most ten digits and cannot fail. For example, "2147483648"
  // passes the digit checks but is refused, and "-1" fails the digit check.
  const std::string expected = request.http.get_param_value("expectedRev");
  if (expected.empty() || expected.size() > 10 ||
      expected.find_first_not_of("0123456789") != std::string::npos ||
      std::stoll(expected) > 2147483647) {
    refuseField("expectedRev", "Expected a revision.");
  }
  // answered is called only so that a refusal can decline; the Done value carries nothing.
  answered(purgeDraft(context.storage(), userId, pathId(request, "id"), std::stoll(expected)));
  return Reply{200, {{"purged", true}}};
}

Reply getTrash(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const TrashContents trash = listTrash(context.storage(), userId);
  // The arrays are built explicitly so that an empty Trash still answers [] for each key.
  json drafts = json::array();
  for (const Draft& draft : trash.drafts) drafts.push_back(draftSummary(draft));
  json projects = json::array();
  for (const BookView& book : trash.books) projects.push_back(bookRecord(book));
  return Reply{200, {{"drafts", drafts}, {"projects", projects}}};
}

}  // namespace

// Restore and purge are separate routes under {id}/, so a DELETE on {id}/ trashes while a DELETE
// on {id}/purge/ deletes forever.
void addTrashRoutes(Router& router, ServiceContext& context) {
  router.add("DELETE", kProjects + "{id}/", routeWith(context, deleteBook));
  router.add("POST", kProjects + "{id}/restore/", routeWith(context, postBookRestore));
  router.add("DELETE", kProjects + "{id}/purge/", routeWith(context, deleteBookForever));
  router.add("DELETE", kDrafts + "{id}/", routeWith(context, deleteDraft));
  router.add("POST", kDrafts + "{id}/restore/", routeWith(context, postDraftRestore));
  router.add("DELETE", kDrafts + "{id}/purge/", routeWith(context, deleteDraftForever));
  router.add("GET", "/api/v1/desk/trash/", routeWith(context, getTrash));
}

}  // namespace kovani::server
