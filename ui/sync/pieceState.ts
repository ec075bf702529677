import type { StoredDocument } from "./deskStoreRecords";

// Two readings of a stored piece that the engine and the views share.

/** The service deleted the piece forever; the device still holds it. */
export function isGone(doc: StoredDocument): boolean {
  return doc.serverGoneAt != null;
}

/** The piece holds work the service does not have yet. */
export function holdsUnsentWork(doc: StoredDocument): boolean {
  return doc.dirty || doc.conflict !== null || doc.syncState !== "synced";
}
