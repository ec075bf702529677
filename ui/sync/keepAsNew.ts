import type { StoredDocument } from "./deskStoreRecords";
import { structuredCopy, type EngineCore } from "./engineCore";
import { textOrTitleDiffer } from "./mergeRecord";
import { isGone } from "./pieceState";
import { contentQueueChange, isContentOp, latestChoiceQueueChange } from "./queueDecisions";
import type { Sending } from "./sending";
import type { KeepResult } from "./syncEngineTypes";
import { unsentPiece } from "./writerDecisions";

// Keep-as-new: the words of a piece the service deleted forever go on as a
// new piece. The keep has two phases so that a stop anywhere loses nothing:
// the source first points at its target (keptAs), then the target is queued
// for creation and the source leaves the device. A piece open in the editor
// is kept only when its last view lets go of it.

export interface Keeping {
  /** Inside the serial section: runs or finishes the keep of `source`; the target's localId, or null when abandoned. */
  runKeep(source: StoredDocument): Promise<string | null>;
  keepAsNew(localId: string): Promise<KeepResult | null>;
  registerOpen(localId: string): void;
  releaseOpen(localId: string): void;
  /** Whether a view holds the piece open. */
  isOpen(localId: string): boolean;
  /** Whether a keep running now creates the piece. */
  isKeepTarget(localId: string): boolean;
}

export function createKeeping(core: EngineCore, sending: Sending): Keeping {
  const leases = new Map<string, number>();
  const keepTargets = new Set<string>();
  const isOpen = (localId: string): boolean => (leases.get(localId) ?? 0) > 0;

  /** The target's text differs from the source's: the keep is abandoned and the target lives on as a piece of its own. */
  async function abandon(from: StoredDocument, target: StoredDocument): Promise<null> {
    keepTargets.delete(target.localId);
    const unpointed = { ...from };
    delete unpointed.keptAs;
    const revive = target.id === null && target.conflict === null && !core.opsOf(target.localId).some(isContentOp);
    const added = await core.write((changes) => {
      changes.putDocument(unpointed);
      if (!revive) return false;
      const revived: StoredDocument = { ...target, dirty: true, syncState: "pending", lastError: null };
      changes.putDocument(revived);
      return changes.queue(contentQueueChange(revived, core.opsOf(target.localId), { attempts: 1 }));
    });
    if (added) core.reportDepth();
    if (revive) sending.scheduleSend(target.localId);
    return null;
  }

  async function runKeep(source: StoredDocument): Promise<string | null> {
    const targetId = source.keptAs ?? core.newId();
    const from: StoredDocument = source.keptAs == null ? { ...source, keptAs: targetId } : source;
    const found = core.readQuietly(targetId);
    if (found !== null && textOrTitleDiffer(found, from.contentJson, from.title)) return abandon(from, found);
    const target: StoredDocument = found ?? {
      ...unsentPiece({
        localId: targetId,
        kind: from.kind,
        title: from.title,
        contentJson: from.contentJson,
        archivedAt: from.archivedAt,
        editedAt: from.editedAt,
        updatedAt: core.stamp(),
      }),
      deletedAt: null,
    };
    // Phase one: the source points at its target and the target exists.
    await core.write((changes) => {
      if (from !== source) changes.putDocument(from);
      if (found === null) changes.putDocument(target);
    });
    keepTargets.add(targetId);
    // Now that the target is a keep's, the source leaves the listing: the views hear of both again.
    core.emit({ type: "document", doc: structuredCopy(from) });
    if (found !== null) core.emit({ type: "document", doc: structuredCopy(target) });
    // Phase two: the target is queued, the source's queue goes, then the source.
    await core.write((changes) => {
      if (target.id === null && changes.queue(contentQueueChange(target, core.opsOf(targetId)))) core.reportDepth();
      const targetOps = core.opsOf(targetId);
      if (target.archivedAt !== null && !targetOps.some((op) => op.type === "archive")) {
        changes.queue(latestChoiceQueueChange(targetId, targetOps, { type: "archive", archived: true }, null));
      }
      for (const op of core.opsOf(from.localId)) changes.deleteOp(op.opId);
    });
    await core.storage.deleteDocument(from.localId);
    keepTargets.delete(targetId);
    try {
      sending.cancelTimers(from.localId);
    } catch {
      core.postCommitFailed("keep_timers");
    }
    try {
      core.reportDepth();
    } catch {
      core.postCommitFailed("keep_queue_depth");
    }
    return targetId;
  }

  /** After a keep committed: the views learn of it and the new piece is sent. */
  function announceKept(from: string, to: string): void {
    core.emit({ type: "kept", from, to });
    core.emit({ type: "removed", localId: from });
    try {
      sending.scheduleSend(to);
    } catch {
      core.postCommitFailed("keep_schedule");
    }
  }

  async function keepAsNew(localId: string): Promise<KeepResult | null> {
    const result = await core.serial.run(async (): Promise<KeepResult | null> => {
      let doc = core.readQuietly(localId);
      if (doc === null) return null;
      if (!isGone(doc) && doc.keptAs == null) {
        throw new Error(`writing-core: keepAsNew is for a document the server no longer has (${localId})`);
      }
      const filing = { projectId: doc.projectId, formSlug: doc.formSlug };
      let target = await runKeep(doc);
      if (target === null) {
        doc = core.readQuietly(localId);
        if (doc !== null) target = await runKeep(doc);
      }
      if (target === null) throw new Error(`writing-core: keepAsNew could not finish (${localId})`);
      return { localId: target, filing };
    });
    if (result !== null) announceKept(localId, result.localId);
    return result;
  }

  function registerOpen(localId: string): void {
    const count = (leases.get(localId) ?? 0) + 1;
    leases.set(localId, count);
    if (count !== 1) return;
    const doc = core.readQuietly(localId);
    if (doc !== null) core.emit({ type: "document", doc });
  }

  function releaseOpen(localId: string): void {
    const count = (leases.get(localId) ?? 0) - 1;
    if (count > 0) {
      leases.set(localId, count);
      return;
    }
    leases.delete(localId);
    void core.serial
      .run(async () => {
        const doc = core.readQuietly(localId);
        if (doc === null) return null;
        if (doc.keptAs != null && !isOpen(localId)) return runKeep(doc);
        core.emit({ type: "document", doc });
        return null;
      })
      .then(
        (target) => {
          if (target !== null) announceKept(localId, target);
        },
        () => {
          const doc = core.readQuietly(localId);
          if (doc !== null) core.emit({ type: "document", doc });
        },
      );
  }

  return { runKeep, keepAsNew, registerOpen, releaseOpen, isOpen, isKeepTarget: (localId) => keepTargets.has(localId) };
}
