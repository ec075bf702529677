/*
 * Carries out the draft operations against Storage. decided or decidedInTransaction wraps each
 * one, so a decline becomes its Outcome and writes roll back together. Every operation on an
 * existing draft reads it through ownedDraft first, so a missing or foreign draft declines before
 * any other check. saveDraft and keepMine then look for a recorded answer under their operation id
 * and return it unchanged. Otherwise they compute a new result and record its answer in the same
 * transaction, so a retried request can never apply twice. Limits, comparison, revisions and
 * versions go through the draft_content helpers.
 */
#include "desk/drafts.h"

#include "desk/accounts.h"
#include "desk/draft_answers.h"
#include "desk/owned_records.h"
#include "service_context.h"
#include "text/document_text.h"

namespace kovani::server {

namespace {

// A recorded answer becomes the Replayed alternative; nullopt means this opId has not run on this
// draft.
std::optional<Replayed> replayedAnswer(Storage& storage, int64_t draftId, const std::string& opId) {
  auto recorded = storage.drafts().recordedAnswer(draftId, opId);
  if (!recorded) return std::nullopt;
  return Replayed{std::move(*recorded)};
}

// Keeps the answer of operation `opId` so that a retry is answered the same.
template <typename Result>
Result keptUnder(Storage& storage, int64_t draftId, const std::string& opId, Result result,
                 DraftAnswer (*answerOf)(const Result&)) {
  // The answer is built with the same function the route uses, so the kept copy matches what this
  // first call answers. The result is passed through unchanged.
  storage.drafts().recordAnswer(draftId, opId, recorded(answerOf(result)));
  return result;
}

}  // namespace

DraftList listDrafts(Storage& storage, int64_t userId, bool withTrashed) {
  return {storage.drafts().list(userId, withTrashed), storage.drafts().listPurged(userId)};
}

Outcome<CreatedDraft> createDraft(Storage& storage, int64_t userId, const DraftToCreate& draft) {
  // Limits are checked before the transaction opens, so an oversized document declines without
  // touching storage.
  return decided([&] {
    checkLimits(draft.document, draft.kind);
    return storage.transaction([&] {
      // A known clientId answers the existing draft even when this request's kind, title or
      // content differ, and it skips the tombstone and cap checks below.
      if (auto existing = storage.drafts().findByClientId(userId, draft.clientId))
        return CreatedDraft{std::move(*existing), false};
      // The tombstone check runs only after the live lookup misses. A clientId deleted forever is
      // then refused for good instead of making a new draft.
      if (storage.drafts().isPurged(userId, draft.clientId)) decline(RefusalKind::goneForever);
      // The cap is checked only when a draft is really about to be made.
      checkLooseDraftCap(storage, userId);
      NewDraft created;
      created.ownerId = userId;
      created.clientId = draft.clientId;
      created.kind = draft.kind;
      created.title = normalisedTitle(draft.title);
      created.contentJson = draft.document.serialised;
      created.body = draft.document.text;
      created.createdAt = isoNow();
      // The new draft is read back through ownedDraft, so the answer carries what the store holds,
      // not the NewDraft fields as sent.
      return CreatedDraft{ownedDraft(storage, userId, storage.drafts().create(created)), true};
    });
  });
}

Outcome<Draft> readDraft(Storage& storage, int64_t userId, int64_t draftId) {
  return decided([&] { return ownedDraft(storage, userId, draftId); });
}

Outcome<SaveResult> saveDraft(Storage& storage, int64_t userId, int64_t draftId,
                              const DraftEdit& edit) {
  return decidedInTransaction(storage, [&]() -> SaveResult {
    // Ownership comes before the replay lookup, so a known opId on another account's draft still
    // declines notFound.
    const Draft draft = ownedDraft(storage, userId, draftId);
    // A replay skips the limits and the revision check and answers exactly what was recorded, even
    // if the draft has moved on since.
    if (auto replayed = replayedAnswer(storage, draftId, edit.opId)) return *replayed;
    const KeptDocument& kept = edit.document;
    checkLimits(kept, draft.kind);
    // A sent title is normalised before the comparison, so a title that normalises to the current
    // one counts as unchanged.
    const std::string title = edit.title ? normalisedTitle(*edit.title) : draft.title;
    SaveResult result;
    // Sameness wins over baseRev: text and title already held answer Unchanged, even when typed on
    // an older revision, and the revision does not move.
    if (holdsContent(draft, kept.serialised, title)) {
      result = Unchanged{draft.rev, draft.body};
    } else if (edit.baseRev == draft.rev) {
      // Example: a draft at rev 7 and baseRev 7 becomes rev 8 with the sent text.
      result = Saved{applyContent(storage, draft, kept.serialised, kept.text, title), kept.text};
    } else {
      // Example: baseRev 5 against rev 7 leaves the draft at 7. The sent text and title are kept
      // as a new conflict version, whose id is answered.
      result = Conflicted{draft, keepVersion(storage, draftId, "conflict", std::nullopt, title,
                                             kept.text, kept.document)};
    }
    return keptUnder(storage, draftId, edit.opId, std::move(result), saveAnswer);
  });
}

Outcome<Resolution> keepServerCopy(Storage& storage, int64_t userId, int64_t draftId) {
  // Only reads, and records no answer, so it needs no operation id. The rev answered is the
  // draft's current one.
  return decided([&] {
    Draft draft = ownedDraft(storage, userId, draftId);
    const int64_t rev = draft.rev;
    return Resolution{std::move(draft), std::nullopt, rev};
  });
}

Outcome<ResolveResult> keepMine(Storage& storage, int64_t userId, int64_t draftId,
                                const MineToKeep& mine) {
  return decidedInTransaction(storage, [&]() -> ResolveResult {
    const Draft draft = ownedDraft(storage, userId, draftId);
    if (auto replayed = replayedAnswer(storage, draftId, mine.opId)) return *replayed;
    const KeptDocument& kept = mine.document;
    checkLimits(kept, draft.kind);
    const std::string title = mine.title ? normalisedTitle(*mine.title) : draft.title;
    // When the draft already holds the text and title, both stay as they are: no version is kept
    // and appliedRev is the current rev.
    std::optional<int64_t> displaced;
    int64_t applied = draft.rev;
    if (!holdsContent(draft, kept.serialised, title)) {
      // The displaced version keeps the draft's title, body and document as they were before
      // applyContent overwrites them.
      displaced = keepVersion(storage, draftId, "displaced", std::nullopt, draft.title, draft.body,
                              draftDocument(draft));
      applied = applyContent(storage, draft, kept.serialised, kept.text, title);
    }
    // Read again after writing, so the resolution carries the new revision and title rather than
    // the state read above.
    ResolveResult result = Resolution{ownedDraft(storage, userId, draftId), displaced, applied};
    return keptUnder(storage, draftId, mine.opId, std::move(result), resolveAnswer);
  });
}

Outcome<Draft> setDraftArchived(Storage& storage, int64_t userId, int64_t draftId, bool archived) {
  return decidedInTransaction(storage, [&] {
    const Draft draft = ownedDraft(storage, userId, draftId);
    // Archiving an already archived draft keeps its first archivedAt; unarchiving clears it.
    const std::optional<std::string> archivedAt =
        archived ? std::optional<std::string>(draft.archivedAt.value_or(isoNow())) : std::nullopt;
    // A fresh time is passed on every call, along with archivedAt.
    storage.drafts().setArchivedAt(draftId, archivedAt, isoNow());
    return ownedDraft(storage, userId, draftId);
  });
}

Outcome<Done> setDraftForm(Storage& storage, int64_t userId, int64_t draftId,
                           const std::optional<std::string>& formSlug) {
  return decidedInTransaction(storage, [&] {
    // Called only for its notFound decline; the draft it answers is not used.
    ownedDraft(storage, userId, draftId);
    storage.drafts().setFormSlug(draftId, formSlug);
    return Done{};
  });
}

}  // namespace kovani::server
