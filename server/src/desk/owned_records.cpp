/*
 * Fetches a draft, book or version through the storage repositories and declines with notFound
 * when the lookup comes back empty, handing the caller the record moved out of the optional.
 */
#include "desk/owned_records.h"

#include "refusal.h"

namespace kovani::server {

Draft ownedDraft(Storage& storage, int64_t userId, int64_t draftId) {
  auto draft = storage.drafts().find(userId, draftId);
  if (!draft) decline(RefusalKind::notFound);
  return std::move(*draft);
}

Book ownedBook(Storage& storage, int64_t userId, int64_t bookId) {
  auto book = storage.books().find(userId, bookId);
  if (!book) decline(RefusalKind::notFound);
  return std::move(*book);
}

// Keyed by draft rather than by account, so ownership rests on an earlier ownedDraft check.
Version ownedVersion(Storage& storage, int64_t draftId, int64_t versionId) {
  auto version = storage.versions().find(draftId, versionId);
  if (!version) decline(RefusalKind::notFound);
  return std::move(*version);
}

}  // namespace kovani::server
