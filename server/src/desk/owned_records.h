#pragma once

#include "store/storage.h"

namespace kovani::server {

// The records an operation acts on, found for the account that asks, inside a domain
// operation (see decided). Another account's record declines exactly like one that does not
// exist (notFound).

Draft ownedDraft(Storage& storage, int64_t userId, int64_t draftId);
Book ownedBook(Storage& storage, int64_t userId, int64_t bookId);
// The version `versionId` of draft `draftId` (whose owner the caller has checked).
Version ownedVersion(Storage& storage, int64_t draftId, int64_t versionId);

}  // namespace kovani::server
