import type { DraftRecord } from "../service/contracts/drafts";
import type { ConflictRecord, PendingOp, StoredDocument } from "./deskStoreRecords";
import { documentOfText } from "./textForm";
import { unsentPiece } from "./writerDecisions";

// Small valid records of the desk store for tests.

export const fixtureTime = "2025-03-01T10:00:00Z";

/** A piece the service has never seen (see unsentPiece), with the given changes. */
export function storedDocument(localId: string, changes: Partial<StoredDocument> = {}): StoredDocument {
  const contentJson = documentOfText("the ferry came\nround the point");
  const at = fixtureTime;
  return {
    ...unsentPiece({ localId, kind: "poem", title: "Night Ferry", contentJson, editedAt: at, updatedAt: at }),
    ...changes,
  };
}

export function pendingSave(opId: string, localId: string, seq: number, changes: Partial<PendingOp> = {}): PendingOp {
  return {
    opId,
    localId,
    type: "save",
    baseRev: null,
    createdAt: fixtureTime,
    attempts: 0,
    seq,
    payload: { type: "save", contentJson: documentOfText("the ferry"), title: "Night Ferry" },
    ...changes,
  };
}

export const draftRecord: DraftRecord = {
  id: 12,
  kind: "poem",
  title: "Night Ferry",
  rev: 4,
  projectId: null,
  archivedAt: null,
  deletedAt: null,
  createdAt: fixtureTime,
  updatedAt: fixtureTime,
  ownerId: "user-7",
  contentJson: documentOfText("their ferry"),
  body: "their ferry",
  formSlug: null,
};

export const conflictRecord: ConflictRecord = {
  server: draftRecord,
  mine: { contentJson: documentOfText("my ferry"), title: "Night Ferry", editedAt: fixtureTime },
  preserved: true,
  conflictVersionId: 31,
  detectedAt: fixtureTime,
};

/** A poem the service holds at revision 4, with nothing waiting to be sent. */
export const syncedPiece = (changes: Partial<StoredDocument> = {}) =>
  storedDocument("p1", {
    id: 12,
    serverRev: 4,
    dirty: false,
    syncState: "synced",
    contentJson: documentOfText("their ferry"),
    body: "their ferry",
    ...changes,
  });
