import type { TelemetryEvent } from "../platform/telemetry/events";
import type { DraftRecord, DraftSummary } from "../service/contracts/drafts";
import { TransportError, type ServiceErrorCode, type TransportErrorKind } from "../service/errors";
import type { HttpTransport } from "../service/httpTransport";
import { openDeskStore, type DeskStore } from "./deskStore";
import { createMemoryDeskStoreHost, settle, type MemoryDeskStoreHost } from "./memoryDeskStoreHost";
import { createSyncEngine } from "./syncEngine";
import type { EngineEvent, EngineOptions, EngineScheduler, SyncEngine, SyncTransport } from "./syncEngineTypes";
import { documentOfText } from "./textForm";

// A manual clock with its timers, a scripted transport and an engine built
// over an in-memory desk store, for the engine's tests. Tests only.

export const startTime = "2025-03-01T10:00:00.000Z";

export interface ManualClock extends EngineScheduler {
  now(): Date;
  /** Moves time forward, firing due timers in order and letting their work settle. */
  advance(ms: number): Promise<void>;
  /** Delays of the timers waiting now, in firing order. */
  pending(): number[];
}

export function createManualClock(start = startTime): ManualClock {
  let at = Date.parse(start);
  let nextHandle = 1;
  const timers = new Map<number, { due: number; run: () => void }>();
  const ordered = () => [...timers.entries()].sort((a, b) => a[1].due - b[1].due || a[0] - b[0]);
  return {
    now: () => new Date(at),
    setTimeout(run, delayMs) {
      const handle = nextHandle++;
      timers.set(handle, { due: at + delayMs, run });
      return handle;
    },
    clearTimeout(handle) {
      timers.delete(handle as number);
    },
    async advance(ms) {
      const until = at + ms;
      for (;;) {
        const next = ordered()[0];
        if (next === undefined || next[1].due > until) break;
        timers.delete(next[0]);
        at = next[1].due;
        next[1].run();
        await settleAll();
      }
      at = until;
      await settleAll();
    },
    pending: () => ordered().map(([, timer]) => timer.due - at),
  };
}

/** Lets chained promise work (store writes, answers) run to its end. */
export async function settleAll(): Promise<void> {
  for (let i = 0; i < 5; i++) await settle();
}

/** The sync calls, plus the version reads the desk passes through. */
export type TestTransport = SyncTransport & Pick<HttpTransport, "versions" | "version">;

type Method = keyof TestTransport;

export interface TransportCall {
  method: Method;
  id: number | null;
  body: unknown;
}

/** An answer for the next call of a method: a value, or a failure to throw. */
export type Scripted = { answer: unknown } | { fail: TransportError } | { hold: Promise<unknown> };

export interface ScriptedTransport extends TestTransport {
  calls: TransportCall[];
  /** Queues answers for the next calls of a method, in order. */
  script(method: Method, ...answers: Scripted[]): void;
}

export function transportFailure(kind: TransportErrorKind, status: number | null = null, code: ServiceErrorCode | null = null) {
  return { fail: new TransportError(kind, code ?? kind, status, code) };
}

export function createScriptedTransport(): ScriptedTransport {
  const queues = new Map<Method, Scripted[]>();
  const calls: TransportCall[] = [];
  const take = async (method: Method, id: number | null, body: unknown): Promise<never> => {
    calls.push({ method, id, body: body === undefined ? undefined : JSON.parse(JSON.stringify(body)) });
    const next = queues.get(method)?.shift();
    if (next === undefined) throw new Error(`no scripted answer for ${method}`);
    if ("fail" in next) throw next.fail;
    if ("hold" in next) return (await next.hold) as never;
    return next.answer as never;
  };
  return {
    calls,
    script(method, ...answers) {
      queues.set(method, [...(queues.get(method) ?? []), ...answers]);
    },
    list: () => take("list", null, undefined),
    create: (body) => take("create", null, body),
    load: (id) => take("load", id, undefined),
    save: (id, body) => take("save", id, body),
    resolve: (id, body) => take("resolve", id, body),
    archive: (id, archived) => take("archive", id, { archived }),
    versions: (id) => take("versions", id, undefined),
    version: (id, versionId) => take("version", id, { versionId }),
  };
}

export function serverRecord(changes: Partial<DraftRecord> & { text?: string } = {}): DraftRecord {
  const { text, ...rest } = changes;
  const body = text ?? "their ferry";
  return {
    id: 12,
    kind: "poem",
    title: "Night Ferry",
    rev: 4,
    projectId: null,
    archivedAt: null,
    deletedAt: null,
    createdAt: startTime,
    updatedAt: startTime,
    ownerId: "7",
    contentJson: documentOfText(body),
    body,
    formSlug: null,
    ...rest,
  };
}

export function summaryOf(record: DraftRecord): DraftSummary {
  const { id, kind, title, rev, projectId, archivedAt, deletedAt, createdAt, updatedAt } = record;
  return { id, kind, title, rev, projectId, archivedAt, deletedAt, createdAt, updatedAt };
}

export interface EngineRig {
  engine: SyncEngine;
  store: DeskStore;
  host: MemoryDeskStoreHost;
  clock: ManualClock;
  transport: ScriptedTransport;
  events: EngineEvent[];
  telemetry: TelemetryEvent[];
  /** A new engine over the same file, as after a restart of the program. */
  restart(): Promise<EngineRig>;
}

const owner = { origin: "http://127.0.0.1:3022", userId: "7" };

export async function createEngineRig(
  extra: Partial<EngineOptions> = {},
  host: MemoryDeskStoreHost = createMemoryDeskStoreHost(),
  clock: ManualClock = createManualClock(),
): Promise<EngineRig> {
  const store = await openDeskStore(owner, host);
  const transport = createScriptedTransport();
  const telemetry: TelemetryEvent[] = [];
  const events: EngineEvent[] = [];
  let ids = 0;
  const engine = createSyncEngine({
    storage: store,
    transport,
    now: clock.now,
    scheduler: clock,
    newId: () => `id-${String(++ids).padStart(4, "0")}-${host.writes.length}`,
    telemetry: { record: (event) => telemetry.push(event) },
    ...extra,
  });
  engine.subscribe((event) => events.push(event));
  return {
    engine,
    store,
    host,
    clock,
    transport,
    events,
    telemetry,
    restart: async () => {
      engine.dispose();
      // Only what reached the "disk" survives: a new run reads the file again.
      const files = Object.fromEntries(host.files);
      return createEngineRig(extra, createMemoryDeskStoreHost(files), clock);
    },
  };
}

export function eventsNamed<T extends TelemetryEvent["event"]>(
  events: readonly TelemetryEvent[],
  name: T,
): Extract<TelemetryEvent, { event: T }>[] {
  return events.filter((event): event is Extract<TelemetryEvent, { event: T }> => event.event === name);
}
