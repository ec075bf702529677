#include "desk/books.h"

#include "auth/crypto.h"
#include "desk/accounts.h"
#include "desk/draft_records.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "service_context.h"
#include "text/document_text.h"

namespace kovani::server {

using nlohmann::json;

std::string bookTitle(const std::string& title) {
  const std::string normalised = normalisedTitle(title);
  return normalised == "Untitled draft" ? "Untitled book" : normalised;
}

Book ownedBook(Storage& storage, int64_t userId, int64_t bookId) {
  auto book = storage.books().find(userId, bookId);
  if (!book) refuseNotFound();
  return std::move(*book);
}

json bookRecord(Storage& storage, const Book& book) {
  const int64_t pieces = storage.drafts().countInBook(book.id, book.deletedAt.has_value());
  return {{"id", book.id},
          {"kind", book.kind},
          {"title", book.title},
          {"description", book.description},
          {"archivedAt", valueOrNull(book.archivedAt)},
          {"deletedAt", valueOrNull(book.deletedAt)},
          {"createdAt", book.createdAt},
          {"updatedAt", book.updatedAt},
          {"pieceCount", pieces}};
}

json bookPiece(Storage& storage, const Draft& draft) {
  json piece = draftSummary(draft);
  piece["position"] = draft.position.value_or(0);
  piece["versionCount"] = storage.versions().count(draft.id);
  return piece;
}

json bookPieces(Storage& storage, int64_t bookId) {
  json pieces = json::array();
  for (const Draft& draft : storage.drafts().listInBook(bookId))
    pieces.push_back(bookPiece(storage, draft));
  return pieces;
}

void checkBookCap(Storage& storage, int64_t userId) {
  if (const auto cap = planCaps(storage, userId).projects) {
    if (storage.books().countHeld(userId) >= *cap) {
      refuse(403, "capped", "Your plan's limit of books is reached.", {{"cap", "projects"}});
    }
  }
}

int64_t createBookPiece(Storage& storage, int64_t userId, const Book& book,
                        const std::string& title) {
  NewDraft draft;
  draft.ownerId = userId;
  draft.clientId = "srv-" + randomToken(18);
  draft.kind = book.kind == "story" ? "story" : "poem";
  draft.title = normalisedTitle(title);
  draft.contentJson = documentOfText("").dump();
  draft.projectId = book.id;
  draft.position = storage.drafts().nextPosition(book.id);
  draft.createdAt = isoNow();
  return storage.drafts().create(draft);
}

json purgeDrafts(Storage& storage, int64_t userId, const std::vector<int64_t>& draftIds) {
  json purged = json::array();
  const std::string now = isoNow();
  for (int64_t id : draftIds) {
    if (storage.drafts().purge(userId, id, now)) purged.push_back(id);
  }
  return purged;
}

std::vector<int64_t> idsOf(const std::vector<Draft>& drafts) {
  std::vector<int64_t> ids;
  ids.reserve(drafts.size());
  for (const Draft& draft : drafts) ids.push_back(draft.id);
  return ids;
}

}  // namespace kovani::server
