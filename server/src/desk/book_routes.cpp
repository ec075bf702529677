#include <algorithm>

#include "desk/accounts.h"
#include "desk/books.h"
#include "desk/desk_routes.h"
#include "desk/draft_records.h"
#include "http/api_error.h"
#include "http/json_body.h"

namespace kovani::server {

using nlohmann::json;

namespace {

const std::string kProjects = "/api/v1/desk/projects/";

Reply listBooks(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  Storage& storage = context.storage();
  json active = json::array();
  json archived = json::array();
  for (const Book& book : storage.books().listLive(userId)) {
    (book.archivedAt ? archived : active).push_back(bookRecord(storage, book));
  }
  return Reply{200, {{"active", active}, {"archived", archived}}};
}

Reply createBook(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const JsonBody body = JsonBody::parse(request.body);
  body.allowOnly({"kind", "title", "withFirstChapter"});
  const std::string kind = body.oneOf("kind", {"poem_collection", "story"});
  const std::string title = bookTitle(body.optionalString("title", 200).value_or(""));
  const bool firstChapter = body.boolean("withFirstChapter");
  Storage& storage = context.storage();
  return storage.transaction([&] {
    checkBookCap(storage, userId);
    const Book book =
        ownedBook(storage, userId, storage.books().create(userId, kind, title, isoNow()));
    Reply reply{201, {{"project", nullptr}}};
    if (firstChapter && kind == "story") {
      const Draft draft = ownedDraft(storage, userId, createBookPiece(storage, userId, book, ""));
      reply.body["firstPiece"] = {{"piece", bookPiece(storage, draft)},
                                  {"document", draftRecord(draft)}};
    }
    reply.body["project"] = bookRecord(storage, book);
    return reply;
  });
}

Reply readBook(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  Storage& storage = context.storage();
  const Book book = ownedBook(storage, userId, pathId(request, 1));
  return Reply{200,
               {{"project", bookRecord(storage, book)}, {"pieces", bookPieces(storage, book.id)}}};
}

Reply describeBook(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const JsonBody body = JsonBody::parse(request.body);
  body.allowOnly({"title", "description"});
  const auto title = body.optionalString("title", 200);
  const auto description = body.optionalString("description", 2000);
  if (!title && !description) refuse(400, "invalid_request", "Nothing to update.");
  Storage& storage = context.storage();
  return storage.transaction([&] {
    const Book book = ownedBook(storage, userId, pathId(request, 1));
    storage.books().describe(book.id, title ? bookTitle(*title) : book.title,
                             description.value_or(book.description), isoNow());
    return Reply{200, {{"project", bookRecord(storage, ownedBook(storage, userId, book.id))}}};
  });
}

Reply archiveBook(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const JsonBody body = JsonBody::parse(request.body);
  body.allowOnly({"archived"});
  const bool archived = body.boolean("archived");
  Storage& storage = context.storage();
  return storage.transaction([&] {
    const Book book = ownedBook(storage, userId, pathId(request, 1));
    if (!archived && book.archivedAt) checkBookCap(storage, userId);
    const std::optional<std::string> archivedAt =
        archived ? std::optional<std::string>(book.archivedAt.value_or(isoNow())) : std::nullopt;
    storage.books().setArchivedAt(book.id, archivedAt, isoNow());
    return Reply{200, {{"project", bookRecord(storage, ownedBook(storage, userId, book.id))}}};
  });
}

Reply addBookPiece(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const JsonBody body = JsonBody::parse(request.body);
  body.allowOnly({"title"});
  const std::string title = body.optionalString("title", 200).value_or("");
  Storage& storage = context.storage();
  return storage.transaction([&] {
    const Book book = ownedBook(storage, userId, pathId(request, 1));
    if (book.deletedAt) refuseNotFound();
    const int64_t id = createBookPiece(storage, userId, book, title);
    storage.books().touch(book.id, isoNow());
    return Reply{201, {{"document", draftRecord(ownedDraft(storage, userId, id))}}};
  });
}

Reply orderBook(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const JsonBody body = JsonBody::parse(request.body);
  body.allowOnly({"orderedDraftIds"});
  const json& ordered = body.raw()["orderedDraftIds"];
  if (!ordered.is_array() || ordered.empty() || ordered.size() > 500) {
    refuseField("orderedDraftIds", "Expected 1 to 500 identifiers.");
  }
  std::vector<int64_t> ids;
  for (const json& id : ordered) {
    if (!id.is_number_integer() || id.get<int64_t>() < 1 || id.get<int64_t>() > 2147483647) {
      refuseField("orderedDraftIds", "Expected identifiers.");
    }
    ids.push_back(id.get<int64_t>());
  }
  Storage& storage = context.storage();
  return storage.transaction([&] {
    const Book book = ownedBook(storage, userId, pathId(request, 1));
    std::vector<int64_t> current = idsOf(storage.drafts().listInBook(book.id));
    std::vector<int64_t> sent = ids;
    std::sort(current.begin(), current.end());
    std::sort(sent.begin(), sent.end());
    if (current != sent) refuse(409, "order_stale", "The order is out of date.");
    for (size_t i = 0; i < ids.size(); ++i)
      storage.drafts().setPosition(ids[i], static_cast<int64_t>(i));
    storage.books().touch(book.id, isoNow());
    return Reply{200, {{"pieces", bookPieces(storage, book.id)}}};
  });
}

// Files a piece in a book (last in its order), or with a null book takes it out of its book.
Reply fileDraft(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const JsonBody body = JsonBody::parse(request.body);
  body.allowOnly({"projectId"});
  std::optional<int64_t> target;
  if (!body.has("projectId")) refuseField("projectId", "Required.");
  if (!body.raw()["projectId"].is_null()) target = body.integer("projectId", 1, 2147483647);
  Storage& storage = context.storage();
  return storage.transaction([&] {
    const Draft draft = ownedDraft(storage, userId, pathId(request, 1));
    if (draft.deletedAt) refuseNotFound();  // a piece in Trash is restored before it is filed
    const std::optional<int64_t> previous = draft.projectId;
    if (target) {
      const Book book = ownedBook(storage, userId, *target);
      if (book.deletedAt) refuseNotFound();
      if (previous != target) {
        storage.drafts().file(draft.id, *target, storage.drafts().nextPosition(*target), isoNow());
        storage.books().touch(*target, isoNow());
      }
    } else if (previous) {
      checkLooseDraftCap(storage, userId);
      storage.drafts().file(draft.id, std::nullopt, std::nullopt, isoNow());
    }
    if (previous && previous != target) storage.books().touch(*previous, isoNow());
    return Reply{200, {{"document", draftRecord(ownedDraft(storage, userId, draft.id))}}};
  });
}

}  // namespace

void addBookRoutes(Router& router, ServiceContext& context) {
  router.add("GET", kProjects, routeWith(context, listBooks));
  router.add("POST", kProjects, routeWith(context, createBook));
  router.add("GET", kProjects + "{id}/", routeWith(context, readBook));
  router.add("PATCH", kProjects + "{id}/", routeWith(context, describeBook));
  router.add("POST", kProjects + "{id}/archive/", routeWith(context, archiveBook));
  router.add("POST", kProjects + "{id}/pieces/", routeWith(context, addBookPiece));
  router.add("PUT", kProjects + "{id}/order/", routeWith(context, orderBook));
  router.add("PUT", "/api/v1/desk/drafts/{id}/project/", routeWith(context, fileDraft));
}

}  // namespace kovani::server
