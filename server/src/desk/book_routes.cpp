/*
 * Registers the project (book) routes. Each handler authenticates the caller and parses the body,
 * allowing only the members it names. It checks their values, calls a book operation whose outcome
 * goes through answered, and builds the reply from the resulting records.
 */
#include "desk/book_records.h"
#include "desk/books.h"
#include "desk/desk_routes.h"
#include "desk/draft_records.h"
#include "http/json_body.h"
#include "http/refusal_answer.h"

namespace kovani::server {

using nlohmann::json;

namespace {

// Every project path starts here; the {id} segment is read by pathId.
const std::string kProjects = "/api/v1/desk/projects/";

Reply getBooks(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const Shelves shelves = listBooks(context.storage(), userId);
  json active = json::array();
  for (const BookView& book : shelves.active) active.push_back(bookRecord(book));
  json archived = json::array();
  for (const BookView& book : shelves.archived) archived.push_back(bookRecord(book));
  // Books come in two lists: active and archived.
  return Reply{200, {{"active", active}, {"archived", archived}}};
}

Reply postBook(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const JsonBody body = JsonBody::parse(request.http.body);
  body.allowOnly({"kind", "title", "withFirstChapter"});
  const std::string kind = body.oneOf("kind", {"poem_collection", "story"});
  // The title is optional, at most 200 characters, and defaults to the empty string.
  const std::string title = body.optionalString("title", 200).value_or("");
  const bool firstChapter = body.boolean("withFirstChapter");
  const CreatedBook created =
      answered(createBook(context.storage(), userId, kind, title, firstChapter));
  Reply reply{201, {{"project", bookRecord(created.book)}}};
  // firstPiece is present only when a first chapter was made. The reply then carries both the
  // piece record and the full document.
  if (created.firstPiece) {
    reply.body["firstPiece"] = {{"piece", bookPieceRecord(*created.firstPiece)},
                                {"document", draftRecord(created.firstPiece->draft)}};
  }
  return reply;
}

Reply getBook(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const BookContents contents =
      answered(readBook(context.storage(), userId, pathId(request, "id")));
  return Reply{
      200, {{"project", bookRecord(contents.book)}, {"pieces", bookPieceRecords(contents.pieces)}}};
}

Reply patchBook(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const JsonBody body = JsonBody::parse(request.http.body);
  body.allowOnly({"title", "description"});
  const auto title = body.optionalString("title", 200);
  const auto description = body.optionalString("description", 2000);
  // Both members are optional, but at least one must be given; an empty body is refused with 400.
  if (!title && !description) refuse(400, "invalid_request", "Nothing to update.");
  const BookView book =
      answered(describeBook(context.storage(), userId, pathId(request, "id"), title, description));
  return Reply{200, {{"project", bookRecord(book)}}};
}

Reply postArchive(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const JsonBody body = JsonBody::parse(request.http.body);
  body.allowOnly({"archived"});
  const bool archived = body.boolean("archived");
  const BookView book =
      answered(archiveBook(context.storage(), userId, pathId(request, "id"), archived));
  return Reply{200, {{"project", bookRecord(book)}}};
}

Reply postPiece(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const JsonBody body = JsonBody::parse(request.http.body);
  body.allowOnly({"title"});
  const std::string title = body.optionalString("title", 200).value_or("");
  const Draft piece =
      answered(addBookPiece(context.storage(), userId, pathId(request, "id"), title));
  return Reply{201, {{"document", draftRecord(piece)}}};
}

Reply putOrder(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const JsonBody body = JsonBody::parse(request.http.body);
  body.allowOnly({"orderedDraftIds"});
  const json& ordered = body.raw()["orderedDraftIds"];
  // The list must be a non-empty array of at most 500 entries.
  if (!ordered.is_array() || ordered.empty() || ordered.size() > 500) {
    refuseField("orderedDraftIds", "Expected 1 to 500 identifiers.");
  }
  std::vector<int64_t> ids;
  for (const json& id : ordered) {
    // Each entry must be a JSON integer from 1 to 2147483647; entries such as 1.5, "3" or 0 are
    // refused.
    if (!id.is_number_integer() || id.get<int64_t>() < 1 || id.get<int64_t>() > 2147483647) {
      refuseField("orderedDraftIds", "Expected identifiers.");
    }
    ids.push_back(id.get<int64_t>());
  }
  const std::vector<BookPiece> pieces =
      answered(orderBook(context.storage(), userId, pathId(request, "id"), ids));
  return Reply{200, {{"pieces", bookPieceRecords(pieces)}}};
}

// Files a piece in a book (last in its order), or with a null book takes it out of its book.
Reply putFiling(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const JsonBody body = JsonBody::parse(request.http.body);
  body.allowOnly({"projectId"});
  std::optional<int64_t> target;
  // The member must be present. Null means take the draft out of its book, and an integer from 1
  // to 2147483647 names the target book.
  if (!body.has("projectId")) refuseField("projectId", "Required.");
  if (!body.raw()["projectId"].is_null()) target = body.integer("projectId", 1, 2147483647);
  const Draft draft = answered(fileDraft(context.storage(), userId, pathId(request, "id"), target));
  return Reply{200, {{"document", draftRecord(draft)}}};
}

}  // namespace

void addBookRoutes(Router& router, ServiceContext& context) {
  router.add("GET", kProjects, routeWith(context, getBooks));
  router.add("POST", kProjects, routeWith(context, postBook));
  // {id} is the book's identifier, read by pathId in each handler.
  router.add("GET", kProjects + "{id}/", routeWith(context, getBook));
  router.add("PATCH", kProjects + "{id}/", routeWith(context, patchBook));
  router.add("POST", kProjects + "{id}/archive/", routeWith(context, postArchive));
  router.add("POST", kProjects + "{id}/pieces/", routeWith(context, postPiece));
  router.add("PUT", kProjects + "{id}/order/", routeWith(context, putOrder));
  // Filing lives under the drafts path, because its {id} names a draft rather than a book.
  router.add("PUT", "/api/v1/desk/drafts/{id}/project/", routeWith(context, putFiling));
}

}  // namespace kovani::server
