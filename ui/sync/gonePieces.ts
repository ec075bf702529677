import type { DraftRecord } from "../service/contracts/drafts";
import type { TransportError } from "../service/errors";
import type { PendingOp, StoredDocument } from "./deskStoreRecords";
import { asTransportError, isNotFound, type EngineCore } from "./engineCore";
import type { Keeping } from "./keepAsNew";
import type { Listing } from "./listing";
import { isGone } from "./pieceState";
import { isPrunable, liftedGone, probedPresent, probePlan, settledGone, takesServiceCopy } from "./pullDecisions";
import type { Sending } from "./sending";
import type { ForgetOptions } from "./syncEngineTypes";

// Pieces the service deleted forever. A purged piece with nothing unsent
// leaves the device; any other is marked gone and keeps its words. A piece
// missing from the list, or refused as not found, is marked gone only when
// loading it also says so; a gone piece the service has again is lifted.

/** What one pull did to gone pieces, recorded once at its end. */
export interface GoneCounts {
  markedGone: number;
  hidden: number;
  pruned: number;
}

export interface GonePieces {
  /**
   * Inside the serial section: (re)starts the piece's gone mark and counts a
   * newly gone one (recorded at once when `counts` is null).
   */
  markGone(doc: StoredDocument, counts: GoneCounts | null): Promise<void>;
  /** Inside the serial section: the piece is not gone; what it queued is sent again. */
  liftGone(doc: StoredDocument): Promise<StoredDocument>;
  recordGone(counts: GoneCounts): void;
  /** Inside the serial section: the service purged the piece with this id. */
  handlePurged(id: number, counts: GoneCounts): Promise<void>;
  /** Probes pieces the list left out; answers the gone pieces to settle. */
  probeLeftOut(listed: ReadonlySet<number>, purged: ReadonlySet<number>, counts: GoneCounts): Promise<Set<string>>;
  /** Inside the serial section: a gone piece with nothing worth sending rests as synced. */
  settleGone(localId: string): Promise<void>;
  forgetDocument(localId: string, options?: ForgetOptions): Promise<boolean>;
  /** A refused send may tell of a piece the service deleted. */
  refused(op: PendingOp, error: TransportError): Promise<void>;
}

export function createGonePieces(
  core: EngineCore,
  sending: Pick<Sending, "scheduleSend" | "cancelTimers" | "hasDrain">,
  keeping: Pick<Keeping, "isOpen" | "isKeepTarget">,
  listing: Pick<Listing, "isListed">,
): GonePieces {
  const { storage } = core;
  // Pieces probed without an answer, by the order they were left; they go last in the next probes.
  const probeTickets = new Map<string, number>();
  let lastTicket = 0;

  function recordGone(counts: GoneCounts): void {
    if (counts.markedGone === 0 && counts.hidden === 0 && counts.pruned === 0) return;
    core.record({ event: "sync_gone", markedGone: counts.markedGone, hidden: counts.hidden, pruned: counts.pruned });
  }

  async function markGone(doc: StoredDocument, counts: GoneCounts | null): Promise<void> {
    const next: StoredDocument = { ...doc, serverGoneAt: core.stamp() };
    await core.write((changes) => changes.putDocument(next));
    if (isGone(doc)) return;
    const listed = listing.isListed(next);
    if (counts === null) recordGone({ markedGone: listed ? 1 : 0, hidden: listed ? 0 : 1, pruned: 0 });
    else if (listed) counts.markedGone++;
    else counts.hidden++;
  }

  async function liftGone(doc: StoredDocument): Promise<StoredDocument> {
    const lifted = liftedGone(doc, core.opsOf(doc.localId).length > 0);
    await core.write((changes) => changes.putDocument(lifted.doc));
    if (lifted.resend) sending.scheduleSend(doc.localId);
    return lifted.doc;
  }

  /** Inside the serial section: the piece, its operations and any keep pointing at it leave the device. */
  async function deleteFromDevice(localId: string): Promise<void> {
    await core.write((changes) => {
      for (const op of core.opsOf(localId)) changes.deleteOp(op.opId);
    });
    await storage.deleteDocument(localId);
    await core.write((changes) => {
      for (const other of storage.listDocuments()) {
        if (other.keptAs !== localId) continue;
        const unpointed = { ...other };
        delete unpointed.keptAs;
        changes.putDocument(unpointed);
      }
    });
    sending.cancelTimers(localId);
    probeTickets.delete(localId);
  }

  async function forgetDocument(localId: string, options: ForgetOptions = {}): Promise<boolean> {
    const forgotten = await core.serial.run(async () => {
      const doc = core.readQuietly(localId);
      if (doc === null) return false;
      const queued = core.opsOf(localId).length > 0;
      if (options.onlyIfSent && (doc.dirty || doc.conflict !== null || doc.syncState !== "synced" || queued)) return false;
      if (options.onlyIfGone && (!isGone(doc) || doc.syncState === "syncing" || sending.hasDrain(localId))) return false;
      await deleteFromDevice(localId);
      return true;
    });
    if (forgotten) {
      core.emit({ type: "removed", localId });
      core.forgetDepth();
      core.reportDepth();
    }
    return forgotten;
  }

  async function handlePurged(id: number, counts: GoneCounts): Promise<void> {
    const doc = storage.findByServerId(id);
    if (doc === null) return;
    const localId = doc.localId;
    const inKeep = doc.keptAs != null || keeping.isKeepTarget(localId);
    const idle = (): boolean => !keeping.isOpen(localId) && !sending.hasDrain(localId);
    if (!inKeep && doc.syncState !== "syncing" && isPrunable(doc, core.opsOf(localId)) && idle()) {
      await deleteFromDevice(localId);
      if (idle()) {
        counts.pruned++;
        core.emit({ type: "removed", localId });
        try {
          core.reportDepth();
        } catch {
          core.postCommitFailed("prune_queue_depth");
        }
        return;
      }
      // Opened or sent while it was deleted: it comes back, gone.
      const back: StoredDocument = { ...doc, syncState: "synced", lastError: null, serverGoneAt: core.stamp() };
      await core.write((changes) => changes.putDocument(back));
      return;
    }
    if (!isGone(doc)) await markGone(doc, counts);
  }

  async function probeLeftOut(
    listed: ReadonlySet<number>,
    purged: ReadonlySet<number>,
    counts: GoneCounts,
  ): Promise<Set<string>> {
    const ticketOf = (localId: string): number => probeTickets.get(localId) ?? 0;
    const plan = probePlan(storage.listDocuments(), listed, purged, core.now().getTime(), ticketOf);
    for (const { localId, id } of plan.probes) {
      if (core.disposed || !core.online) break;
      const outcome = await probe(localId, id, counts);
      if (outcome === "unknown") break;
      if (outcome === "gone") plan.settle.add(localId);
      else plan.settle.delete(localId);
    }
    return plan.settle;
  }

  /** Loads one piece the list left out: "gone", "present" or "unknown" (stop probing). */
  async function probe(localId: string, id: number, counts: GoneCounts | null): Promise<"gone" | "present" | "unknown"> {
    probeTickets.set(localId, ++lastTicket);
    let server: DraftRecord;
    try {
      server = (await core.transport.load(id)).document;
    } catch (reason) {
      const error = asTransportError(reason);
      if (!isNotFound(error)) {
        if (error.kind === "unauthorized") core.changeOnline(false);
        return "unknown";
      }
      probeTickets.delete(localId);
      await core.serial.run(async () => {
        const doc = core.readQuietly(localId);
        if (doc !== null && doc.id === id) await markGone(doc, counts);
      });
      return "gone";
    }
    probeTickets.delete(localId);
    await core.serial.run(async () => {
      const doc = core.readQuietly(localId);
      if (doc === null) return;
      if (takesServiceCopy(doc, core.opsOf(localId).length > 0)) {
        const present = probedPresent(doc, server);
        await core.write((changes) => changes.putDocument(present));
      } else if (isGone(doc)) await liftGone(doc);
    });
    return "present";
  }

  /** A save refused with 404: the piece is marked gone only when a load also says so. */
  async function probeRefused(localId: string): Promise<void> {
    const doc = core.readQuietly(localId);
    if (doc === null || doc.id === null || core.disposed || !core.online) return;
    await probe(localId, doc.id, null);
  }

  async function settleGone(localId: string): Promise<void> {
    const ops = core.opsOf(localId);
    const settled = settledGone(core.readQuietly(localId), ops);
    if (settled === null || sending.hasDrain(localId)) return;
    await core.write((changes) => {
      for (const op of ops) changes.deleteOp(op.opId);
      changes.putDocument(settled);
    });
    sending.cancelTimers(localId);
    core.reportDepth();
  }

  async function refused(op: PendingOp, error: TransportError): Promise<void> {
    if (op.type === "save" && isNotFound(error)) void probeRefused(op.localId).catch(() => undefined);
    if (op.type === "create" && error.status === 410 && error.code === "gone_forever") {
      await core.serial
        .run(async () => {
          const doc = core.read(op.localId);
          if (doc !== null && doc.id === null) await markGone(doc, null);
        })
        .catch(() => undefined);
    }
  }

  return { markGone, liftGone, recordGone, handlePurged, probeLeftOut, settleGone, forgetDocument, refused };
}
