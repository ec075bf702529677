#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "desk/draft_content.h"
#include "refusal.h"
#include "store/storage.h"

namespace kovani::server {

// The operations on an account's drafts. Each takes its input already parsed and checked for
// form, runs as one transaction where it writes, and answers its outcome or the refusal that
// stopped it (nothing is kept then). Store failures are thrown as DatabaseError.

// An account's drafts by id (those in Trash too with `withTrashed`), and the tombstones of the
// ones deleted forever.
struct DraftList {
  std::vector<Draft> drafts;
  std::vector<PurgedDraft> purged;
};
DraftList listDrafts(Storage& storage, int64_t userId, bool withTrashed);

// A new loose piece, named by the creating device's id.
struct DraftToCreate {
  std::string clientId;
  std::string kind;   // "poem" or "story"
  std::string title;  // as sent; normalised here
  KeptDocument document;
};
// The piece `clientId` names: made now (`created`), or the one an earlier create made, so that
// a repeated create makes nothing twice.
struct CreatedDraft {
  Draft draft;
  bool created = false;
};
// Refusals: pieceTooLong, documentTooLarge, goneForever (that id was deleted forever),
// cappedLooseDrafts.
Outcome<CreatedDraft> createDraft(Storage& storage, int64_t userId, const DraftToCreate& draft);

// Refusals: notFound.
Outcome<Draft> readDraft(Storage& storage, int64_t userId, int64_t draftId);

// The writer's text typed on revision `baseRev`, under an operation id.
struct DraftEdit {
  std::string opId;
  int64_t baseRev = 0;
  KeptDocument document;
  std::optional<std::string> title;  // as sent; nullopt keeps the draft's
};
// The draft already held the text and title: nothing changed.
struct Unchanged {
  int64_t rev = 0;
  std::string body;
};
// The text became revision `rev`.
struct Saved {
  int64_t rev = 0;
  std::string body;
};
// Typed on an older revision: the draft stays as `server` holds it and the writer's text is
// kept as version `conflictVersionId` (origin "conflict"), so neither text is lost.
struct Conflicted {
  Draft server;
  int64_t conflictVersionId = 0;
};
// The operation id already ran on this draft: its answer, exactly as it was given.
struct Replayed {
  RecordedAnswer answer;
};
using SaveResult = std::variant<Unchanged, Saved, Conflicted, Replayed>;
// Saves an edit and keeps its answer under its operation id, so that a retried save never
// changes the draft twice. Refusals: notFound; then (unless replayed) pieceTooLong,
// documentTooLarge, revisionsExhausted.
Outcome<SaveResult> saveDraft(Storage& storage, int64_t userId, int64_t draftId,
                              const DraftEdit& edit);

// How a conflict ended: the draft as it is now, the version its displaced state was kept as
// (none when nothing changed), and its revision.
struct Resolution {
  Draft document;
  std::optional<int64_t> displacedVersionId;
  int64_t appliedRev = 0;
};
// Ends a conflict with the service's copy: changes nothing. Refusals: notFound.
Outcome<Resolution> keepServerCopy(Storage& storage, int64_t userId, int64_t draftId);

// The writer's own text, chosen over the service's copy.
struct MineToKeep {
  std::string opId;
  KeptDocument document;
  std::optional<std::string> title;  // as sent; nullopt keeps the draft's
};
using ResolveResult = std::variant<Resolution, Replayed>;
// Ends a conflict with the writer's text: the service's state is kept as a version (origin
// "displaced") and the text becomes a new revision, unless the draft already holds it. The
// answer is kept under the operation id like a save's. Refusals: notFound; then (unless
// replayed) pieceTooLong, documentTooLarge, revisionsExhausted.
Outcome<ResolveResult> keepMine(Storage& storage, int64_t userId, int64_t draftId,
                                const MineToKeep& mine);

// Sets a draft aside or brings it back; neither text nor revision change, and setting aside
// again keeps the first time. Answers the draft. Refusals: notFound.
Outcome<Draft> setDraftArchived(Storage& storage, int64_t userId, int64_t draftId, bool archived);

// The verse form of a piece (nullopt for free verse). The form is not the text: neither the
// revision nor `updatedAt` change. Refusals: notFound.
Outcome<Done> setDraftForm(Storage& storage, int64_t userId, int64_t draftId,
                           const std::optional<std::string>& formSlug);

}  // namespace kovani::server
