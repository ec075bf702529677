import type { StoredDocument } from "./deskStoreRecords";
import type { DocumentJson } from "./documentJson";
import { structuredCopy, unknownDocument, type EngineCore } from "./engineCore";
import type { PieceKind } from "./pieceKind";
import { contentQueueChange, isContentOp, latestChoiceQueueChange } from "./queueDecisions";
import type { Sending } from "./sending";
import type { DocumentChange, EditOptions, FilingEntry, ResolveChoice } from "./syncEngineTypes";
import { normaliseTitle } from "./titles";
import {
  archivedDocument,
  editedDocument,
  emptyDocument,
  filedDocument,
  serverSideTaken,
  trashedDocument,
  unsentPiece,
} from "./writerDecisions";

// The writer's operations: each stores the piece and queues what the service
// has to hear in one store write, then plans the send. Every piece handed
// back is a copy.

export interface WriterOperations {
  createDocument(kind: PieceKind, title: string, contentJson?: DocumentJson): Promise<StoredDocument>;
  edit(localId: string, change: DocumentChange, options?: EditOptions): Promise<StoredDocument>;
  archive(localId: string, archived: boolean): Promise<StoredDocument>;
  resolveConflict(localId: string, choice: ResolveChoice): Promise<StoredDocument>;
  adoptFiling(entries: readonly FilingEntry[]): Promise<{ adopted: number; skipped: number }>;
  /** Moves the piece to the trash (a time) or out of it (null). */
  setTrash(localId: string, deletedAt: string | null, updatedAt: string | null | undefined): Promise<void>;
}

export function createWriterOperations(core: EngineCore, sending: Sending): WriterOperations {
  /** Reads the piece inside the serial section; an unknown one fails the operation. */
  function known(localId: string): StoredDocument {
    const doc = core.read(localId);
    if (doc === null) throw unknownDocument(localId);
    return doc;
  }

  async function createDocument(kind: PieceKind, title: string, contentJson?: DocumentJson): Promise<StoredDocument> {
    const at = core.stamp();
    const doc = unsentPiece({
      localId: core.newId(),
      kind,
      title: normaliseTitle(title),
      contentJson: contentJson ?? emptyDocument,
      editedAt: at,
      updatedAt: at,
    });
    await core.serial.run(async () => {
      const added = await core.write((changes) => {
        changes.putDocument(doc);
        return changes.queue(contentQueueChange(doc, core.opsOf(doc.localId)));
      });
      if (added) core.reportDepth();
    });
    sending.scheduleSend(doc.localId);
    return structuredCopy(doc);
  }

  async function edit(localId: string, change: DocumentChange, options: EditOptions = {}): Promise<StoredDocument> {
    const stored = await core.serial.run(async () => {
      const doc = known(localId);
      const ops = core.opsOf(localId);
      const next = editedDocument(doc, change, options.typedOnRev, ops.some(isContentOp), core.stamp());
      // A piece in conflict sends only its resolve; the edit waits in the document.
      const added = await core.write((changes) => {
        changes.putDocument(next);
        return doc.conflict === null && changes.queue(contentQueueChange(next, ops));
      });
      if (added) core.reportDepth();
      return next;
    });
    if (stored.conflict === null) sending.scheduleSend(localId);
    return structuredCopy(stored);
  }

  async function archive(localId: string, archived: boolean): Promise<StoredDocument> {
    const stored = await core.serial.run(async () => {
      const next = archivedDocument(known(localId), archived, core.stamp());
      await core.write((changes) => {
        changes.putDocument(next);
        changes.queue(latestChoiceQueueChange(localId, core.opsOf(localId), { type: "archive", archived }, null));
      });
      core.reportDepth();
      return next;
    });
    sending.scheduleSend(localId);
    return structuredCopy(stored);
  }

  async function keepMine(localId: string): Promise<StoredDocument> {
    const result = await core.serial.run(async () => {
      const doc = known(localId);
      if (doc.conflict === null) return { doc, queued: false };
      const payload = { type: "resolve", choice: "keep_mine", contentJson: doc.contentJson, title: doc.title } as const;
      await core.write((changes) => changes.queue(latestChoiceQueueChange(localId, core.opsOf(localId), payload, doc.serverRev)));
      core.reportDepth();
      return { doc, queued: true };
    });
    if (result.queued) {
      sending.cancelTimers(localId);
      void sending.drain(localId);
    }
    return structuredCopy(result.doc);
  }

  function keepServer(localId: string): Promise<StoredDocument> {
    return core.serial.run(async () => {
      const doc = known(localId);
      if (doc.conflict === null) return structuredCopy(doc);
      const choice = serverSideTaken(doc);
      await core.write((changes) => {
        if (choice.taken) {
          // Taking the other version: a resolve still waiting to be sent would push this device's text back.
          for (const op of core.opsOf(localId)) if (op.type === "resolve" && op.attempts === 0) changes.deleteOp(op.opId);
          core.reportDepth();
        }
        changes.putDocument(choice.doc);
      });
      if (choice.taken) core.record({ event: "sync_conflict_resolved", choice: "keep_server" });
      return structuredCopy(choice.doc);
    });
  }

  function adoptFiling(entries: readonly FilingEntry[]): Promise<{ adopted: number; skipped: number }> {
    return core.serial.run(() =>
      core.write((changes) => {
        let adopted = 0;
        for (const entry of entries) {
          const filed = filedDocument(core.storage.findByServerId(entry.id), entry);
          if (!filed.adopted) continue;
          if (filed.doc !== null) changes.putDocument(filed.doc);
          adopted++;
        }
        return { adopted, skipped: entries.length - adopted };
      }),
    );
  }

  async function setTrash(localId: string, deletedAt: string | null, updatedAt: string | null | undefined): Promise<void> {
    await core.serial.run(async () => {
      const next = trashedDocument(known(localId), deletedAt, updatedAt);
      if (next !== null) await core.write((changes) => changes.putDocument(next));
    });
  }

  return {
    createDocument,
    edit,
    archive,
    resolveConflict: (localId, choice) => (choice === "keep_mine" ? keepMine(localId) : keepServer(localId)),
    adoptFiling,
    setTrash,
  };
}
