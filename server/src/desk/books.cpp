/*
 * Carries out the book operations on Storage. Writing operations run inside decidedInTransaction
 * and reads inside decided, and each one first loads its book or draft through ownedBook or
 * ownedDraft. A book's pieces are drafts whose projectId is the book's id, and their position sets
 * the order. New or filed pieces take nextPosition so they land last, and orderBook rewrites
 * positions as 0, 1, 2 and so on. Writes that change a book's pieces touch the book, and answers
 * are read back from storage after the writes.
 */
#include "desk/books.h"

#include <algorithm>

#include "auth/crypto.h"
#include "desk/accounts.h"
#include "desk/owned_records.h"
#include "service_context.h"
#include "text/document_text.h"

namespace kovani::server {

namespace {

std::string bookTitle(const std::string& title) {
  // The draft placeholder "Untitled draft" becomes "Untitled book"; this also happens to a title
  // the writer typed as exactly "Untitled draft".
  const std::string normalised = normalisedTitle(title);
  return normalised == "Untitled draft" ? "Untitled book" : normalised;
}

BookPiece bookPiece(Storage& storage, Draft draft) {
  // One count query per draft, so a book of n pieces costs one list query plus n counts.
  const int64_t versions = storage.versions().count(draft.id);
  return {std::move(draft), versions};
}

std::vector<BookPiece> bookPieces(Storage& storage, int64_t bookId) {
  std::vector<BookPiece> pieces;
  // Keeps the order listInBook answers in, which readBook and orderBook pass on as the book's
  // order.
  for (Draft& draft : storage.drafts().listInBook(bookId))
    pieces.push_back(bookPiece(storage, std::move(draft)));
  return pieces;
}

// Makes a new empty piece filed last in a book; answers its id.
int64_t createBookPiece(Storage& storage, int64_t userId, const Book& book,
                        const std::string& title) {
  NewDraft draft;
  draft.ownerId = userId;
  // A "srv-" prefix plus a random token gives the piece a client id of its own, though no device
  // made it.
  draft.clientId = "srv-" + randomToken(18);
  // Only a "story" book makes story pieces; a book of any other kind makes poems.
  draft.kind = book.kind == "story" ? "story" : "poem";
  draft.title = normalisedTitle(title);
  draft.contentJson = documentOfText("").dump();
  draft.projectId = book.id;
  // Placed after the book's current pieces.
  draft.position = storage.drafts().nextPosition(book.id);
  draft.createdAt = isoNow();
  return storage.drafts().create(draft);
}

}  // namespace

BookView bookView(Storage& storage, const Book& book) {
  // Whether the book is in Trash tells countInBook which pieces to count.
  return {book, storage.drafts().countInBook(book.id, book.deletedAt.has_value())};
}

void checkBookCap(Storage& storage, int64_t userId) {
  // With no projects cap set, the account has no book limit.
  if (const auto cap = planCaps(storage, userId).projects) {
    // Counted before any new book exists, so with a cap of 3 a fourth is declined and a third
    // passes.
    if (storage.books().countHeld(userId) >= *cap) decline(RefusalKind::cappedBooks);
  }
}

std::vector<int64_t> idsOf(const std::vector<Draft>& drafts) {
  std::vector<int64_t> ids;
  ids.reserve(drafts.size());
  // Keeps the drafts' order; orderBook sorts its own copy.
  for (const Draft& draft : drafts) ids.push_back(draft.id);
  return ids;
}

Shelves listBooks(Storage& storage, int64_t userId) {
  Shelves shelves;
  for (const Book& book : storage.books().listLive(userId))
    (book.archivedAt ? shelves.archived : shelves.active).push_back(bookView(storage, book));
  return shelves;
}

Outcome<CreatedBook> createBook(Storage& storage, int64_t userId, const std::string& kind,
                                const std::string& title, bool withFirstChapter) {
  // The cap check, the book and the first chapter share one transaction, so a refusal leaves no
  // book behind.
  return decidedInTransaction(storage, [&] {
    checkBookCap(storage, userId);
    const Book book = ownedBook(storage, userId,
                                storage.books().create(userId, kind, bookTitle(title), isoNow()));
    CreatedBook created;
    // Only a kind of exactly "story" gets a first chapter; otherwise withFirstChapter is ignored
    // and firstPiece stays empty.
    if (withFirstChapter && kind == "story") {
      created.firstPiece = bookPiece(
          storage, ownedDraft(storage, userId, createBookPiece(storage, userId, book, "")));
    }
    // Counted after the first chapter, which it holds.
    created.book = bookView(storage, book);
    return created;
  });
}

Outcome<BookContents> readBook(Storage& storage, int64_t userId, int64_t bookId) {
  return decided([&] {
    const Book book = ownedBook(storage, userId, bookId);
    return BookContents{bookView(storage, book), bookPieces(storage, book.id)};
  });
}

Outcome<BookView> describeBook(Storage& storage, int64_t userId, int64_t bookId,
                               const std::optional<std::string>& title,
                               const std::optional<std::string>& description) {
  return decidedInTransaction(storage, [&] {
    const Book book = ownedBook(storage, userId, bookId);
    // An absent title keeps the stored one as is, without passing it through bookTitle again; an
    // absent description keeps the stored one, while an empty one clears it.
    storage.books().describe(book.id, title ? bookTitle(*title) : book.title,
                             description.value_or(book.description), isoNow());
    // Reloaded so the answer carries the new title, description and update time.
    return bookView(storage, ownedBook(storage, userId, book.id));
  });
}

Outcome<BookView> archiveBook(Storage& storage, int64_t userId, int64_t bookId, bool archived) {
  return decidedInTransaction(storage, [&] {
    const Book book = ownedBook(storage, userId, bookId);
    // The cap applies only to bringing back a book that is set aside; setting aside, or bringing
    // back a book that is already active, is never capped.
    if (!archived && book.archivedAt) checkBookCap(storage, userId);
    const std::optional<std::string> archivedAt =
        archived ? std::optional<std::string>(book.archivedAt.value_or(isoNow())) : std::nullopt;
    storage.books().setArchivedAt(book.id, archivedAt, isoNow());
    return bookView(storage, ownedBook(storage, userId, book.id));
  });
}

Outcome<Draft> addBookPiece(Storage& storage, int64_t userId, int64_t bookId,
                            const std::string& title) {
  return decidedInTransaction(storage, [&] {
    const Book book = ownedBook(storage, userId, bookId);
    // ownedBook also answers books in Trash, so this check refuses them as if they did not exist.
    if (book.deletedAt) decline(RefusalKind::notFound);
    const int64_t id = createBookPiece(storage, userId, book, title);
    storage.books().touch(book.id, isoNow());
    return ownedDraft(storage, userId, id);
  });
}

Outcome<std::vector<BookPiece>> orderBook(Storage& storage, int64_t userId, int64_t bookId,
                                          const std::vector<int64_t>& orderedDraftIds) {
  return decidedInTransaction(storage, [&] {
    const Book book = ownedBook(storage, userId, bookId);
    // Compared as sorted lists: with current pieces {4,7,9}, sent [9,4,7] matches, while [9,4] or
    // [9,4,4,7] declines with orderStale.
    std::vector<int64_t> current = idsOf(storage.drafts().listInBook(book.id));
    std::vector<int64_t> sent = orderedDraftIds;
    std::sort(current.begin(), current.end());
    std::sort(sent.begin(), sent.end());
    if (current != sent) decline(RefusalKind::orderStale);
    // Positions follow the sent order: [9,4,7] sets 9 to 0, 4 to 1 and 7 to 2.
    for (size_t i = 0; i < orderedDraftIds.size(); ++i)
      storage.drafts().setPosition(orderedDraftIds[i], static_cast<int64_t>(i));
    storage.books().touch(book.id, isoNow());
    return bookPieces(storage, book.id);
  });
}

Outcome<Draft> fileDraft(Storage& storage, int64_t userId, int64_t draftId,
                         std::optional<int64_t> bookId) {
  return decidedInTransaction(storage, [&] {
    const Draft draft = ownedDraft(storage, userId, draftId);
    // A piece in Trash is restored before it is filed.
    if (draft.deletedAt) decline(RefusalKind::notFound);
    const std::optional<int64_t> previous = draft.projectId;
    if (bookId) {
      const Book book = ownedBook(storage, userId, *bookId);
      if (book.deletedAt) decline(RefusalKind::notFound);
      // Filing into the book that already holds the piece changes neither its position nor any
      // update time.
      if (previous != bookId) {
        storage.drafts().file(draft.id, *bookId, storage.drafts().nextPosition(*bookId), isoNow());
        storage.books().touch(*bookId, isoNow());
      }
    } else if (previous) {
      checkLooseDraftCap(storage, userId);
      storage.drafts().file(draft.id, std::nullopt, std::nullopt, isoNow());
    }
    // The book the piece left is touched too, whether the piece moved to another book or became
    // loose.
    if (previous && previous != bookId) storage.books().touch(*previous, isoNow());
    return ownedDraft(storage, userId, draft.id);
  });
}

}  // namespace kovani::server
