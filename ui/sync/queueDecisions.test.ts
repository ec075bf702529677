// @vitest-environment node
import { describe, expect, it } from "vitest";
import { conflictRecord, pendingSave, storedDocument, syncedPiece } from "./deskStoreFixtures";
import type { PendingOp, StoredDocument } from "./deskStoreRecords";
import {
  contentQueueChange,
  isSendable,
  latestChoiceQueueChange,
  nextToSend,
  retriesWhenOnline,
  type QueueChange,
} from "./queueDecisions";
import { documentOfText } from "./textForm";

const text = documentOfText;
const goneAt = "2025-03-01T09:00:00.000Z";

const save = (opId: string, attempts = 0): PendingOp => pendingSave(opId, "p1", 1, { attempts });
const create = (attempts = 0): PendingOp => ({
  ...pendingSave("p1", "p1", 1, { attempts }),
  type: "create",
  payload: { type: "create", kind: "poem", title: "Night Ferry", contentJson: text("old") },
});
const archive = (archived: boolean, attempts = 0): PendingOp => ({
  ...pendingSave("a1", "p1", 2, { attempts }),
  type: "archive",
  payload: { type: "archive", archived },
});
const resolve = (attempts = 0): PendingOp => ({
  ...pendingSave("r1", "p1", 3, { attempts }),
  type: "resolve",
  payload: { type: "resolve", choice: "keep_mine", contentJson: text("old"), title: "Night Ferry" },
});

describe("contentQueueChange", () => {
  const edited = syncedPiece({ dirty: true, syncState: "pending", contentJson: text("new") });
  const savePayload = { type: "save", contentJson: text("new"), title: "Night Ferry" } as const;
  const unsentPiece = storedDocument("p1", { contentJson: text("new") });
  const createPayload = { type: "create", kind: "poem", title: "Night Ferry", contentJson: text("new") } as const;
  const add = (changes: Partial<Extract<QueueChange, { type: "add" }>>): QueueChange => ({
    type: "add",
    opId: null,
    localId: "p1",
    payload: savePayload,
    baseRev: null,
    attempts: 0,
    ...changes,
  });

  it.each<[string, StoredDocument, PendingOp[], { attempts?: number; leaveOut?: string }, QueueChange]>([
    ["a piece with nothing queued gets a save", edited, [], {}, add({})],
    ["a piece typed on an older revision bases its save on it", { ...edited, pendingBaseRev: 2 }, [], {}, add({ baseRev: 2 })],
    [
      "a piece the service lacks gets a create under its localId",
      unsentPiece,
      [],
      {},
      add({ opId: "p1", payload: createPayload }),
    ],
    [
      "a create queued again after a stop counts as sent once",
      unsentPiece,
      [],
      { attempts: 1 },
      add({ opId: "p1", payload: createPayload, attempts: 1 }),
    ],
    [
      "an unsent save takes the new text",
      edited,
      [save("s1")],
      {},
      { type: "rewrite", op: { ...save("s1"), payload: savePayload } },
    ],
    [
      "an unsent create takes the new text",
      unsentPiece,
      [create()],
      {},
      { type: "rewrite", op: { ...create(), payload: createPayload } },
    ],
    ["a save on its way holds the new text back", edited, [save("s1", 1)], {}, { type: "none" }],
    ["a refused create holds the new text back", unsentPiece, [create(2)], {}, { type: "none" }],
    ["the answered save is left out", edited, [save("s1", 1)], { leaveOut: "s1" }, add({})],
    [
      "the unsent save behind the answered one takes the text",
      edited,
      [save("s1", 1), save("s2")],
      { leaveOut: "s1" },
      { type: "rewrite", op: { ...save("s2"), payload: savePayload } },
    ],
    ["archives and resolves do not count", edited, [archive(true), resolve()], {}, add({})],
  ])("%s", (_, doc, ops, options, change) => {
    expect(contentQueueChange(doc, ops, options)).toEqual(change);
  });
});

describe("latestChoiceQueueChange", () => {
  it.each<[string, PendingOp[], PendingOp["payload"] & { type: "archive" | "resolve" }, QueueChange]>([
    [
      "an archive with nothing queued joins",
      [],
      { type: "archive", archived: true },
      { type: "add", opId: null, localId: "p1", payload: { type: "archive", archived: true }, baseRev: 7, attempts: 0 },
    ],
    [
      "an unsent archive takes the latest choice",
      [save("s1"), archive(true)],
      { type: "archive", archived: false },
      { type: "rewrite", op: { ...archive(true), payload: { type: "archive", archived: false } } },
    ],
    [
      "an archive on its way is followed by a new one",
      [archive(true, 1)],
      { type: "archive", archived: false },
      { type: "add", opId: null, localId: "p1", payload: { type: "archive", archived: false }, baseRev: 7, attempts: 0 },
    ],
    [
      "an unsent resolve takes the latest text",
      [resolve(), archive(true)],
      { type: "resolve", choice: "keep_mine", contentJson: text("later"), title: "Night Ferry" },
      {
        type: "rewrite",
        op: { ...resolve(), payload: { type: "resolve", choice: "keep_mine", contentJson: text("later"), title: "Night Ferry" } },
      },
    ],
  ])("%s", (_, ops, payload, change) => {
    expect(latestChoiceQueueChange("p1", ops, payload, 7)).toEqual(change);
  });
});

describe("what is sent", () => {
  const inConflict = syncedPiece({ dirty: true, syncState: "conflict", conflict: conflictRecord });
  it.each<[string, StoredDocument | null, PendingOp[], PendingOp | null, boolean]>([
    ["a missing piece", null, [save("s1")], null, false],
    ["a gone piece", syncedPiece({ serverGoneAt: goneAt }), [save("s1")], null, false],
    ["a piece with nothing queued", syncedPiece(), [], null, true],
    ["a piece sends its queue in order", syncedPiece(), [archive(true), save("s1")], archive(true), true],
    ["a piece in conflict sends only its resolve", inConflict, [save("s1"), resolve()], resolve(), true],
    ["a piece in conflict without a resolve waits", inConflict, [save("s1")], null, false],
    ["a piece stopped by a refusal is sent when asked", syncedPiece({ syncState: "error" }), [save("s1")], save("s1"), false],
  ])("%s", (_, doc, ops, next, sendable) => {
    expect(nextToSend(doc, ops)).toEqual(next);
    expect(isSendable(doc, ops)).toBe(sendable);
  });
});

describe("retriesWhenOnline", () => {
  const refused = (code: "capped" | "invalid_request" | "rate_limited") =>
    syncedPiece({ syncState: "error", lastError: { kind: "http_4xx", status: 400, code, at: goneAt } });
  it.each<[string, StoredDocument | null, PendingOp[], boolean]>([
    ["a piece refused for a while", refused("rate_limited"), [save("s1")], true],
    ["a capped piece", refused("capped"), [save("s1")], false],
    ["an invalid create", refused("invalid_request"), [create()], false],
    ["an invalid save", refused("invalid_request"), [save("s1")], true],
    ["a piece not in error", syncedPiece({ syncState: "pending" }), [save("s1")], false],
    ["a gone piece in error", { ...refused("rate_limited"), serverGoneAt: goneAt }, [save("s1")], false],
    ["a missing piece", null, [save("s1")], false],
  ])("%s", (_, doc, ops, retried) => {
    expect(retriesWhenOnline(doc, ops)).toBe(retried);
  });
});
