import type { EngineCore } from "./engineCore";
import type { Keeping } from "./keepAsNew";
import { contentQueueChange } from "./queueDecisions";
import { recoveryStep, remintedDocument } from "./recoveryDecisions";

// Start-up recovery: keeps stopped half way are finished, queued operations
// are made consistent with their pieces, and pieces whose operation was lost
// get one again. Nothing is sent.

export function createRecovery(core: EngineCore, keeping: Pick<Keeping, "runKeep">) {
  const { storage } = core;

  async function recover(): Promise<{ replayed: number; reminted: number }> {
    const finishedKeeps: Array<{ from: string; to: string }> = [];
    const counts = await core.serial.run(async () => {
      for (const doc of storage.listDocuments()) {
        if (doc.keptAs == null) continue;
        const target = await keeping.runKeep(doc);
        if (target !== null) finishedKeeps.push({ from: doc.localId, to: target });
      }
      let replayed = 0;
      let reminted = 0;
      for (const op of storage.listPendingOps()) {
        const step = recoveryStep(op, core.readQuietly(op.localId));
        await core.write((changes) => {
          if (step.type === "drop") changes.deleteOp(op.opId);
          if (step.doc !== null) changes.putDocument(step.doc);
        });
        if (step.type === "replay") replayed++;
      }
      const ops = storage.listPendingOps();
      for (const doc of storage.listDocuments()) {
        const next = remintedDocument(
          doc,
          ops.filter((op) => op.localId === doc.localId),
        );
        if (next === null) continue;
        // A create queued again here may have reached the service before the stop: it counts as sent once.
        const added = await core.write((changes) => {
          changes.putDocument(next);
          return changes.queue(contentQueueChange(next, core.opsOf(next.localId), { attempts: next.id === null ? 1 : 0 }));
        });
        if (added) core.reportDepth();
        reminted++;
      }
      core.reportDepth();
      return { replayed, reminted };
    });
    for (const { from, to } of finishedKeeps) {
      core.emit({ type: "kept", from, to });
      core.emit({ type: "removed", localId: from });
    }
    core.record({ event: "sync_recovered", replayed: counts.replayed });
    return counts;
  }

  return { recover };
}
