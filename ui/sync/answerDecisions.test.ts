// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { DraftRecord } from "../service/contracts/drafts";
import { TransportError } from "../service/errors";
import { adoptedAnswer, conflictAnswer, failedSend, savedAnswer, sendingMark, type Answer } from "./answerDecisions";
import { conflictRecord, draftRecord, pendingSave, syncedPiece } from "./deskStoreFixtures";
import type { PendingOp, StoredDocument } from "./deskStoreRecords";
import { documentOfText } from "./textForm";

const text = documentOfText;
const at = "2025-03-01T11:00:00.000Z";

type AdoptedAnswer = Exclude<Answer, { type: "save" }>;

/** The service's record of p1 at a revision, holding the given text. */
const recordAt = (rev: number, words: string, changes: Partial<DraftRecord> = {}): DraftRecord => ({
  ...draftRecord,
  rev,
  contentJson: text(words),
  body: words,
  ...changes,
});

/** A save of p1 carrying the given text, sent once on revision 4. */
const sentSave = (words: string): PendingOp =>
  pendingSave("s1", "p1", 1, {
    attempts: 1,
    baseRev: 4,
    payload: { type: "save", contentJson: text(words), title: "Night Ferry" },
  });

/** p1 holding the given text, unsent since the save went out. */
const typed = (words: string, changes: Partial<StoredDocument> = {}) =>
  syncedPiece({ dirty: true, syncState: "syncing", contentJson: text(words), ...changes });

/** The operations of each type, sent `attempts` times: a create of n1, the others of p1. */
const createOf = (attempts: number): PendingOp => ({
  opId: "n1",
  localId: "n1",
  type: "create",
  baseRev: null,
  createdAt: at,
  attempts,
  seq: 1,
  payload: { type: "create", kind: "poem", title: "Night Ferry", contentJson: text("low") },
});
const resolveOf = (attempts: number): PendingOp => ({
  ...createOf(attempts),
  opId: "r1",
  localId: "p1",
  type: "resolve",
  payload: { type: "resolve", choice: "keep_mine", contentJson: text("mine"), title: "Night Ferry" },
});
const archiveOf = (attempts: number): PendingOp => ({
  ...createOf(attempts),
  opId: "a1",
  localId: "p1",
  type: "archive",
  payload: { type: "archive", archived: true },
});

describe("sendingMark", () => {
  it.each([
    ["a save takes the stored revision as its base", pendingSave("s1", "p1", 1), syncedPiece(), 4, "syncing"],
    ["a save keeps the base it was typed on", pendingSave("s1", "p1", 1, { baseRev: 2 }), syncedPiece(), 2, "syncing"],
    [
      "a resend keeps the first send's base",
      pendingSave("s1", "p1", 1, { baseRev: 4, attempts: 2 }),
      syncedPiece({ serverRev: 6 }),
      4,
      "syncing",
    ],
    [
      "a resolve of a piece without a revision bases on 0",
      resolveOf(0),
      syncedPiece({ serverRev: null, syncState: "conflict" }),
      0,
      null,
    ],
    ["a create has no base", createOf(0), syncedPiece({ id: null, serverRev: null, localId: "n1" }), null, "syncing"],
    ["an archive has no base", archiveOf(0), syncedPiece(), null, "syncing"],
    ["a piece already syncing is left as it is", pendingSave("s1", "p1", 1), syncedPiece({ syncState: "syncing" }), 4, null],
  ] as const)("%s", (_, op, doc, baseRev, marked) => {
    const mark = sendingMark(op, doc);
    expect(mark.op).toEqual({ ...op, baseRev, attempts: op.attempts + 1 });
    expect(mark.doc).toEqual(marked === null ? null : { ...doc, syncState: marked });
  });
});

describe("savedAnswer", () => {
  it.each([
    [
      "untouched since it was sent",
      typed("one"),
      5,
      "one",
      { serverRev: 5, body: "one", dirty: false, syncState: "synced" },
      false,
    ],
    ["typed on since it was sent", typed("one two"), 5, "one", { serverRev: 5, dirty: true, syncState: "pending" }, true],
    ["retitled since it was sent", typed("one", { title: "Day Ferry" }), 5, "one", { dirty: true, syncState: "pending" }, true],
    [
      "answered with an older revision than stored",
      typed("one", { serverRev: 7 }),
      5,
      "one",
      { serverRev: 7, syncState: "synced" },
      false,
    ],
    ["answered without a body", typed("one"), 5, undefined, { body: "their ferry", syncState: "synced" }, false],
    ["stored without a revision", typed("one", { serverRev: null }), 5, "one", { serverRev: 5 }, false],
  ] as const)("a piece %s", (_, doc, rev, body, expected, requeue) => {
    const stored: StoredDocument = { ...doc, pendingBaseRev: 2, serverGoneAt: at, lastError: { kind: "network", at } };
    const outcome = savedAnswer(stored, sentSave("one"), rev, body);
    expect(outcome).toMatchObject({
      doc: { ...expected, contentJson: doc.contentJson, lastError: null },
      requeue,
      conflict: false,
    });
    expect(outcome.doc).not.toHaveProperty("pendingBaseRev");
    expect(outcome.doc).not.toHaveProperty("serverGoneAt");
  });
});

describe("conflictAnswer", () => {
  it.each([
    ["kept by the service and untouched since", true, "one", true],
    ["kept by the service but typed on since", true, "one two", false],
    ["not kept by the service", false, "one", false],
  ] as const)("the device's side %s", (_, kept, words, preserved) => {
    const server = recordAt(6, "theirs");
    const doc = typed(words, { pendingBaseRev: 2 });
    const outcome = conflictAnswer(
      doc,
      sentSave("one"),
      { outcome: "conflict", server, conflictVersionId: 40, preserved: kept },
      at,
    );
    expect(outcome).toEqual({
      doc: {
        ...syncedPiece(),
        contentJson: text(words),
        dirty: true,
        syncState: "conflict",
        lastError: null,
        conflict: {
          server,
          mine: { contentJson: text(words), title: "Night Ferry", editedAt: doc.editedAt },
          preserved,
          conflictVersionId: 40,
          blocked: null,
          detectedAt: at,
        },
      },
      requeue: false,
      conflict: true,
    });
  });
});

describe("adoptedAnswer", () => {
  const newPiece = (words: string) =>
    syncedPiece({ id: null, serverRev: null, localId: "n1", dirty: true, syncState: "syncing", contentJson: text(words) });
  const created = (rev: number, words: string, first: boolean, createdRev = rev): AdoptedAnswer => ({
    type: "create",
    answer: { document: recordAt(rev, words, { id: 30 }), created: first, createdRev },
  });
  const archived = (rev: number, words: string): AdoptedAnswer => ({
    type: "archive",
    answer: { document: recordAt(rev, words, { archivedAt: at, updatedAt: at }) },
  });

  it.each([
    ["a create, untouched since", newPiece("low"), createOf(1), created(1, "low", true), "adopt", "low", "synced", false],
    [
      "a create, typed on since",
      newPiece("low tide"),
      createOf(1),
      created(1, "low", true),
      "adopt",
      "low tide",
      "pending",
      true,
    ],
    [
      "a repeated create holding the same text",
      newPiece("low"),
      createOf(1),
      created(3, "low", false),
      "adopt",
      "low",
      "synced",
      false,
    ],
    [
      "a repeated create holding other text",
      newPiece("low"),
      createOf(1),
      created(3, "high", false),
      "adopt",
      "low",
      "pending",
      true,
    ],
    [
      "a repeated create, newer since, typed on",
      newPiece("low tide"),
      createOf(1),
      created(5, "high", false, 3),
      "conflict",
      "low tide",
      "conflict",
      false,
    ],
    [
      "a repeated create, newer since, untouched",
      newPiece("low"),
      createOf(1),
      created(5, "high", false, 3),
      "adopt",
      "high",
      "synced",
      false,
    ],
    [
      "a newer record holding the device's text",
      newPiece("low tide"),
      createOf(1),
      created(5, "low tide", false, 3),
      "adopt",
      "low tide",
      "synced",
      false,
    ],
    [
      "a resolve that produced the record",
      typed("mine", { syncState: "conflict", conflict: conflictRecord }),
      resolveOf(1),
      { type: "resolve", answer: { document: recordAt(7, "mine"), appliedRev: 7 } } as AdoptedAnswer,
      "adopt",
      "mine",
      "synced",
      false,
    ],
    [
      "an archive on the same revision",
      syncedPiece(),
      archiveOf(1),
      archived(4, "their ferry"),
      "adopt",
      "their ferry",
      "synced",
      false,
    ],
    [
      "an archive on the same revision, typed on",
      typed("mine"),
      archiveOf(1),
      archived(4, "their ferry"),
      "adopt",
      "mine",
      "pending",
      false,
    ],
    [
      "an archive revealing newer text, typed on",
      typed("mine"),
      archiveOf(1),
      archived(6, "elsewhere"),
      "conflict",
      "mine",
      "conflict",
      false,
    ],
    [
      "an archive revealing newer text, clean",
      syncedPiece(),
      archiveOf(1),
      archived(6, "elsewhere"),
      "adopt",
      "elsewhere",
      "synced",
      false,
    ],
  ] as const)("%s", (_, doc, op, answer, kind, words, syncState, requeue) => {
    const outcome = adoptedAnswer(doc, op, answer, 4, at);
    expect(outcome).toMatchObject({ requeue, conflict: kind === "conflict", doc: { contentJson: text(words), syncState } });
    const server = answer.answer.document;
    if (kind === "conflict") expect(outcome.doc?.conflict).toMatchObject({ server, preserved: false, conflictVersionId: null });
    else
      expect(outcome.doc).toMatchObject({ id: server.id, serverRev: Math.max(doc.serverRev ?? 0, server.rev), conflict: null });
  });

  it("leaves a piece holding a newer revision than the record as it is", () => {
    const doc = syncedPiece({ serverRev: 9 });
    expect(adoptedAnswer(doc, archiveOf(1), archived(6, "elsewhere"), 9, at)).toEqual({
      doc: null,
      requeue: false,
      conflict: false,
    });
  });
});

describe("failedSend", () => {
  const refusal = new TransportError("http_4xx", "rate_limited", 429, "rate_limited");
  const outage = new TransportError("network", "network");
  const refused = { kind: "http_4xx", status: 429, code: "rate_limited", at };
  it.each([
    ["a failure worth retrying", syncedPiece({ syncState: "syncing" }), outage, "pending", null],
    ["a refusal", syncedPiece({ syncState: "syncing" }), refusal, "error", refused],
    [
      "a failure worth retrying in a conflict",
      syncedPiece({ conflict: conflictRecord, syncState: "conflict" }),
      outage,
      "conflict",
      null,
    ],
    ["a refusal in a conflict", syncedPiece({ conflict: conflictRecord, syncState: "conflict" }), refusal, "conflict", refused],
  ] as const)("%s", (_, doc, error, syncState, lastError) => {
    expect(failedSend(doc, error, at)).toEqual({ ...doc, syncState, lastError });
  });
});
