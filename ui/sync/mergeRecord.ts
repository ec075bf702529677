import type { DraftRecord } from "../service/contracts/drafts";
import type { StoredDocument } from "./deskStoreRecords";
import type { DocumentJson } from "./documentJson";
import { documentsEqual } from "./equality";
import { documentOfText } from "./textForm";
import { normaliseTitle } from "./titles";

// How a service record is merged into the device copy of a piece: used when
// an answer is adopted and when a pull brings a newer version.

/** Milliseconds of a date-time, or NaN when it cannot be read. */
export function timeOf(value: string | null | undefined): number {
  return typeof value === "string" ? Date.parse(value) : Number.NaN;
}

/** The record's text: its document, or the document of its plain text. */
export function recordDocument(record: DraftRecord): DocumentJson {
  return (record.contentJson ?? documentOfText(record.body)) as DocumentJson;
}

/** Whether the stored text or normalised title differ from the given ones. */
export function textOrTitleDiffer(doc: StoredDocument, contentJson: unknown, title: string): boolean {
  return !documentsEqual(doc.contentJson, contentJson) || normaliseTitle(doc.title) !== normaliseTitle(title);
}

export interface MergeRequest {
  doc: StoredDocument | null;
  record: DraftRecord;
  /** The localId when there is no document. */
  localId: string;
  keepText: boolean;
  /** Take the record's `updatedAt` as the edit time. */
  takeRecordTime: boolean;
}

/**
 * The merged document, or null when the document stays as it is (an older
 * record is never adopted over a newer copy unless the device's text is kept).
 */
export function mergeRecord({ doc, record, localId, keepText, takeRecordTime }: MergeRequest): StoredDocument | null {
  if (doc !== null && !keepText && doc.serverRev !== null && doc.serverRev > record.rev) return null;
  const serverRev = doc?.serverRev != null ? Math.max(doc.serverRev, record.rev) : record.rev;

  const keepFiling = doc !== null && timeOf(doc.filingUpdatedAt) > timeOf(record.updatedAt);
  const filing = keepFiling
    ? {
        projectId: doc.projectId,
        archivedAt: doc.archivedAt,
        deletedAt: doc.deletedAt ?? null,
        filingUpdatedAt: doc.filingUpdatedAt ?? null,
      }
    : {
        projectId: record.projectId,
        archivedAt: record.archivedAt,
        deletedAt: record.deletedAt ?? null,
        filingUpdatedAt: record.updatedAt,
      };

  const contentJson = keepText && doc !== null ? doc.contentJson : recordDocument(record);
  const title = keepText && doc !== null ? doc.title : normaliseTitle(record.title);
  const adoptedRev =
    !keepText && (doc === null || textOrTitleDiffer(doc, contentJson, title)) ? record.rev : (doc?.adoptedRev ?? null);

  const merged: StoredDocument = {
    id: record.id,
    localId: doc?.localId ?? localId,
    kind: record.kind,
    title,
    contentJson,
    body: record.body,
    serverRev,
    dirty: keepText,
    syncState: keepText ? "pending" : "synced",
    conflict: null,
    ...filing,
    formSlug: record.formSlug,
    adoptedRev,
    editedAt: takeRecordTime || doc === null ? record.updatedAt : doc.editedAt,
    updatedAt: record.updatedAt,
    lastError: null,
  };
  if (doc?.keptAs != null) merged.keptAs = doc.keptAs;
  if (keepText && doc?.pendingBaseRev != null) merged.pendingBaseRev = doc.pendingBaseRev;
  return merged;
}
