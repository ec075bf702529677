#pragma once

#include <string>
#include <vector>

#include "desk/books.h"
#include "refusal.h"
#include "store/storage.h"

namespace kovani::server {

// Trash: pieces and books going there and back, and deleting forever. A book goes to Trash
// with its pieces and comes back with exactly those. Each operation runs as one transaction and
// answers its outcome or the refusal that stopped it (nothing is kept then); every one declines
// with notFound for a piece or book the account does not own. Store failures are thrown as
// DatabaseError.

// What is in an account's Trash, most recently trashed first.
struct TrashContents {
  std::vector<Draft> drafts;
  std::vector<BookView> books;
};
TrashContents listTrash(Storage& storage, int64_t userId);

// A book moved to Trash at `deletedAt` with its live pieces.
struct TrashedBook {
  std::string deletedAt;
  std::vector<int64_t> trashedDraftIds;
};
// Refusals: notFound (also for a book already in Trash).
Outcome<TrashedBook> trashBook(Storage& storage, int64_t userId, int64_t bookId);

// A book back from Trash with the pieces that went there with it.
struct RestoredBook {
  BookView book;
  std::vector<int64_t> restoredDraftIds;
};
// Refusals: notFound (also for a book not in Trash), cappedBooks (a book that is not set aside
// past the plan's books).
Outcome<RestoredBook> restoreBook(Storage& storage, int64_t userId, int64_t bookId);

// Deletes a book in Trash forever with its pieces in Trash, leaving their tombstones; pieces
// of it restored on their own stay, as loose pieces. Answers the ids of the pieces deleted.
// Refusals: notFound (also for a book not in Trash).
Outcome<std::vector<int64_t>> purgeBook(Storage& storage, int64_t userId, int64_t bookId);

// A piece in Trash since `deletedAt`, at revision `rev`. Trashing it again changes nothing.
struct TrashedDraft {
  std::string deletedAt;
  int64_t rev = 0;
};
Outcome<TrashedDraft> trashDraft(Storage& storage, int64_t userId, int64_t draftId);

// Brings a piece back from Trash (a piece outside Trash stays as it is); answers the piece.
// Refusals: notFound, inTrashedBook (its book is in Trash: restore the book), cappedLooseDrafts
// (a loose piece past the plan's loose pieces).
Outcome<Draft> restoreDraft(Storage& storage, int64_t userId, int64_t draftId);

// Deletes a piece in Trash forever, leaving its tombstone, if it is still at revision
// `expectedRev`. Refusals: notFound (also for a piece not in Trash), staleRevision (it changed
// after it went to Trash; carries its revision).
Outcome<Done> purgeDraft(Storage& storage, int64_t userId, int64_t draftId, int64_t expectedRev);

}  // namespace kovani::server
