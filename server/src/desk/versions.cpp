/*
 * Implements the version operations on a draft the account owns: listing, reading, pinning the
 * current state and restoring an older one. Every operation first loads the draft through
 * ownedDraft, and the work runs inside decided or decidedInTransaction, whose result or refusal
 * becomes the Outcome. Pinning and restoring write versions, so they run in one transaction. A
 * restore records both the state it replaces and the state it brings back.
 */
#include "desk/versions.h"

#include "desk/accounts.h"
#include "desk/draft_content.h"
#include "desk/owned_records.h"
#include "http/json_body.h"
#include "text/document_text.h"

namespace kovani::server {

using nlohmann::json;

Outcome<VersionList> listVersions(Storage& storage, int64_t userId, int64_t draftId) {
  return decided([&] {
    ownedDraft(storage, userId, draftId);
    VersionList list{storage.versions().list(draftId), 0};
    for (const Version& version : list.versions) {
      // Only versions of origin "manual" count towards the plan's cap; "restore" and "displaced"
      // versions are listed but not counted.
      if (version.origin == "manual") ++list.pinned;
    }
    return list;
  });
}

Outcome<Version> readVersion(Storage& storage, int64_t userId, int64_t draftId, int64_t versionId) {
  return decided([&] {
    ownedDraft(storage, userId, draftId);
    return ownedVersion(storage, draftId, versionId);
  });
}

Outcome<Pinned> pinVersion(Storage& storage, int64_t userId, int64_t draftId,
                           const std::optional<std::string>& label) {
  return decidedInTransaction(storage, [&] {
    const Draft draft = ownedDraft(storage, userId, draftId);
    // Pinning the state that the newest pin already holds keeps that pin.
    if (auto newest = storage.versions().newestOfOrigin(draftId, "manual");
        newest && newest->body == draft.body && newest->title == draft.title &&
        newest->label == label &&
        parseStoredJson(newest->contentJson.value_or("")) == draftDocument(draft)) {
      // Handing back the existing pin with created false means a repeated identical request
      // neither writes a version nor uses up the cap.
      return Pinned{std::move(*newest), false};
    }
    // When the plan sets no manual cap the check is skipped. With a cap of 3 and 3 pins already
    // kept, the fourth pin is declined before anything is written.
    if (const auto cap = planCaps(storage, userId).manualVersions) {
      if (storage.versions().countOfOrigin(draftId, "manual") >= *cap)
        decline(RefusalKind::cappedManualVersions);
    }
    const int64_t id = keepVersion(storage, draftId, "manual", label, draft.title, draft.body,
                                   draftDocument(draft));
    // The new pin is read back by its id so the reply carries the record as stored.
    return Pinned{ownedVersion(storage, draftId, id), true};
  });
}

Outcome<Restored> restoreVersion(Storage& storage, int64_t userId, int64_t draftId,
                                 int64_t versionId) {
  return decidedInTransaction(storage, [&] {
    const Draft draft = ownedDraft(storage, userId, draftId);
    const Version version = ownedVersion(storage, draftId, versionId);
    // A version stored without content JSON is rebuilt from its plain body text.
    const json document =
        version.contentJson ? parseStoredJson(*version.contentJson) : documentOfText(version.body);
    // A version without a title restores under the draft's current title.
    const std::string title = version.title.value_or(draft.title);
    Restored restored;
    // The displaced version is kept before applyContent changes the draft, so it holds the state
    // being replaced.
    restored.displacedVersionId = keepVersion(storage, draftId, "displaced", std::nullopt,
                                              draft.title, draft.body, draftDocument(draft));
    restored.restoredRev = applyContent(storage, draft, document.dump(), version.body, title);
    restored.restoreVersionId =
        keepVersion(storage, draftId, "restore", std::nullopt, title, version.body, document);
    // The draft is loaded again after the change so the reply shows its new revision and text.
    restored.document = ownedDraft(storage, userId, draftId);
    return restored;
  });
}

}  // namespace kovani::server
