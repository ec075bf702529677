#pragma once

#include <optional>
#include <string>
#include <vector>

#include "refusal.h"
#include "store/storage.h"

namespace kovani::server {

// The books of an account (the service calls them projects), their pieces and their order.
// Each operation takes its input already parsed, runs as one transaction where it writes, and
// answers its outcome or the refusal that stopped it (nothing is kept then); every one declines
// with notFound for a book or piece the account does not own. Store failures are thrown as
// DatabaseError.

// A book with the number of its pieces: a book in Trash counts those that went there with it,
// a live book its live pieces.
struct BookView {
  Book book;
  int64_t pieceCount = 0;
};

// A live piece of a book, with the number of its versions.
struct BookPiece {
  Draft draft;
  int64_t versionCount = 0;
};

// An account's books outside Trash, by id, split into the active and the set-aside ones.
struct Shelves {
  std::vector<BookView> active;
  std::vector<BookView> archived;
};
Shelves listBooks(Storage& storage, int64_t userId);

// A new empty book; a story made `withFirstChapter` gets one empty piece filed in it.
struct CreatedBook {
  BookView book;
  std::optional<BookPiece> firstPiece;
};
// `title` as sent; it is normalised, and an empty one is "Untitled book". Refusals:
// cappedBooks.
Outcome<CreatedBook> createBook(Storage& storage, int64_t userId, const std::string& kind,
                                const std::string& title, bool withFirstChapter);

// A book and its live pieces in their order.
struct BookContents {
  BookView book;
  std::vector<BookPiece> pieces;
};
Outcome<BookContents> readBook(Storage& storage, int64_t userId, int64_t bookId);

// Sets what is given of a book's title (as sent) and description; answers the book.
Outcome<BookView> describeBook(Storage& storage, int64_t userId, int64_t bookId,
                               const std::optional<std::string>& title,
                               const std::optional<std::string>& description);

// Sets a book aside or brings it back (setting aside again keeps the first time); answers the
// book. Refusals: notFound, cappedBooks (bringing back past the plan's books).
Outcome<BookView> archiveBook(Storage& storage, int64_t userId, int64_t bookId, bool archived);

// Makes a new empty piece filed last in a book outside Trash; answers the piece.
Outcome<Draft> addBookPiece(Storage& storage, int64_t userId, int64_t bookId,
                            const std::string& title);

// Puts a book's live pieces in the order of `orderedDraftIds`, which must name each of them
// exactly once; answers the pieces in their new order. Refusals: notFound, orderStale.
Outcome<std::vector<BookPiece>> orderBook(Storage& storage, int64_t userId, int64_t bookId,
                                          const std::vector<int64_t>& orderedDraftIds);

// Files a piece outside Trash last in book `bookId` (outside Trash), or with nullopt takes it
// out of its book; answers the piece. Refusals: notFound, cappedLooseDrafts (taking it out
// past the plan's loose pieces).
Outcome<Draft> fileDraft(Storage& storage, int64_t userId, int64_t draftId,
                         std::optional<int64_t> bookId);

// Rules the Trash operations share, for use inside a domain operation (see decided).

// The book with its piece count.
BookView bookView(Storage& storage, const Book& book);
// Declines with cappedBooks when the account holds as many books (not set aside, not in
// Trash) as its plan allows.
void checkBookCap(Storage& storage, int64_t userId);
// The ids of drafts, in their order.
std::vector<int64_t> idsOf(const std::vector<Draft>& drafts);

}  // namespace kovani::server
