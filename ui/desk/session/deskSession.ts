import type { TelemetryEvent } from "../../platform/telemetry/events";
import type { HttpTransport, VersionAnswer, VersionListAnswer } from "../../service";
import { isSupportedDocument } from "../editor/supportedDocument";
import {
  createSyncEngine,
  isGone,
  type DeskStore,
  type DocumentChange,
  type EditOptions,
  type EngineTelemetryEvent,
  type FilingEntry,
  type KeepResult,
  type PieceKind,
  type StoredDocument,
  type SyncEngine,
  type SyncTransport,
} from "../../sync";
import { createOpenPieces, type HandOver } from "./openPieces";
import { describeStartFailure } from "./startFailure";

// The desk of the signed-in account while the desk screens are shown: it
// opens the store, runs the engine, keeps the listed pieces, and turns the
// program's lifecycle (online, focus, close) into sync work. The React
// provider is a thin shell over this, so that the lifecycle runs in tests.

/** Closing waits at most this long for unsent work. */
export const CLOSE_BUDGET_MS = 3000;
/** How many times an edit follows a piece to the piece it was kept as. */
export const KEEP_FOLLOW_LIMIT = 4;

export class UnsupportedDocumentError extends Error {
  constructor(readonly localId: string) {
    super(`document ${localId} cannot be written by this app`);
    this.name = "UnsupportedDocumentError";
  }
}

export interface DeskView {
  status: "starting" | "ready" | "unavailable";
  error: string | null;
  documents: StoredDocument[];
  online: boolean;
  queueDepth: number;
  waitingToSend: number;
  lastPullAt: string | null;
  refreshing: boolean;
}

/** The sync transport plus the version reads the history view asks the desk for. */
export type DeskTransport = SyncTransport & Pick<HttpTransport, "versions" | "version">;

/** What the desk reaches outside itself; the app passes the host's, tests their own. */
export interface DeskSessionDeps {
  openStore: () => Promise<DeskStore>;
  createTransport: () => DeskTransport;
  record: (event: TelemetryEvent) => void;
  setSignedIn: (signedIn: boolean) => void;
  /** The platform's connection state; null when it cannot tell. */
  platformOnline: () => boolean | null;
  /** Listens to the platform's online and offline events. */
  onConnectivity: (handler: (online: boolean) => void) => () => void;
  /** The window shell's focus events; throws when the shell cannot be reached. */
  onWindowFocus: (handler: (focused: boolean) => void) => () => void;
  /** The window shell's close requests; throws when the shell cannot be reached. */
  onCloseRequested: (handler: () => void) => () => void;
  /** The page's own focus event, used when the shell cannot be reached. */
  onPageFocus: (handler: () => void) => () => void;
  savePreferences: () => Promise<void>;
  destroyWindow: () => Promise<void>;
  now?: () => Date;
  setTimeout?: (run: () => void, ms: number) => unknown;
  clearTimeout?: (handle: unknown) => void;
  /** Passed to the engine (tests use manual timers). */
  engineOptions?: Partial<Parameters<typeof createSyncEngine>[0]>;
}

export interface DeskSession {
  view(): DeskView;
  subscribe(listener: (view: DeskView) => void): () => void;
  start(): Promise<void>;
  stop(): void;
  refresh(): Promise<void>;
  flush(): Promise<void>;
  createDocument(kind?: PieceKind): Promise<StoredDocument | null>;
  edit(localId: string, change: DocumentChange, options?: EditOptions): Promise<StoredDocument | null>;
  archive(localId: string, archived: boolean): Promise<StoredDocument | null>;
  resolveConflict(localId: string, choice: "keep_mine" | "keep_server"): Promise<StoredDocument | null>;
  forgetDocument(localId: string, options?: { onlyIfSent?: boolean; onlyIfGone?: boolean }): Promise<boolean>;
  adoptFiling(entries: readonly FilingEntry[]): Promise<{ adopted: number; skipped: number } | null>;
  openLease(localId: string): {
    localId: string;
    released: () => boolean;
    release: () => void;
    releaseAfter: (work: Promise<unknown>) => void;
  };
  keepAsNew(localId: string): Promise<KeepResult | null>;
  isKept(localId: string): boolean;
  deleteGone(localId: string): Promise<boolean>;
  whenCreated(localId: string): Promise<number | null>;
  pullDocument(id: number): Promise<StoredDocument | null>;
  storedDocument(localId: string): StoredDocument | null;
  listVersions(localId: string): Promise<VersionListAnswer | null>;
  loadVersion(localId: string, versionId: number): Promise<VersionAnswer | null>;
  /** Called after every refresh that reached the service; answers a function that stops it. */
  onPulled(listener: () => void): () => void;
  /** The editor registers the piece it shows with its hand-over; the answer unregisters it. */
  registerOpenPiece(localId: string, handOver: HandOver): () => void;
  /** The hand-over of the piece when it is open in an editor, else null. */
  handOverOf(localId: string): HandOver | null;
  /** Settles once no editor holds the piece. */
  whenLetGo(localId: string): Promise<void>;
  registerBeforeClose(step: () => Promise<void> | void): () => void;
  closeWindow(): Promise<void>;
  engine(): SyncEngine | null;
  /** The engine, for the library's Trash operations; null while no desk is open. */
  trashEngine(): SyncEngine | null;
}

function sortDocuments(documents: StoredDocument[]): StoredDocument[] {
  return [...documents].sort((a, b) => {
    const archived = Number(a.archivedAt !== null) - Number(b.archivedAt !== null);
    if (archived !== 0) return archived;
    return a.editedAt < b.editedAt ? 1 : a.editedAt > b.editedAt ? -1 : 0;
  });
}

export function createDeskSession(deps: DeskSessionDeps, previousEngine: SyncEngine | null = null): DeskSession {
  const now = deps.now ?? (() => new Date());
  const setTimer = deps.setTimeout ?? ((run, ms) => globalThis.setTimeout(run, ms));
  const clearTimer = deps.clearTimeout ?? ((handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>));
  const stamp = () => now().toISOString();
  let view: DeskView = {
    status: "starting",
    error: null,
    documents: [],
    online: true,
    queueDepth: 0,
    waitingToSend: 0,
    lastPullAt: null,
    refreshing: false,
  };
  const listeners = new Set<(view: DeskView) => void>();
  let engine: SyncEngine | null = null;
  let previous = previousEngine;
  let stopped = false;
  const unlisten: Array<() => void> = [];
  const beforeClose: Array<() => Promise<void> | void> = [];
  const openPieces = createOpenPieces();
  // The keep tracker: keeps in flight per source piece, and where finished ones went.
  const keeps = new Map<string, Promise<KeepResult | null>>();
  const keptAs = new Map<string, string>();
  const pulledListeners = new Set<() => void>();
  let transport: DeskTransport | null = null;
  const waits = new Set<() => void>();

  const recordStamped = (event: TelemetryEvent) => {
    if (stopped) return;
    try {
      deps.record(event);
    } catch {
      // Telemetry never stops the desk.
    }
  };
  const record = (event: EngineTelemetryEvent) => {
    if (stopped) return;
    try {
      deps.record({ ...event, ts: stamp() } as TelemetryEvent);
    } catch {
      // Telemetry never stops the desk.
    }
  };

  function publish(patch: Partial<DeskView>): void {
    view = { ...view, ...patch };
    for (const listener of [...listeners]) listener(view);
  }

  let store: DeskStore | null = null;

  /** Pending operations whose piece is not gone; read while the engine runs, so the store is open. */
  function waitingToSend(current: SyncEngine): number {
    let count = 0;
    for (const op of (store as DeskStore).listPendingOps()) {
      const doc = current.getDocument(op.localId);
      if (doc !== null && !isGone(doc)) count++;
    }
    return count;
  }

  function reload(current: SyncEngine): void {
    publish({
      documents: sortDocuments(current.listDocuments()),
      queueDepth: current.queueDepth(),
      waitingToSend: waitingToSend(current),
    });
  }

  async function start(): Promise<void> {
    deps.setSignedIn(true);
    let created: SyncEngine | null = null;
    try {
      const opened = await deps.openStore();
      if (stopped) return;
      store = opened;
      if (opened.quarantined().length > 0)
        record({ event: "app_error", name: "storage_quarantined", fatal: false, area: "storage" });
      else if (opened.droppedOpCount() > 0)
        record({ event: "app_error", name: "storage_dropped_ops", fatal: false, area: "storage" });
      transport = deps.createTransport();
      const made = createSyncEngine({
        storage: opened,
        transport,
        telemetry: { record: recordStamped },
        ...deps.engineOptions,
      });
      created = made;
      engine = made;
      made.subscribe((event) => {
        if (engine !== made) return;
        switch (event.type) {
          case "document": {
            const others = view.documents.filter((doc) => doc.localId !== event.doc.localId);
            const documents = made.isListed(event.doc) ? sortDocuments([...others, event.doc]) : others;
            publish({ documents, waitingToSend: waitingToSend(made) });
            break;
          }
          case "removed":
            publish({ documents: view.documents.filter((doc) => doc.localId !== event.localId) });
            break;
          case "online":
            publish({ online: event.online });
            break;
          case "kept":
            keptAs.set(event.from, event.to);
            break;
          case "queue":
            publish({ queueDepth: event.depth, waitingToSend: waitingToSend(made) });
            break;
        }
      });
      const { replayed } = await made.recover();
      if (stopped) return;
      record({ event: "sync_recovered", replayed });
      reload(made);
    } catch (reason) {
      created?.dispose();
      engine = null;
      const failure = describeStartFailure(reason);
      record({ event: "app_error", name: failure.name, fatal: true, area: "storage" });
      publish({ status: "unavailable", error: failure.message });
      return;
    }
    const online = deps.platformOnline() ?? true;
    publish({ online, status: "ready" });
    record({ event: "app_open", coldStart: true });

    unlisten.push(
      deps.onConnectivity((isOnline) => {
        if (engine === null) return;
        if (isOnline) {
          publish({ online: true });
          void engine.setOnline(true).then(() => refresh());
        } else {
          publish({ online: false });
          void engine.setOnline(false);
        }
      }),
    );
    try {
      unlisten.push(deps.onWindowFocus((focused) => focused && void refresh()));
      unlisten.push(deps.onCloseRequested(() => void closeWindow()));
    } catch {
      unlisten.push(deps.onPageFocus(() => void refresh()));
    }

    const current = created as SyncEngine;
    await current.setOnline(online);
    if (online) {
      try {
        await current.flush();
      } catch {
        record({ event: "sync_save_failed", errorKind: "network", attempts: 1, willRetry: true });
      }
    }
    await refresh();
  }

  function stop(): void {
    if (stopped) return;
    stopped = true;
    for (const off of unlisten.splice(0)) off();
    for (const abort of [...waits]) abort();
    if (engine !== null) {
      engine.dispose();
      previous = engine;
    }
    engine = null;
    listeners.clear();
    pulledListeners.clear();
  }

  async function refresh(): Promise<void> {
    const current = engine;
    if (current === null) return;
    // The engine records how each pull went.
    publish({ refreshing: true });
    try {
      await current.pullAll();
      reload(current);
      publish({ lastPullAt: stamp() });
      for (const listener of [...pulledListeners]) listener();
    } catch {
      // The engine recorded the failed pull; the next trigger tries again.
    } finally {
      publish({ refreshing: false });
    }
  }

  /** The edit goes to the current engine, or to the one of the desk that just closed. */
  async function edit(localId: string, change: DocumentChange, options: EditOptions = {}): Promise<StoredDocument | null> {
    const target = engine ?? previous;
    if (target === null) return null;
    let onto = localId;
    for (let follow = 0; ; follow++) {
      try {
        if (change.contentJson !== undefined) {
          const stored = target.getDocument(onto);
          if (stored !== null && !isSupportedDocument(stored.contentJson, stored.kind)) {
            record({ event: "app_error", name: "unsupported_document_write_refused", fatal: false, area: "editor" });
            throw new UnsupportedDocumentError(onto);
          }
        }
        return await target.edit(onto, change, onto === localId ? options : {});
      } catch (reason) {
        if (reason instanceof UnsupportedDocumentError) throw reason;
        const next = keptAs.get(onto);
        let exists: boolean;
        try {
          exists = target.getDocument(onto) !== null;
        } catch {
          exists = true;
        }
        if (next !== undefined && !exists && follow < KEEP_FOLLOW_LIMIT) {
          onto = next;
          continue;
        }
        record({ event: "app_error", name: "storage_write_failed", fatal: false, area: "storage" });
        throw reason;
      }
    }
  }

  /** A keep asked for while one runs for the same piece joins it. */
  function keepAsNew(localId: string): Promise<KeepResult | null> {
    const current = engine;
    if (current === null) return Promise.reject(new Error("engine_unavailable"));
    const running = keeps.get(localId);
    if (running !== undefined) return running;
    const result = current.keepAsNew(localId);
    keeps.set(localId, result);
    result.then(
      (kept) => {
        if (kept !== null) keptAs.set(localId, kept.localId);
        keeps.delete(localId);
      },
      () => keeps.delete(localId),
    );
    return result;
  }

  /** The service id of a piece, or null while it has none (or no desk is open). */
  function serviceIdOf(localId: string): number | null {
    return engine?.getDocument(localId)?.id ?? null;
  }

  async function whenCreated(localId: string): Promise<number | null> {
    const current = engine;
    if (current === null) return null;
    const now0 = current.getDocument(localId);
    if (now0 === null) return null;
    if (now0.id !== null) return now0.id;
    return new Promise((resolve) => {
      const finish = (value: number | null) => {
        off();
        waits.delete(abort);
        resolve(value);
      };
      const abort = () => finish(null);
      waits.add(abort);
      const off = current.subscribe((event) => {
        if (event.type === "removed" && event.localId === localId) finish(null);
        if (event.type === "document" && event.doc.localId === localId && event.doc.id !== null) finish(event.doc.id);
      });
    });
  }

  async function closeWindow(): Promise<void> {
    const work = (async () => {
      // The open editor's last keystrokes come first: typing that has not settled yet
      // is otherwise in no store at all.
      await openPieces.handOverAll();
      for (const step of [...beforeClose]) {
        try {
          await step();
        } catch {
          // A step that fails does not keep the window open.
        }
      }
      try {
        await engine?.flush();
      } catch {
        // Whatever was not sent stays in the desk store.
      }
    })();
    let timer: unknown;
    const outcome = await Promise.race([
      work.then(() => "done" as const),
      new Promise<"timeout">((resolve) => (timer = setTimer(() => resolve("timeout"), CLOSE_BUDGET_MS))),
    ]);
    clearTimer(timer);
    if (outcome === "timeout") record({ event: "app_error", name: "close_send_timed_out", fatal: false, area: "sync" });
    try {
      await deps.savePreferences();
    } catch {
      // Preferences are best effort at close.
    }
    record({ event: "app_background" });
    await deps.destroyWindow();
  }

  return {
    view: () => view,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    start,
    stop,
    refresh,
    async flush() {
      // What the writer typed last belongs in the flush they asked for.
      await openPieces.handOverAll();
      await engine?.flush();
    },
    async createDocument(kind = "poem") {
      if (engine === null) return null;
      return engine.createDocument(kind, "");
    },
    edit,
    async archive(localId, archived) {
      if (engine === null) return null;
      try {
        return await engine.archive(localId, archived);
      } catch (reason) {
        record({ event: "app_error", name: "storage_write_failed", fatal: false, area: "storage" });
        throw reason;
      }
    },
    async resolveConflict(localId, choice) {
      return engine === null ? null : engine.resolveConflict(localId, choice);
    },
    async forgetDocument(localId, options) {
      return engine === null ? false : engine.forgetDocument(localId, options);
    },
    async adoptFiling(entries) {
      if (engine === null || entries.length === 0) return null;
      return engine.adoptFiling(entries);
    },
    openLease(localId) {
      const current = engine;
      let done = current === null;
      current?.registerOpen(localId);
      const release = () => {
        if (done) return;
        done = true;
        current?.releaseOpen(localId);
      };
      return {
        localId,
        released: () => done,
        release,
        releaseAfter: (work) => void work.then(release, release),
      };
    },
    keepAsNew,
    isKept: (localId) => keeps.has(localId) || keptAs.has(localId),
    async deleteGone(localId) {
      if (engine === null) throw new Error("engine_unavailable");
      return engine.forgetDocument(localId, { onlyIfGone: true });
    },
    whenCreated,
    async pullDocument(id) {
      try {
        return engine === null ? null : await engine.pull(id);
      } catch {
        return null;
      }
    },
    storedDocument: (localId) => engine?.getDocument(localId) ?? null,
    async listVersions(localId) {
      const id = serviceIdOf(localId);
      return id === null || transport === null ? null : transport.versions(id);
    },
    async loadVersion(localId, versionId) {
      const id = serviceIdOf(localId);
      return id === null || transport === null ? null : transport.version(id, versionId);
    },
    onPulled(listener) {
      pulledListeners.add(listener);
      return () => pulledListeners.delete(listener);
    },
    registerOpenPiece: openPieces.register,
    handOverOf: openPieces.handOverOf,
    whenLetGo: openPieces.whenLetGo,
    registerBeforeClose(step) {
      beforeClose.push(step);
      return () => {
        const at = beforeClose.indexOf(step);
        if (at >= 0) beforeClose.splice(at, 1);
      };
    },
    closeWindow,
    engine: () => engine,
    trashEngine: () => engine,
  };
}
