import { TransportError } from "../service/errors";
import { StorageCorruptError } from "./deskStoreErrors";
import type { DeskStore } from "./deskStore";
import type { PendingOp, StoredDocument } from "./deskStoreRecords";
import { createEngineEvents, type EngineEvents } from "./engineEvents";
import { timeOf } from "./mergeRecord";
import type { QueueChange } from "./queueDecisions";
import { createSerialSection, type SerialSection } from "./serialSection";
import type { EngineOptions, EngineScheduler, SyncTransport } from "./syncEngineTypes";

// The small core every part of the sync engine works over: the store and the
// transport it was given, the clock and ids, the serial section, events and
// telemetry, the online and disposed flags, and writes that carry all the
// changes of one step to the disk in one store write.

export const DEFAULT_RETRY_DELAYS_MS: readonly number[] = [1000, 3000, 10000, 30000, 60000];
export const DEFAULT_AUTOSAVE_DEBOUNCE_MS = 800;
/** The failure of creating an id without a UUID source. */
export const NO_UUID_MESSAGE = "crypto.randomUUID unavailable — pass EngineOptions.newId";

function platformNewId(): string {
  const source = (globalThis as { crypto?: { randomUUID?: () => string } }).crypto;
  if (typeof source?.randomUUID !== "function") throw new Error(NO_UUID_MESSAGE);
  return source.randomUUID();
}

const platformScheduler: EngineScheduler = {
  setTimeout: (run, delayMs) => globalThis.setTimeout(run, delayMs),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

/**
 * The changes of one step of the engine, all carried by one store write.
 * Reads of the store during the step see them at once; each stored
 * document's "document" event goes out once the write has finished.
 */
export interface StoreWrite {
  putDocument(doc: StoredDocument): void;
  putOp(op: PendingOp): void;
  deleteOp(opId: string): void;
  /** Applies a queue decision; answers whether an operation was added. */
  queue(change: QueueChange): boolean;
}

export interface EngineCore extends Pick<EngineEvents, "emit" | "record" | "postCommitFailed" | "subscribe"> {
  readonly storage: DeskStore;
  readonly transport: SyncTransport;
  readonly scheduler: EngineScheduler;
  readonly serial: SerialSection;
  readonly retryDelaysMs: readonly number[];
  readonly autosaveDebounceMs: number;
  now(): Date;
  /** Now as an ISO date-time. */
  stamp(): string;
  newId(): string;
  readonly disposed: boolean;
  readonly online: boolean;
  /** Sets the online flag and announces a change; answers whether it changed. */
  changeOnline(online: boolean): boolean;
  /** Stops every announcement; the parts stop their own work on seeing `disposed`. */
  dispose(): void;

  /** The stored piece, or null; throws StorageCorruptError for a quarantined one. */
  read(localId: string): StoredDocument | null;
  /** The stored piece, or null for a missing or quarantined one. */
  readQuietly(localId: string): StoredDocument | null;
  /** The piece's queued operations, in queue order. */
  opsOf(localId: string): PendingOp[];
  /** Runs `step` and writes its changes in one store write; see StoreWrite. */
  write<T>(step: (changes: StoreWrite) => T): Promise<T>;
  /** Announces the queue's depth and the age of its oldest operation when the depth changed. */
  reportDepth(): void;
  /** The next reportDepth announces the depth whether or not it changed. */
  forgetDepth(): void;
  /** The depth last announced, 0 before the first. */
  lastDepth(): number;
}

export function createEngineCore(options: EngineOptions): EngineCore {
  const { storage, transport } = options;
  const now = options.now ?? (() => new Date());
  const newId = options.newId ?? platformNewId;
  const stamp = (): string => now().toISOString();
  const events = createEngineEvents(options.telemetry, stamp);
  let online = true;
  let disposed = false;
  let depth = -1;

  function opsOf(localId: string): PendingOp[] {
    return storage.listPendingOps().filter((op) => op.localId === localId);
  }

  function nextSeq(putMeta: (key: string, value: string) => void): number {
    const stored = Number.parseInt(storage.getMeta("seq") ?? "", 10);
    const next = (Number.isNaN(stored) ? 0 : stored) + 1;
    putMeta("seq", String(next));
    return next;
  }

  async function write<T>(step: (changes: StoreWrite) => T): Promise<T> {
    const stored: StoredDocument[] = [];
    const result = await storage.batch((changes) =>
      step({
        putDocument(doc) {
          changes.putDocument(doc);
          stored.push(structuredCopy(doc));
        },
        putOp: (op) => changes.putPendingOp(op),
        deleteOp: (opId) => changes.deletePendingOp(opId),
        queue(change) {
          if (change.type === "none") return false;
          if (change.type === "rewrite") {
            changes.putPendingOp(change.op);
            return false;
          }
          const seq = nextSeq(changes.putMeta);
          changes.putPendingOp({
            opId: change.opId ?? newId(),
            localId: change.localId,
            type: change.payload.type,
            baseRev: change.baseRev,
            createdAt: stamp(),
            attempts: change.attempts,
            seq,
            payload: change.payload,
          });
          return true;
        },
      }),
    );
    for (const doc of stored) events.emit({ type: "document", doc });
    return result;
  }

  return {
    storage,
    transport,
    scheduler: options.scheduler ?? platformScheduler,
    serial: createSerialSection(),
    retryDelaysMs:
      options.retryDelaysMs !== undefined && options.retryDelaysMs.length > 0 ? options.retryDelaysMs : DEFAULT_RETRY_DELAYS_MS,
    autosaveDebounceMs: options.autosaveDebounceMs ?? DEFAULT_AUTOSAVE_DEBOUNCE_MS,
    now,
    stamp,
    newId,
    get disposed() {
      return disposed;
    },
    get online() {
      return online;
    },
    changeOnline(next) {
      if (next === online) return false;
      online = next;
      events.emit({ type: "online", online: next });
      return true;
    },
    dispose() {
      disposed = true;
      events.close();
    },
    subscribe: events.subscribe,
    emit: events.emit,
    record: events.record,
    postCommitFailed: events.postCommitFailed,
    read: (localId) => storage.getDocument(localId),
    readQuietly(localId) {
      try {
        return storage.getDocument(localId);
      } catch (reason) {
        if (reason instanceof StorageCorruptError) return null;
        throw reason;
      }
    },
    opsOf,
    write,
    reportDepth() {
      const ops = storage.listPendingOps();
      if (ops.length === depth) return;
      depth = ops.length;
      let oldest = Number.POSITIVE_INFINITY;
      for (const op of ops) {
        const at = timeOf(op.createdAt);
        if (!Number.isNaN(at) && at < oldest) oldest = at;
      }
      const oldestPendingMs = oldest === Number.POSITIVE_INFINITY ? 0 : Math.max(0, Math.floor(now().getTime() - oldest));
      events.emit({ type: "queue", depth: ops.length });
      events.record({ event: "sync_queue_depth", depth: ops.length, oldestPendingMs });
    },
    forgetDepth() {
      depth = -1;
    },
    lastDepth: () => Math.max(0, depth),
  };
}

/** A deep copy through JSON, so that no caller shares an object with the engine. */
export function structuredCopy<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T;
}

export function asTransportError(reason: unknown): TransportError {
  if (reason instanceof TransportError) return reason;
  return new TransportError("unknown", "unexpected transport failure");
}

export function isNotFound(error: TransportError): boolean {
  return error.status === 404 && error.code === "not_found";
}

export function unknownDocument(localId: string): Error {
  return new Error(`writing-core: unknown document ${localId}`);
}
