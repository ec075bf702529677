import type { PendingOp, StoredDocument } from "./deskStoreRecords";
import { isContentOp } from "./queueDecisions";
import { unsentPiece } from "./writerDecisions";

// Start-up repair of the store after a stop at any point, as pure functions
// of one queued operation or one piece and what the store holds for it.

/**
 * What recovery does with one queued operation: "drop" it (storing `doc`
 * when not null), or "replay" it, storing `doc` and sending the operation
 * again.
 */
export type RecoveryStep = { type: "drop"; doc: StoredDocument | null } | { type: "replay"; doc: StoredDocument };

export function recoveryStep(op: PendingOp, doc: StoredDocument | null): RecoveryStep {
  if (doc === null) {
    // Only a create carries enough to rebuild its piece.
    if (op.type !== "create" || op.payload.type !== "create") return { type: "drop", doc: null };
    const { kind, title, contentJson } = op.payload;
    return {
      type: "replay",
      doc: unsentPiece({ localId: op.localId, kind, title, contentJson, editedAt: op.createdAt, updatedAt: op.createdAt }),
    };
  }
  // The create's answer was stored before the stop.
  if (op.type === "create" && doc.id !== null) return { type: "drop", doc: null };
  if (
    op.type === "save" &&
    op.attempts > 0 &&
    op.baseRev !== null &&
    doc.id !== null &&
    doc.conflict === null &&
    doc.pendingBaseRev == null &&
    doc.serverRev !== null &&
    doc.serverRev > op.baseRev
  ) {
    // Its answer was stored before the stop: it was already adopted.
    return { type: "drop", doc: doc.syncState === "syncing" ? { ...doc, syncState: doc.dirty ? "pending" : "synced" } : null };
  }
  return {
    type: "replay",
    doc: { ...doc, dirty: op.type === "archive" ? doc.dirty : true, syncState: doc.conflict !== null ? "conflict" : "pending" },
  };
}

/**
 * A piece holding unsent text with no create or save queued (its operation
 * was lost): it is pending again and needs a content operation. Null when
 * it needs nothing.
 */
export function remintedDocument(doc: StoredDocument, ops: readonly PendingOp[]): StoredDocument | null {
  if (!doc.dirty || doc.conflict !== null || ops.some(isContentOp)) return null;
  return { ...doc, syncState: "pending", lastError: null };
}
