import type { DraftRecord } from "../service/contracts/drafts";
import type { TransportError } from "../service/errors";
import type { PendingOp, StoredDocument } from "./deskStoreRecords";
import { mergeRecord, recordDocument, textOrTitleDiffer } from "./mergeRecord";
import type { SyncTransport } from "./syncEngineTypes";

// What sending an operation and the service's answer do to a piece, as pure
// functions from the stored document (read again when the answer arrives,
// since the writer may have typed meanwhile) and the answer to the next state.

/** The service's answer to one sent operation, by the operation's type. */
export type Answer =
  | { type: "save"; answer: Awaited<ReturnType<SyncTransport["save"]>> }
  | { type: "create"; answer: Awaited<ReturnType<SyncTransport["create"]>> }
  | { type: "resolve"; answer: Awaited<ReturnType<SyncTransport["resolve"]>> }
  | { type: "archive"; answer: Awaited<ReturnType<SyncTransport["archive"]>> };

type ConflictAnswer = Extract<Answer["answer"], { outcome: "conflict" }>;

/**
 * What an answer does to a piece. The answered operation always leaves the
 * queue; `doc` is the document to store (null: it stays as it is);
 * `requeue` says the stored text is still ahead of the service, so a content
 * operation is queued for it; `conflict` says the piece went into conflict.
 */
export interface AnswerOutcome {
  doc: StoredDocument | null;
  requeue: boolean;
  conflict: boolean;
}

/**
 * The operation as it goes out, with one more attempt and, for a save or a
 * resolve, the base revision fixed at the first send; and the document marked
 * syncing (null when it is in conflict or syncing already).
 */
export function sendingMark(op: PendingOp, doc: StoredDocument): { op: PendingOp; doc: StoredDocument | null } {
  const fixesBase = op.type === "save" || op.type === "resolve";
  const baseRev = fixesBase ? (op.baseRev ?? doc.serverRev ?? 0) : op.baseRev;
  const sent: PendingOp = { ...op, baseRev, attempts: op.attempts + 1 };
  const marked = doc.syncState === "conflict" || doc.syncState === "syncing" ? null : { ...doc, syncState: "syncing" as const };
  return { op: sent, doc: marked };
}

/** Whether the document's text or title moved on from what the operation carried (an archive carries none). */
function movedOnFrom(doc: StoredDocument, op: PendingOp): boolean {
  const payload = op.payload;
  return payload.type === "archive" || textOrTitleDiffer(doc, payload.contentJson, payload.title);
}

/** A save answered saved or noop at `rev`: the piece is synced unless the writer typed meanwhile. */
export function savedAnswer(doc: StoredDocument, op: PendingOp, rev: number, body: string | undefined): AnswerOutcome {
  const changed = movedOnFrom(doc, op);
  const next: StoredDocument = {
    ...doc,
    serverRev: doc.serverRev === null ? rev : Math.max(doc.serverRev, rev),
    body: body ?? doc.body,
    dirty: changed,
    syncState: changed ? "pending" : "synced",
    lastError: null,
  };
  delete next.pendingBaseRev;
  delete next.serverGoneAt;
  return { doc: next, requeue: changed, conflict: false };
}

/** The piece in conflict with the service's record; the device's side is its current text. */
export function conflictForm(
  doc: StoredDocument,
  server: DraftRecord,
  preserved: boolean,
  conflictVersionId: number | null,
  detectedAt: string,
): StoredDocument {
  const next: StoredDocument = {
    ...doc,
    id: server.id,
    dirty: true,
    syncState: "conflict",
    lastError: null,
    conflict: {
      server,
      mine: { contentJson: doc.contentJson, title: doc.title, editedAt: doc.editedAt },
      preserved,
      conflictVersionId,
      blocked: null,
      detectedAt,
    },
  };
  delete next.pendingBaseRev;
  delete next.serverGoneAt;
  return next;
}

/**
 * A save answered conflict. The service's copy of the device's text counts
 * as preserved only when the writer has not typed since it was sent.
 */
export function conflictAnswer(doc: StoredDocument, op: PendingOp, answer: ConflictAnswer, at: string): AnswerOutcome {
  const preserved = answer.preserved && !movedOnFrom(doc, op);
  return { doc: conflictForm(doc, answer.server, preserved, answer.conflictVersionId, at), requeue: false, conflict: true };
}

/**
 * A create, resolve or archive answered with the service's record. When the
 * record is the revision this operation produced, the device keeps its text
 * if it moved on meanwhile. A newer record is adopted when the device holds
 * nothing the service lacks, and otherwise becomes an unpreserved conflict.
 * `sentServerRev` is the revision the document had when the operation went out.
 */
export function adoptedAnswer(
  doc: StoredDocument,
  op: PendingOp,
  answer: Exclude<Answer, { type: "save" }>,
  sentServerRev: number | null,
  at: string,
): AnswerOutcome {
  const server = answer.answer.document;
  const producedRev =
    answer.type === "create" ? answer.answer.createdRev : answer.type === "resolve" ? answer.answer.appliedRev : sentServerRev;
  let ahead: boolean;
  if (answer.type === "archive") ahead = doc.dirty;
  else if (answer.type === "create" && !answer.answer.created && server.rev === producedRev) {
    // A repeated create: the service answers with what the first one stored.
    ahead = textOrTitleDiffer(doc, recordDocument(server), server.title);
  } else ahead = movedOnFrom(doc, op);

  let keepText = false;
  if (server.rev === producedRev) keepText = ahead;
  else if (ahead && textOrTitleDiffer(doc, recordDocument(server), server.title)) {
    return { doc: conflictForm(doc, server, false, null, at), requeue: false, conflict: true };
  }
  const merged = mergeRecord({ doc, record: server, localId: doc.localId, keepText, takeRecordTime: false });
  return { doc: merged, requeue: merged !== null && keepText && answer.type !== "archive", conflict: false };
}

/**
 * A send that failed: a failure worth retrying leaves the piece pending, a
 * refusal stops it in error with the refusal kept; a conflict stays one.
 */
export function failedSend(doc: StoredDocument, error: TransportError, at: string): StoredDocument {
  const inConflict = doc.conflict !== null;
  if (error.retryable) return { ...doc, syncState: inConflict ? "conflict" : "pending" };
  return {
    ...doc,
    syncState: inConflict ? "conflict" : "error",
    lastError: { kind: error.kind, status: error.status, code: error.code, at },
  };
}
