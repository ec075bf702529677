import type { PendingOp, PendingOpPayload, StoredDocument } from "./deskStoreRecords";
import { isGone } from "./pieceState";

// The rules of a piece's queue of operations, as pure functions of the stored
// document and the operations queued for it ("ops" below are always one
// piece's, in queue order).

/** What a decision does to a piece's queue. */
export type QueueChange =
  | { type: "none" }
  /** The unsent operation carries the new payload in its place. */
  | { type: "rewrite"; op: PendingOp }
  /** A new operation at the end of the queue; a null opId asks for a fresh one. */
  | {
      type: "add";
      opId: string | null;
      localId: string;
      payload: PendingOpPayload;
      baseRev: number | null;
      attempts: number;
    };

export function isContentOp(op: PendingOp): boolean {
  return op.type === "create" || op.type === "save";
}

/**
 * The coalescing rule: at most one unsent content operation per piece. An
 * unsent one takes the document's text; while one is on its way or refused,
 * nothing is added (its answer queues what is left); otherwise a create joins
 * for a piece the service lacks (under the piece's localId, so that a repeated
 * create is recognised) and a save for one it has. `leaveOut` is the operation
 * being answered; `attempts` counts a create that may have been sent before.
 */
export function contentQueueChange(
  doc: StoredDocument,
  ops: readonly PendingOp[],
  options: { attempts?: number; leaveOut?: string } = {},
): QueueChange {
  const content = ops.filter((op) => isContentOp(op) && op.opId !== options.leaveOut);
  const payload: PendingOpPayload =
    doc.id === null
      ? { type: "create", kind: doc.kind, title: doc.title, contentJson: doc.contentJson }
      : { type: "save", contentJson: doc.contentJson, title: doc.title };
  const unsent = content.find((op) => op.attempts === 0);
  if (unsent !== undefined) return { type: "rewrite", op: { ...unsent, type: payload.type, payload } };
  if (content.length > 0) return { type: "none" };
  return {
    type: "add",
    opId: doc.id === null ? doc.localId : null,
    localId: doc.localId,
    payload,
    baseRev: doc.pendingBaseRev ?? null,
    attempts: options.attempts ?? 0,
  };
}

/**
 * An archive or a resolve: the latest choice wins, so an unsent operation of
 * the same type takes the payload; otherwise a new one joins the queue, even
 * behind one already on its way.
 */
export function latestChoiceQueueChange(
  localId: string,
  ops: readonly PendingOp[],
  payload: Extract<PendingOpPayload, { type: "archive" | "resolve" }>,
  baseRev: number | null,
): QueueChange {
  const unsent = ops.find((op) => op.type === payload.type && op.attempts === 0);
  if (unsent !== undefined) return { type: "rewrite", op: { ...unsent, payload } };
  return { type: "add", opId: null, localId, payload, baseRev, attempts: 0 };
}

/** The operation to send next: a piece in conflict sends only its resolve. */
export function nextToSend(doc: StoredDocument | null, ops: readonly PendingOp[]): PendingOp | null {
  if (doc === null || isGone(doc)) return null;
  const next = doc.conflict !== null ? ops.find((op) => op.type === "resolve") : ops[0];
  return next ?? null;
}

/** Whether a flush sends the piece: not gone, not stopped by a refusal, not in a conflict left unresolved. */
export function isSendable(doc: StoredDocument | null, ops: readonly PendingOp[]): boolean {
  if (doc === null || isGone(doc) || doc.syncState === "error") return false;
  return doc.conflict === null || ops.some((op) => op.type === "resolve");
}

/**
 * Whether a piece stopped by a refusal is tried again when the engine goes
 * online. A cap stays until the writer edits; so does an invalid create,
 * which would be refused the same way.
 */
export function retriesWhenOnline(doc: StoredDocument | null, ops: readonly PendingOp[]): boolean {
  if (doc === null || doc.syncState !== "error" || isGone(doc)) return false;
  const code = doc.lastError?.code ?? null;
  if (code === "capped") return false;
  return !(code === "invalid_request" && ops.some((op) => op.type === "create"));
}
