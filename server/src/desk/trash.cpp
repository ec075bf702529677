/*
 * Moves drafts and books into and out of Trash and deletes them for good. Each public operation
 * runs inside decidedInTransaction and starts by loading the owned record, so another account's id
 * declines notFound and a later decline keeps nothing. Pieces trashed with a book are tagged with
 * the book's id, which lets restoreBook bring back exactly those; a draft trashed on its own gets
 * no book id.
 */
#include "desk/trash.h"

#include "desk/accounts.h"
#include "desk/owned_records.h"
#include "service_context.h"

namespace kovani::server {

namespace {

// Deletes drafts of an account for good, leaving tombstones that the list reports and creates
// are declined by; answers the ids that were deleted.
std::vector<int64_t> purgeDrafts(Storage& storage, int64_t userId,
                                 const std::vector<int64_t>& draftIds) {
  std::vector<int64_t> purged;
  const std::string now = isoNow();
  for (int64_t id : draftIds) {
    // Only ids for which purge returns true are collected, so an id it does not delete is left out
    // of the answer without declining.
    if (storage.drafts().purge(userId, id, now)) purged.push_back(id);
  }
  return purged;
}

}  // namespace

TrashContents listTrash(Storage& storage, int64_t userId) {
  TrashContents trash{storage.drafts().listTrashed(userId), {}};
  for (const Book& book : storage.books().listTrashed(userId))
    trash.books.push_back(bookView(storage, book));
  return trash;
}

Outcome<TrashedBook> trashBook(Storage& storage, int64_t userId, int64_t bookId) {
  return decidedInTransaction(storage, [&] {
    const Book book = ownedBook(storage, userId, bookId);
    if (book.deletedAt) decline(RefusalKind::notFound);
    // One timestamp is used for the pieces and for the book, and the ids listed here are the ones
    // answered.
    TrashedBook trashed{isoNow(), idsOf(storage.drafts().listInBook(book.id))};
    for (int64_t id : trashed.trashedDraftIds)
      storage.drafts().trash(id, trashed.deletedAt, book.id);
    storage.books().setDeletedAt(book.id, trashed.deletedAt, trashed.deletedAt);
    return trashed;
  });
}

Outcome<RestoredBook> restoreBook(Storage& storage, int64_t userId, int64_t bookId) {
  return decidedInTransaction(storage, [&] {
    const Book book = ownedBook(storage, userId, bookId);
    if (!book.deletedAt) decline(RefusalKind::notFound);
    // An archived book is exempt from the book cap; only a book that would count again is checked,
    // and this happens before anything is written.
    if (!book.archivedAt) checkBookCap(storage, userId);
    RestoredBook restored;
    // These ids are collected before restoreWithBook runs and name only the pieces tagged with
    // this book, not pieces trashed on their own.
    restored.restoredDraftIds = storage.drafts().trashedWithBook(book.id);
    const std::string now = isoNow();
    storage.drafts().restoreWithBook(book.id, now);
    storage.books().setDeletedAt(book.id, std::nullopt, now);
    restored.book = bookView(storage, ownedBook(storage, userId, book.id));
    return restored;
  });
}

Outcome<std::vector<int64_t>> purgeBook(Storage& storage, int64_t userId, int64_t bookId) {
  return decidedInTransaction(storage, [&] {
    const Book book = ownedBook(storage, userId, bookId);
    if (!book.deletedAt) decline(RefusalKind::notFound);
    const std::vector<int64_t> purged =
        purgeDrafts(storage, userId, storage.drafts().trashedInBook(book.id));
    // Pieces of the book that are outside Trash are detached before the book row is removed, so
    // they remain as loose pieces.
    storage.drafts().detachFromBook(book.id);
    storage.books().remove(book.id);
    return purged;
  });
}

Outcome<TrashedDraft> trashDraft(Storage& storage, int64_t userId, int64_t draftId) {
  return decidedInTransaction(storage, [&] {
    const Draft draft = ownedDraft(storage, userId, draftId);
    // For a piece already in Trash, the original time and rev are answered and nothing is written,
    // so repeating the call changes nothing.
    if (draft.deletedAt) return TrashedDraft{*draft.deletedAt, draft.rev};
    const TrashedDraft trashed{isoNow(), draft.rev};
    storage.drafts().trash(draft.id, trashed.deletedAt, std::nullopt);
    return trashed;
  });
}

Outcome<Draft> restoreDraft(Storage& storage, int64_t userId, int64_t draftId) {
  return decidedInTransaction(storage, [&] {
    const Draft draft = ownedDraft(storage, userId, draftId);
    if (draft.deletedAt) {
      // A piece whose book is in Trash is declined. A piece whose book is live or not found is
      // restored without any cap check, because the loose cap applies only when projectId is
      // empty.
      if (draft.projectId) {
        const auto book = storage.books().find(userId, *draft.projectId);
        if (book && book->deletedAt) decline(Refusal{RefusalKind::inTrashedBook, draft.projectId});
      } else {
        checkLooseDraftCap(storage, userId);
      }
      storage.drafts().restore(draft.id, isoNow());
    }
    return ownedDraft(storage, userId, draft.id);
  });
}

Outcome<Done> purgeDraft(Storage& storage, int64_t userId, int64_t draftId, int64_t expectedRev) {
  return decidedInTransaction(storage, [&] {
    const Draft draft = ownedDraft(storage, userId, draftId);
    if (!draft.deletedAt) decline(RefusalKind::notFound);
    if (draft.rev != expectedRev)
      decline(Refusal{RefusalKind::staleRevision, std::nullopt, draft.rev});
    purgeDrafts(storage, userId, {draft.id});
    return Done{};
  });
}

}  // namespace kovani::server
