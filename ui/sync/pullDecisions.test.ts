// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { DraftSummary } from "../service/contracts/drafts";
import { conflictRecord, draftRecord, pendingSave, syncedPiece } from "./deskStoreFixtures";
import type { PendingOp, StoredDocument } from "./deskStoreRecords";
import {
  GONE_REPROBE_MS,
  PROBE_LIMIT,
  isPrunable,
  liftedGone,
  listedPieceStep,
  probePlan,
  probedPresent,
  settledGone,
  summaryFiling,
} from "./pullDecisions";
import { summaryOf } from "./syncEngineTesting";

const goneAt = "2025-03-01T09:00:00.000Z";
const later = "2025-03-01T12:00:00.000Z";
const listed = (changes: Partial<DraftSummary> = {}): DraftSummary => ({ ...summaryOf(draftRecord), ...changes });
const save: PendingOp = pendingSave("s1", "p1", 1);
const archive: PendingOp = { ...pendingSave("a1", "p1", 2), type: "archive", payload: { type: "archive", archived: true } };
const refusal = { kind: "http_4xx", status: 429, code: "rate_limited", at: goneAt } as const;

describe("listedPieceStep", () => {
  it.each<[string, StoredDocument, DraftSummary | null, boolean, "load" | "filing" | "none"]>([
    ["a newer revision is loaded", syncedPiece(), listed({ rev: 5 }), false, "load"],
    ["a piece pulled on its own is loaded", syncedPiece(), null, false, "load"],
    ["a piece without a revision is loaded", syncedPiece({ serverRev: null }), listed(), false, "load"],
    ["the same revision and filing is left", syncedPiece(), listed(), false, "none"],
    ["the same revision archived elsewhere takes the filing", syncedPiece(), listed({ archivedAt: later }), false, "filing"],
    ["the same revision moved to a project takes the filing", syncedPiece(), listed({ projectId: 3 }), false, "filing"],
    ["the same revision trashed elsewhere takes the filing", syncedPiece(), listed({ deletedAt: later }), false, "filing"],
    [
      "an older revision is left whatever its filing",
      syncedPiece({ serverRev: 6 }),
      listed({ archivedAt: later }),
      false,
      "none",
    ],
    ["a dirty piece waits", syncedPiece({ dirty: true }), listed({ rev: 5 }), false, "none"],
    ["a piece in conflict waits", syncedPiece({ conflict: conflictRecord }), listed({ rev: 5 }), false, "none"],
    ["a piece with operations queued waits", syncedPiece(), listed({ rev: 5 }), true, "none"],
  ])("%s", (_, doc, summary, queued, step) => {
    expect(listedPieceStep(doc, summary, queued)).toBe(step);
  });
});

describe("summaryFiling", () => {
  const filing = { archivedAt: later, projectId: 3, deletedAt: null, updatedAt: later };
  it.each<[string, StoredDocument, StoredDocument | null]>([
    ["a clean piece takes the list's filing", syncedPiece(), syncedPiece({ ...filing, filingUpdatedAt: later })],
    ["a piece typed on meanwhile keeps its own", syncedPiece({ dirty: true }), null],
    ["a piece in conflict keeps its own", syncedPiece({ conflict: conflictRecord }), null],
    ["a piece filed later on this device keeps its own", syncedPiece({ filingUpdatedAt: "2025-03-01T13:00:00.000Z" }), null],
  ])("%s", (_, doc, next) => {
    expect(summaryFiling(doc, listed(filing))).toEqual(next);
  });
});

describe("isPrunable", () => {
  it.each<[string, StoredDocument, PendingOp[], boolean]>([
    ["a synced piece", syncedPiece(), [], true],
    ["a piece with only an archive queued", syncedPiece({ syncState: "pending" }), [archive], true],
    ["a piece stopped by a refusal", syncedPiece({ syncState: "error" }), [], true],
    ["a piece with a save queued", syncedPiece(), [save], false],
    ["a dirty piece", syncedPiece({ dirty: true }), [], false],
    ["a piece in conflict", syncedPiece({ conflict: conflictRecord }), [], false],
    ["a piece on its way", syncedPiece({ syncState: "syncing" }), [], false],
  ])("%s", (_, doc, ops, prunable) => {
    expect(isPrunable(doc, ops)).toBe(prunable);
  });
});

describe("liftedGone", () => {
  it.each<[string, StoredDocument, boolean, Partial<StoredDocument>, boolean]>([
    ["a piece with nothing queued", syncedPiece(), false, {}, false],
    [
      "a piece whose queue was refused",
      syncedPiece({ syncState: "error", lastError: refusal }),
      true,
      { syncState: "pending", lastError: null },
      true,
    ],
    [
      "a piece in conflict",
      syncedPiece({ syncState: "conflict", conflict: conflictRecord, lastError: refusal }),
      true,
      {},
      false,
    ],
  ])("%s", (_, doc, queued, changes, resend) => {
    const lifted = liftedGone({ ...doc, serverGoneAt: goneAt }, queued);
    expect(lifted).toEqual({ doc: { ...doc, ...changes }, resend });
    expect(lifted.doc).not.toHaveProperty("serverGoneAt");
  });
});

describe("probedPresent", () => {
  it.each<[string, StoredDocument, StoredDocument]>([
    [
      "a piece behind the record takes it",
      syncedPiece({ serverRev: 3, serverGoneAt: goneAt }),
      syncedPiece({ filingUpdatedAt: draftRecord.updatedAt, deletedAt: null, adoptedRev: null }),
    ],
    ["a piece ahead of the record stays", syncedPiece({ serverRev: 9, serverGoneAt: goneAt }), syncedPiece({ serverRev: 9 })],
  ])("%s and is no longer gone", (_, doc, next) => {
    expect(probedPresent(doc, draftRecord)).toEqual(next);
  });
});

describe("settledGone", () => {
  const gone = (changes: Partial<StoredDocument> = {}) => syncedPiece({ serverGoneAt: goneAt, ...changes });
  it.each<[string, StoredDocument | null, PendingOp[], StoredDocument | null]>([
    ["a gone piece with an archive queued rests as synced", gone({ syncState: "pending" }), [archive], gone()],
    ["a gone piece stopped by a refusal rests as synced", gone({ syncState: "error", lastError: refusal }), [], gone()],
    ["a gone piece at rest is left", gone(), [], null],
    ["a gone piece holding words is left", gone({ dirty: true }), [], null],
    ["a gone piece with a save queued is left", gone({ syncState: "pending" }), [save], null],
    ["a piece the service has is left", syncedPiece({ syncState: "error" }), [], null],
    ["a missing piece is left", null, [], null],
  ])("%s", (_, doc, ops, next) => {
    expect(settledGone(doc, ops)).toEqual(next);
  });
});

describe("probePlan", () => {
  const nowMs = Date.parse(later);
  const longAgo = new Date(nowMs - GONE_REPROBE_MS).toISOString();
  const piece = (localId: string, id: number | null, changes: Partial<StoredDocument> = {}) =>
    syncedPiece({ localId, id, ...changes });

  it("probes missing pieces before long-gone ones, and settles every gone piece left out", () => {
    const docs = [
      piece("listed", 10),
      piece("unsent", null),
      piece("purged-gone", 11, { serverGoneAt: goneAt }),
      piece("purged", 12),
      piece("gone-lately", 13, { serverGoneAt: goneAt }),
      piece("gone-long", 14, { serverGoneAt: longAgo }),
      piece("gone-unreadable", 15, { serverGoneAt: "at some point" }),
      piece("missing-b", 17),
      piece("missing-a", 16),
    ];
    const plan = probePlan(docs, new Set([10]), new Set([11, 12]), nowMs, () => 0);
    expect(plan.probes.map((probe) => probe.localId)).toEqual(["missing-a", "missing-b", "gone-unreadable", "gone-long"]);
    expect([...plan.settle].sort()).toEqual(["gone-lately", "gone-long", "gone-unreadable", "purged-gone"]);
  });

  it("puts pieces left unanswered last, the longest waiting first, and probes at most PROBE_LIMIT", () => {
    const docs = Array.from({ length: 25 }, (_, i) => piece(`p${i}`, 100 + i));
    const tickets = new Map([
      ["p0", 2],
      ["p1", 1],
    ]);
    const plan = probePlan(docs, new Set(), new Set(), nowMs, (localId) => tickets.get(localId) ?? 0);
    expect(plan.probes).toHaveLength(PROBE_LIMIT);
    expect(plan.probes.slice(0, 2).map((probe) => probe.id)).toEqual([102, 103]);
    expect(plan.probes.map((probe) => probe.localId)).not.toContain("p0");
    const all = probePlan(docs.slice(0, 5), new Set(), new Set(), nowMs, (localId) => tickets.get(localId) ?? 0);
    expect(all.probes.map((probe) => probe.localId)).toEqual(["p2", "p3", "p4", "p1", "p0"]);
  });
});
