#include "desk/accounts.h"
#include "desk/books.h"
#include "desk/desk_routes.h"
#include "desk/draft_records.h"
#include "http/api_error.h"

namespace kovani::server {

using nlohmann::json;

namespace {

const std::string kProjects = "/api/v1/desk/projects/";
const std::string kDrafts = "/api/v1/desk/drafts/";

// Deleting a book moves it to Trash with its pieces; restoring brings back exactly those.
Reply trashBook(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  Storage& storage = context.storage();
  return storage.transaction([&] {
    const Book book = ownedBook(storage, userId, pathId(request, 1));
    if (book.deletedAt) refuseNotFound();
    const std::string now = isoNow();
    const std::vector<int64_t> trashed = idsOf(storage.drafts().listInBook(book.id));
    for (int64_t id : trashed) storage.drafts().trash(id, now, book.id);
    storage.books().setDeletedAt(book.id, now, now);
    return Reply{200,
                 {{"deleted", true},
                  {"detachedPieces", 0},
                  {"deletedAt", now},
                  {"trashedDraftIds", trashed}}};
  });
}

Reply restoreBook(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  Storage& storage = context.storage();
  return storage.transaction([&] {
    const Book book = ownedBook(storage, userId, pathId(request, 1));
    if (!book.deletedAt) refuseNotFound();
    if (!book.archivedAt) checkBookCap(storage, userId);
    const std::vector<int64_t> restored = storage.drafts().trashedWithBook(book.id);
    const std::string now = isoNow();
    storage.drafts().restoreWithBook(book.id, now);
    storage.books().setDeletedAt(book.id, std::nullopt, now);
    return Reply{200,
                 {{"project", bookRecord(storage, ownedBook(storage, userId, book.id))},
                  {"restoredDraftIds", restored}}};
  });
}

Reply purgeBook(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  Storage& storage = context.storage();
  return storage.transaction([&] {
    const Book book = ownedBook(storage, userId, pathId(request, 1));
    if (!book.deletedAt) refuseNotFound();  // only a book in Trash is deleted forever
    const json purged = purgeDrafts(storage, userId, storage.drafts().trashedInBook(book.id));
    // Pieces restored on their own meanwhile stay, as loose pieces.
    storage.drafts().detachFromBook(book.id);
    storage.books().remove(book.id);
    return Reply{200,
                 {{"purged", true}, {"purgedPieces", purged.size()}, {"purgedDraftIds", purged}}};
  });
}

Reply trashDraft(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  Storage& storage = context.storage();
  return storage.transaction([&] {
    const Draft draft = ownedDraft(storage, userId, pathId(request, 1));
    std::string deletedAt = draft.deletedAt.value_or("");
    if (!draft.deletedAt) {
      deletedAt = isoNow();
      storage.drafts().trash(draft.id, deletedAt, std::nullopt);
    }
    return Reply{200, {{"deleted", true}, {"deletedAt", deletedAt}, {"rev", draft.rev}}};
  });
}

Reply restoreDraft(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  Storage& storage = context.storage();
  return storage.transaction([&] {
    const Draft draft = ownedDraft(storage, userId, pathId(request, 1));
    if (draft.deletedAt) {
      if (draft.projectId) {
        const auto book = storage.books().find(userId, *draft.projectId);
        if (book && book->deletedAt) {
          refuse(409, "in_trashed_book", "Its book is in Trash.",
                 {{"projectId", *draft.projectId}});
        }
      } else {
        checkLooseDraftCap(storage, userId);
      }
      storage.drafts().restore(draft.id, isoNow());
    }
    return Reply{200, {{"document", draftRecord(ownedDraft(storage, userId, draft.id))}}};
  });
}

Reply purgeDraft(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const std::string expected = request.get_param_value("expectedRev");
  if (expected.empty() || expected.size() > 10 ||
      expected.find_first_not_of("0123456789") != std::string::npos ||
      std::stoll(expected) > 2147483647) {
    refuseField("expectedRev", "Expected a revision.");
  }
  Storage& storage = context.storage();
  return storage.transaction([&] {
    const Draft draft = ownedDraft(storage, userId, pathId(request, 1));
    if (!draft.deletedAt) refuseNotFound();  // only a piece in Trash is deleted forever
    if (draft.rev != std::stoll(expected))
      refuse(409, "rev_stale", "It changed after it went to Trash.", {{"rev", draft.rev}});
    purgeDrafts(storage, userId, {draft.id});
    return Reply{200, {{"purged", true}}};
  });
}

Reply listTrash(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  Storage& storage = context.storage();
  json drafts = json::array();
  for (const Draft& draft : storage.drafts().listTrashed(userId))
    drafts.push_back(draftSummary(draft));
  json projects = json::array();
  for (const Book& book : storage.books().listTrashed(userId))
    projects.push_back(bookRecord(storage, book));
  return Reply{200, {{"drafts", drafts}, {"projects", projects}}};
}

}  // namespace

void addTrashRoutes(Router& router, ServiceContext& context) {
  router.add("DELETE", kProjects + "{id}/", routeWith(context, trashBook));
  router.add("POST", kProjects + "{id}/restore/", routeWith(context, restoreBook));
  router.add("DELETE", kProjects + "{id}/purge/", routeWith(context, purgeBook));
  router.add("DELETE", kDrafts + "{id}/", routeWith(context, trashDraft));
  router.add("POST", kDrafts + "{id}/restore/", routeWith(context, restoreDraft));
  router.add("DELETE", kDrafts + "{id}/purge/", routeWith(context, purgeDraft));
  router.add("GET", "/api/v1/desk/trash/", routeWith(context, listTrash));
}

}  // namespace kovani::server
