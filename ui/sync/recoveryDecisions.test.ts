// @vitest-environment node
import { describe, expect, it } from "vitest";
import { conflictRecord, pendingSave, storedDocument, syncedPiece } from "./deskStoreFixtures";
import type { PendingOp, StoredDocument } from "./deskStoreRecords";
import { recoveryStep, remintedDocument, type RecoveryStep } from "./recoveryDecisions";
import { documentOfText } from "./textForm";

const text = documentOfText;
const createdAt = "2025-02-01T09:00:00.000Z";

const create: PendingOp = {
  opId: "n1",
  localId: "n1",
  type: "create",
  baseRev: null,
  createdAt,
  attempts: 1,
  seq: 1,
  payload: { type: "create", kind: "story", title: "Lost", contentJson: text("saved words") },
};
const archive: PendingOp = { ...pendingSave("a1", "p1", 2), type: "archive", payload: { type: "archive", archived: true } };
/** A save sent once on revision 4. */
const sentSave = pendingSave("s1", "p1", 1, { attempts: 1, baseRev: 4 });

describe("recoveryStep", () => {
  const rebuilt = storedDocument("n1", {
    kind: "story",
    title: "Lost",
    contentJson: text("saved words"),
    body: "saved words",
    editedAt: createdAt,
    updatedAt: createdAt,
  });
  const answered = syncedPiece({ serverRev: 5, dirty: true, syncState: "syncing" });

  it.each<[string, PendingOp, StoredDocument | null, RecoveryStep]>([
    ["a create whose piece is missing rebuilds it", create, null, { type: "replay", doc: rebuilt }],
    ["a save whose piece is missing goes", sentSave, null, { type: "drop", doc: null }],
    ["a create whose answer was stored goes", create, syncedPiece({ localId: "n1" }), { type: "drop", doc: null }],
    [
      "a sent save whose answer was stored goes and its piece settles",
      sentSave,
      answered,
      { type: "drop", doc: { ...answered, syncState: "pending" } },
    ],
    ["a sent save whose answer was stored goes", sentSave, syncedPiece({ serverRev: 5 }), { type: "drop", doc: null }],
    [
      "a sent save not yet answered is sent again",
      sentSave,
      syncedPiece(),
      { type: "replay", doc: syncedPiece({ dirty: true, syncState: "pending" }) },
    ],
    [
      "a sent save of a piece typed on an older revision is sent again",
      sentSave,
      syncedPiece({ serverRev: 5, pendingBaseRev: 4 }),
      { type: "replay", doc: syncedPiece({ serverRev: 5, pendingBaseRev: 4, dirty: true, syncState: "pending" }) },
    ],
    [
      "an unsent save is sent",
      pendingSave("s1", "p1", 1),
      syncedPiece({ serverRev: 5 }),
      { type: "replay", doc: syncedPiece({ serverRev: 5, dirty: true, syncState: "pending" }) },
    ],
    [
      "an archive leaves the text clean",
      archive,
      syncedPiece({ syncState: "syncing" }),
      { type: "replay", doc: syncedPiece({ syncState: "pending" }) },
    ],
    [
      "an operation of a piece in conflict keeps the conflict",
      sentSave,
      syncedPiece({ conflict: conflictRecord, syncState: "conflict", serverRev: 5 }),
      { type: "replay", doc: syncedPiece({ conflict: conflictRecord, syncState: "conflict", serverRev: 5, dirty: true }) },
    ],
  ])("%s", (_, op, doc, step) => {
    expect(recoveryStep(op, doc)).toEqual(step);
  });
});

describe("remintedDocument", () => {
  const refusal = { kind: "http_4xx", status: 400, code: "invalid_request", at: createdAt } as const;
  it.each<[string, StoredDocument, PendingOp[], StoredDocument | null]>([
    [
      "a dirty piece without a content operation is pending again",
      syncedPiece({ dirty: true, syncState: "error", lastError: refusal }),
      [archive],
      syncedPiece({ dirty: true, syncState: "pending" }),
    ],
    ["a dirty piece with a save queued", syncedPiece({ dirty: true }), [pendingSave("s1", "p1", 1)], null],
    ["a clean piece", syncedPiece(), [], null],
    ["a piece in conflict", syncedPiece({ dirty: true, conflict: conflictRecord }), [], null],
  ])("%s", (_, doc, ops, next) => {
    expect(remintedDocument(doc, ops)).toEqual(next);
  });
});
