/*
 * Turns book views and book pieces into the JSON the desk reads. A piece record is its draft's
 * summary plus the piece's place in the book and its version count.
 */
#include "desk/book_records.h"

#include "desk/draft_records.h"
#include "http/json_body.h"

namespace kovani::server {

using nlohmann::json;

json bookRecord(const BookView& view) {
  const Book& book = view.book;
  return {{"id", book.id},
          {"kind", book.kind},
          {"title", book.title},
          {"description", book.description},
          {"archivedAt", valueOrNull(book.archivedAt)},
          {"deletedAt", valueOrNull(book.deletedAt)},
          {"createdAt", book.createdAt},
          {"updatedAt", book.updatedAt},
          {"pieceCount", view.pieceCount}};
}

json bookPieceRecord(const BookPiece& piece) {
  json record = draftSummary(piece.draft);
  // A draft that has no position is shown at position 0.
  record["position"] = piece.draft.position.value_or(0);
  record["versionCount"] = piece.versionCount;
  return record;
}

json bookPieceRecords(const std::vector<BookPiece>& pieces) {
  json records = json::array();
  for (const BookPiece& piece : pieces) records.push_back(bookPieceRecord(piece));
  return records;
}

}  // namespace kovani::server
