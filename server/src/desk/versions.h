#pragma once

#include <optional>
#include <string>
#include <vector>

#include "refusal.h"
#include "store/storage.h"

namespace kovani::server {

// The kept versions of an account's drafts. Each operation answers its outcome or the refusal
// that stopped it (nothing is kept then); every one declines with notFound for a draft the
// account does not own. Store failures are thrown as DatabaseError.

// A draft's versions, newest first, and how many of them the writer pinned (the plan's cap
// counts those).
struct VersionList {
  std::vector<Version> versions;
  int64_t pinned = 0;
};
Outcome<VersionList> listVersions(Storage& storage, int64_t userId, int64_t draftId);

// Refusals: notFound (also for a version of another draft).
Outcome<Version> readVersion(Storage& storage, int64_t userId, int64_t draftId, int64_t versionId);

// The pin: a new version (`created`), or the newest pin when it already holds this state and
// label.
struct Pinned {
  Version version;
  bool created = false;
};
// Pins the draft's current state as a version of origin "manual" with an optional label.
// Refusals: notFound, cappedManualVersions.
Outcome<Pinned> pinVersion(Storage& storage, int64_t userId, int64_t draftId,
                           const std::optional<std::string>& label);

// A version brought back as the draft's text: the draft now, its new revision, the version
// recording the restore (origin "restore"), and the one keeping the state it replaced (origin
// "displaced").
struct Restored {
  Draft document;
  int64_t restoredRev = 0;
  int64_t restoreVersionId = 0;
  int64_t displacedVersionId = 0;
};
// Refusals: notFound, revisionsExhausted.
Outcome<Restored> restoreVersion(Storage& storage, int64_t userId, int64_t draftId,
                                 int64_t versionId);

}  // namespace kovani::server
