import type { StoredDocument } from "./deskStoreRecords";
import type { DocumentJson } from "./documentJson";
import { mergeRecord, textOrTitleDiffer, timeOf } from "./mergeRecord";
import type { PieceKind } from "./pieceKind";
import { isGone } from "./pieceState";
import type { DocumentChange, FilingEntry } from "./syncEngineTypes";
import { textOfDocument } from "./textForm";
import { normaliseTitle } from "./titles";

// What the writer's own operations do to a stored piece, as pure functions
// from the piece (and the time) to its next state.

export const emptyDocument: DocumentJson = { type: "doc", content: [{ type: "paragraph" }] } as DocumentJson;

/** A piece the service has never seen: loose, without a form, waiting to be created. */
export function unsentPiece(fields: {
  localId: string;
  kind: PieceKind;
  title: string;
  contentJson: DocumentJson;
  archivedAt?: string | null;
  editedAt: string;
  updatedAt: string;
}): StoredDocument {
  return {
    id: null,
    localId: fields.localId,
    kind: fields.kind,
    title: fields.title,
    contentJson: fields.contentJson,
    body: textOfDocument(fields.contentJson),
    serverRev: null,
    dirty: true,
    syncState: "pending",
    conflict: null,
    projectId: null,
    formSlug: null,
    archivedAt: fields.archivedAt ?? null,
    editedAt: fields.editedAt,
    updatedAt: fields.updatedAt,
    lastError: null,
  };
}

/**
 * The piece after the writer's edit at `at`. A conflict stays one (and keeps
 * its refusal). When the writer typed on a revision older than the one the
 * screen adopted since, and nothing of theirs is unsent, the save is based on
 * the revision they typed on, so that the service sees the overlap.
 * `contentQueued` says a create or save of the piece is queued already.
 */
export function editedDocument(
  doc: StoredDocument,
  change: DocumentChange,
  typedOnRev: number | null | undefined,
  contentQueued: boolean,
  at: string,
): StoredDocument {
  const next: StoredDocument = { ...doc };
  if (typedOnRev != null && doc.adoptedRev != null && !doc.dirty && doc.conflict === null && doc.id !== null && !contentQueued) {
    const typedOn = Number.isInteger(typedOnRev) && typedOnRev >= 0 ? typedOnRev : 0;
    if (typedOn < doc.adoptedRev) next.pendingBaseRev = typedOn;
  }
  if (change.contentJson !== undefined) next.contentJson = change.contentJson;
  if (change.title !== undefined) next.title = normaliseTitle(change.title);
  next.dirty = true;
  next.editedAt = at;
  next.updatedAt = at;
  next.syncState = doc.conflict !== null ? "conflict" : "pending";
  next.lastError = doc.conflict !== null ? doc.lastError : null;
  return next;
}

/** The piece archived (keeping the first archive time) or taken out of the archive. */
export function archivedDocument(doc: StoredDocument, archived: boolean, at: string): StoredDocument {
  return { ...doc, archivedAt: archived ? (doc.archivedAt ?? at) : null, updatedAt: at };
}

/**
 * The writer takes the service's side of a conflict. That is safe only when
 * the service kept the device's side as a version and the writer has not
 * typed since; otherwise the conflict stays, blocked, and nothing is lost.
 */
export function serverSideTaken(doc: StoredDocument): { taken: boolean; doc: StoredDocument } {
  const conflict = doc.conflict;
  if (conflict === null) return { taken: false, doc };
  const untouched = !isGone(doc) && conflict.preserved && !textOrTitleDiffer(doc, conflict.mine.contentJson, conflict.mine.title);
  if (!untouched) return { taken: false, doc: { ...doc, conflict: { ...conflict, blocked: "unpreserved_local" } } };
  const settled: StoredDocument = { ...doc, conflict: null };
  const merged =
    mergeRecord({ doc: settled, record: conflict.server, localId: doc.localId, keepText: false, takeRecordTime: true }) ??
    ({ ...settled, dirty: false, syncState: "synced", lastError: null } satisfies StoredDocument);
  return { taken: true, doc: merged };
}

/**
 * The piece moved to the trash or out of it; null when the service's filing
 * is newer than the change (`updatedAt` is the filing time the change carries).
 */
export function trashedDocument(
  doc: StoredDocument,
  deletedAt: string | null,
  updatedAt: string | null | undefined,
): StoredDocument | null {
  const given = timeOf(updatedAt);
  const filingAt = timeOf(doc.filingUpdatedAt);
  if (updatedAt != null && filingAt > given) return null;
  const next: StoredDocument = { ...doc, deletedAt };
  if (!Number.isNaN(given) && !(given < filingAt)) next.filingUpdatedAt = updatedAt as string;
  return next;
}

/**
 * A filing change from the service for the piece holding the entry's id.
 * Not adopted for an unknown piece, an unreadable time or one older than the
 * piece's filing; when adopted, `doc` is null if nothing changed.
 */
export function filedDocument(
  doc: StoredDocument | null,
  entry: FilingEntry,
): { adopted: false } | { adopted: true; doc: StoredDocument | null } {
  const at = timeOf(entry.updatedAt);
  if (doc === null || Number.isNaN(at) || at < timeOf(doc.filingUpdatedAt)) return { adopted: false };
  const next: StoredDocument = { ...doc, filingUpdatedAt: entry.updatedAt };
  if (entry.projectId !== undefined) next.projectId = entry.projectId;
  if (entry.archivedAt !== undefined) next.archivedAt = entry.archivedAt;
  if (entry.deletedAt !== undefined) next.deletedAt = entry.deletedAt;
  return { adopted: true, doc: JSON.stringify(next) === JSON.stringify(doc) ? null : next };
}
