import type { DraftSummary } from "../service/contracts/drafts";
import type { StoredDocument } from "./deskStoreRecords";
import { asTransportError, structuredCopy, type EngineCore } from "./engineCore";
import type { GoneCounts, GonePieces } from "./gonePieces";
import { mergeRecord } from "./mergeRecord";
import { isGone } from "./pieceState";
import { listedPieceStep, summaryFiling } from "./pullDecisions";

// Pulling: the service's list and records come in. Pieces holding nothing the
// service lacks take the newer record; the others wait for their own sends.
// Records taken from the service are written once at the end of a pull.

export interface Pulling {
  /** Pulls the list and reconciles every piece; fails with the list's TransportError. */
  pullAll(): Promise<void>;
  /** Reconciles one piece from its full record; null when the service does not have it. */
  pull(id: number): Promise<StoredDocument | null>;
}

/** How many service records a pull stored in memory, to be written at its end. */
interface PulledRecords {
  staged: number;
}

export function createPulling(core: EngineCore, gone: GonePieces): Pulling {
  const { storage, transport } = core;

  /**
   * Stores a record taken from the service in memory; the pull writes the
   * file once at its end instead of once per piece. Only for pieces that hold
   * nothing the service lacks: a record lost in a crash is pulled again.
   */
  function storePulled(doc: StoredDocument, pulled: PulledRecords): void {
    storage.stageDocument(doc);
    pulled.staged++;
    core.emit({ type: "document", doc: structuredCopy(doc) });
  }

  async function writePulled(pulled: PulledRecords): Promise<void> {
    if (pulled.staged > 0) await storage.writeStaged();
  }

  /**
   * Brings one service piece in. `known` maps service ids to localIds as the
   * pull began; `skipUnknown` holds back pieces this device does not know
   * while a create it sent is unanswered (the piece may be that create's).
   */
  async function reconcile(
    id: number,
    summary: DraftSummary | null,
    known: ReadonlyMap<number, string> | null,
    skipUnknown: boolean,
    pulled: PulledRecords,
  ): Promise<void> {
    const lookup = (): StoredDocument | null => {
      const localId = known?.get(id);
      if (localId !== undefined) {
        const doc = core.readQuietly(localId);
        if (doc !== null && doc.id === id) return doc;
      }
      return storage.findByServerId(id);
    };
    let doc = lookup();
    if (doc !== null && isGone(doc) && summary !== null) {
      const listedAgain = doc;
      doc = await core.serial.run(async () => {
        const fresh = core.readQuietly(listedAgain.localId);
        return fresh !== null && isGone(fresh) ? gone.liftGone(fresh) : fresh;
      });
    }
    if (doc === null) {
      if (skipUnknown) return;
      const { document: server } = await transport.load(id);
      await core.serial.run(() => {
        if (storage.findByServerId(id) !== null) return;
        const merged = mergeRecord({ doc: null, record: server, localId: core.newId(), keepText: false, takeRecordTime: true });
        if (merged !== null) storePulled(merged, pulled);
      });
      return;
    }
    const localId = doc.localId;
    const step = listedPieceStep(doc, summary, core.opsOf(localId).length > 0);
    if (step === "load") {
      const { document: server } = await transport.load(id);
      await core.serial.run(() => {
        const fresh = core.readQuietly(localId);
        if (fresh === null || fresh.dirty || fresh.conflict !== null) return;
        const merged = mergeRecord({ doc: fresh, record: server, localId, keepText: false, takeRecordTime: true });
        if (merged !== null) storePulled(merged, pulled);
      });
    } else if (step === "filing" && summary !== null) {
      await core.serial.run(async () => {
        const fresh = core.readQuietly(localId);
        const next = fresh === null ? null : summaryFiling(fresh, summary);
        if (next !== null) await core.write((changes) => changes.putDocument(next));
      });
    }
  }

  function pullFailed(reason: unknown) {
    const error = asTransportError(reason);
    core.record({ event: "sync_pull_failed", errorKind: error.kind });
    if (error.kind === "unauthorized") core.changeOnline(false);
    return error;
  }

  async function pullAll(): Promise<void> {
    if (core.disposed || !core.online) return;
    const started = core.now().getTime();
    try {
      const { known, unacknowledged } = await core.serial.run(() => {
        const map = new Map<number, string>();
        for (const doc of storage.listDocuments()) if (doc.id !== null) map.set(doc.id, doc.localId);
        const pending = storage.listPendingOps().some((op) => {
          if (op.type !== "create" || op.attempts === 0) return false;
          const doc = core.readQuietly(op.localId);
          return doc !== null && !isGone(doc);
        });
        return { known: map, unacknowledged: pending };
      });
      const list = await transport.list();
      const listed = new Set<number>();
      const pulled: PulledRecords = { staged: 0 };
      try {
        for (const summary of list.documents) {
          listed.add(summary.id);
          await reconcile(summary.id, summary, known, unacknowledged, pulled);
        }
      } catch (reason) {
        // What was pulled before the failure is kept.
        await writePulled(pulled).catch(() => undefined);
        throw reason;
      }
      await writePulled(pulled);
      const counts: GoneCounts = { markedGone: 0, hidden: 0, pruned: 0 };
      const purged = new Set<number>();
      for (const entry of list.purged) {
        if (core.disposed) break;
        if (!Number.isInteger(entry.id) || entry.id <= 0 || listed.has(entry.id)) continue;
        purged.add(entry.id);
        await core.serial.run(() => gone.handlePurged(entry.id, counts));
      }
      const settle = await gone.probeLeftOut(listed, purged, counts);
      for (const localId of settle) await core.serial.run(() => gone.settleGone(localId));
      const latencyMs = Math.max(0, core.now().getTime() - started);
      core.record({ event: "sync_pull_ok", documents: list.documents.length, latencyMs });
      gone.recordGone(counts);
    } catch (reason) {
      throw pullFailed(reason);
    }
  }

  async function pull(id: number): Promise<StoredDocument | null> {
    if (core.disposed || !core.online) return storage.findByServerId(id);
    const started = core.now().getTime();
    try {
      const pulled: PulledRecords = { staged: 0 };
      await reconcile(id, null, null, false, pulled);
      await writePulled(pulled);
    } catch (reason) {
      const error = pullFailed(reason);
      if (error.status === 404) return null;
      throw error;
    }
    core.record({ event: "sync_pull_ok", documents: 1, latencyMs: Math.max(0, core.now().getTime() - started) });
    return storage.findByServerId(id);
  }

  return { pullAll, pull };
}
