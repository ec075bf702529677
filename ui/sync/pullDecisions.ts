import type { DraftRecord, DraftSummary } from "../service/contracts/drafts";
import type { PendingOp, StoredDocument } from "./deskStoreRecords";
import { mergeRecord, timeOf } from "./mergeRecord";
import { isGone } from "./pieceState";

// What a pull does to the pieces this device holds, and how pieces the
// service deleted forever are found and settled, as pure functions of the
// stored pieces, their queued operations and what the service said.

/** Most pieces probed in one pull. */
export const PROBE_LIMIT = 20;
/** A gone piece is probed again only when its mark is at least this old. */
export const GONE_REPROBE_MS = 86_400_000;

/** Whether the piece holds nothing the service lacks, so the service's copy may replace it. */
export function takesServiceCopy(doc: StoredDocument, queued: boolean): boolean {
  return !doc.dirty && doc.conflict === null && !queued;
}

/**
 * What a pull does with a known piece the list names: "load" its full
 * record when it is newer (or the list said nothing), take only the list's
 * "filing" when that moved, or "none". A piece holding unsent work waits.
 */
export function listedPieceStep(doc: StoredDocument, summary: DraftSummary | null, queued: boolean): "load" | "filing" | "none" {
  if (!takesServiceCopy(doc, queued)) return "none";
  if (summary === null || doc.serverRev === null || summary.rev > doc.serverRev) return "load";
  const filingMoved =
    summary.archivedAt !== doc.archivedAt ||
    summary.projectId !== doc.projectId ||
    (summary.deletedAt ?? null) !== (doc.deletedAt ?? null);
  return summary.rev >= doc.serverRev && filingMoved ? "filing" : "none";
}

/** The list's filing taken into a clean piece; null when the piece changed meanwhile or holds a newer filing. */
export function summaryFiling(doc: StoredDocument, summary: DraftSummary): StoredDocument | null {
  if (doc.dirty || doc.conflict !== null) return null;
  if (timeOf(doc.filingUpdatedAt) > timeOf(summary.updatedAt)) return null;
  return {
    ...doc,
    archivedAt: summary.archivedAt,
    projectId: summary.projectId,
    deletedAt: summary.deletedAt ?? null,
    filingUpdatedAt: summary.updatedAt,
    updatedAt: summary.updatedAt,
  };
}

/** Whether a piece may leave the device when the service purged it: nothing unsent but an archive. */
export function isPrunable(doc: StoredDocument, ops: readonly PendingOp[]): boolean {
  if (doc.dirty || doc.conflict !== null) return false;
  if (doc.syncState !== "synced" && doc.syncState !== "pending" && doc.syncState !== "error") return false;
  return ops.every((op) => op.type === "archive");
}

/** A gone piece the service has after all; what it queued is sent again unless it is in conflict. */
export function liftedGone(doc: StoredDocument, queued: boolean): { doc: StoredDocument; resend: boolean } {
  const next: StoredDocument = { ...doc };
  delete next.serverGoneAt;
  const resend = queued && doc.conflict === null;
  if (resend) {
    next.syncState = "pending";
    next.lastError = null;
  }
  return { doc: next, resend };
}

/** A probe found a clean piece: it takes the record (unless it holds a newer one) and is not gone. */
export function probedPresent(doc: StoredDocument, record: DraftRecord): StoredDocument {
  const next = mergeRecord({ doc, record, localId: doc.localId, keepText: false, takeRecordTime: true }) ?? { ...doc };
  delete next.serverGoneAt;
  return next;
}

/**
 * A gone piece with nothing worth sending left: its queue is dropped and it
 * rests as synced. Null when it is not to be settled or is settled already.
 */
export function settledGone(doc: StoredDocument | null, ops: readonly PendingOp[]): StoredDocument | null {
  if (doc === null || !isGone(doc) || !isPrunable(doc, ops)) return null;
  if (ops.length === 0 && doc.syncState === "synced" && doc.lastError === null) return null;
  return { ...doc, syncState: "synced", lastError: null };
}

export interface ProbePlan {
  /** Pieces to load, in order, at most PROBE_LIMIT. */
  probes: Array<{ localId: string; id: number }>;
  /** Gone pieces to settle after the probes (a probe that finds a piece takes it out). */
  settle: Set<string>;
}

/**
 * Which pieces the list left out are probed, and which gone pieces are
 * settled. A piece not yet gone goes before one gone long enough to be
 * probed again; pieces probed without an answer go last, oldest first
 * (`ticketOf` answers 0 for a piece never left unanswered).
 */
export function probePlan(
  docs: readonly StoredDocument[],
  listed: ReadonlySet<number>,
  purged: ReadonlySet<number>,
  nowMs: number,
  ticketOf: (localId: string) => number,
): ProbePlan {
  const settle = new Set<string>();
  const candidates: Array<{ localId: string; id: number; rank: number; order: number }> = [];
  for (const doc of docs) {
    if (doc.id === null || listed.has(doc.id)) continue;
    if (purged.has(doc.id)) {
      if (isGone(doc)) settle.add(doc.localId);
      continue;
    }
    if (!isGone(doc)) {
      candidates.push({ localId: doc.localId, id: doc.id, rank: 0, order: doc.id });
      continue;
    }
    settle.add(doc.localId);
    const goneAt = timeOf(doc.serverGoneAt);
    if (Number.isNaN(goneAt) || nowMs - goneAt >= GONE_REPROBE_MS) {
      candidates.push({ localId: doc.localId, id: doc.id, rank: 1, order: Number.isNaN(goneAt) ? 0 : goneAt });
    }
  }
  candidates.sort((a, b) => ticketOf(a.localId) - ticketOf(b.localId) || a.rank - b.rank || a.order - b.order || a.id - b.id);
  return { probes: candidates.slice(0, PROBE_LIMIT).map(({ localId, id }) => ({ localId, id })), settle };
}
