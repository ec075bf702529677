import type { TelemetryEvent } from "../platform/telemetry/events";
import { carriesForbiddenKey } from "../platform/telemetry/forbiddenKeys";
import type { DraftRecord, DraftSummary } from "../service/contracts/drafts";
import { TransportError } from "../service/errors";
import { StorageCorruptError } from "./deskStoreErrors";
import type { PendingOp, PendingOpPayload, StoredDocument } from "./deskStoreRecords";
import type { DocumentJson } from "./documentJson";
import { documentsEqual } from "./equality";
import { mergeRecord, recordDocument, textOrTitleDiffer, timeOf } from "./mergeRecord";
import type { PieceKind } from "./pieceKind";
import { holdsUnsentWork, isGone } from "./pieceState";
import { createSerialSection } from "./serialSection";
import type {
  DocumentChange,
  EditOptions,
  EngineEvent,
  EngineListener,
  EngineOptions,
  EngineScheduler,
  EngineTelemetryEvent,
  FilingEntry,
  ForgetOptions,
  KeepResult,
  ListingOptions,
  ResolveChoice,
  SyncEngine,
  TimerHandle,
} from "./syncEngineTypes";
import { textOfDocument } from "./textForm";
import { normaliseTitle } from "./titles";

// The sync engine: the one place that changes stored documents. Edits are
// stored at once and queued; each piece's queue is sent in order, one
// operation at a time; answers are adopted after re-reading the stored piece,
// because the writer may have typed meanwhile. Pulls bring the service's
// changes in, and pieces deleted forever on the service are kept or removed
// without losing words.

export const DEFAULT_RETRY_DELAYS_MS: readonly number[] = [1000, 3000, 10000, 30000, 60000];
export const DEFAULT_AUTOSAVE_DEBOUNCE_MS = 800;
/** Most operations sent for one piece in one drain. */
export const DRAIN_LIMIT = 50;
/** Most rounds of one flush. */
export const FLUSH_ROUND_LIMIT = 50;
/** Most pieces probed in one pull. */
export const PROBE_LIMIT = 20;
/** A gone piece is probed again only when its mark is at least this old. */
export const GONE_REPROBE_MS = 86_400_000;
/** The failure of creating an id without a UUID source. */
export const NO_UUID_MESSAGE = "crypto.randomUUID unavailable — pass EngineOptions.newId";

const emptyDocument: DocumentJson = { type: "doc", content: [{ type: "paragraph" }] } as DocumentJson;

function platformNewId(): string {
  const source = (globalThis as { crypto?: { randomUUID?: () => string } }).crypto;
  if (typeof source?.randomUUID !== "function") throw new Error(NO_UUID_MESSAGE);
  return source.randomUUID();
}

const platformScheduler: EngineScheduler = {
  setTimeout: (run, delayMs) => globalThis.setTimeout(run, delayMs),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

function unknownDocument(localId: string): Error {
  return new Error(`writing-core: unknown document ${localId}`);
}

function asTransportError(reason: unknown): TransportError {
  if (reason instanceof TransportError) return reason;
  return new TransportError("unknown", "unexpected transport failure");
}

/** A piece the service has never seen: loose, without a form, waiting to be created. */
function unsentPiece(fields: {
  localId: string;
  kind: PieceKind;
  title: string;
  contentJson: DocumentJson;
  archivedAt?: string | null;
  editedAt: string;
  updatedAt: string;
}): StoredDocument {
  return {
    id: null,
    localId: fields.localId,
    kind: fields.kind,
    title: fields.title,
    contentJson: fields.contentJson,
    body: textOfDocument(fields.contentJson),
    serverRev: null,
    dirty: true,
    syncState: "pending",
    conflict: null,
    projectId: null,
    formSlug: null,
    archivedAt: fields.archivedAt ?? null,
    editedAt: fields.editedAt,
    updatedAt: fields.updatedAt,
    lastError: null,
  };
}

function isNotFound(error: TransportError): boolean {
  return error.status === 404 && error.code === "not_found";
}

const endpointOf: Record<PendingOp["type"], string> = {
  create: "/api/v1/desk/drafts/",
  save: "/api/v1/desk/drafts/{id}/",
  resolve: "/api/v1/desk/drafts/{id}/resolve/",
  archive: "/api/v1/desk/drafts/{id}/archive/",
};

type Answer =
  | { type: "save"; answer: Awaited<ReturnType<EngineOptions["transport"]["save"]>> }
  | { type: "create"; answer: Awaited<ReturnType<EngineOptions["transport"]["create"]>> }
  | { type: "resolve"; answer: Awaited<ReturnType<EngineOptions["transport"]["resolve"]>> }
  | { type: "archive"; answer: Awaited<ReturnType<EngineOptions["transport"]["archive"]>> };

/** How many service records a pull stored in memory, to be written at its end. */
interface PulledRecords {
  staged: number;
}

interface PullCounts {
  markedGone: number;
  hidden: number;
  pruned: number;
}

/** Builds the engine over a store and a transport; it is online from the start. */
export function createSyncEngine(options: EngineOptions): SyncEngine {
  const { storage, transport } = options;
  const now = options.now ?? (() => new Date());
  const newId = options.newId ?? platformNewId;
  const scheduler = options.scheduler ?? platformScheduler;
  const retryDelaysMs =
    options.retryDelaysMs !== undefined && options.retryDelaysMs.length > 0 ? options.retryDelaysMs : DEFAULT_RETRY_DELAYS_MS;
  const autosaveDebounceMs = options.autosaveDebounceMs ?? DEFAULT_AUTOSAVE_DEBOUNCE_MS;

  const listeners = new Set<EngineListener>();
  const sendTimers = new Map<string, TimerHandle>();
  const retryTimers = new Map<string, TimerHandle>();
  const drains = new Map<string, Promise<void>>();
  const leases = new Map<string, number>();
  const keepTargets = new Set<string>();
  const probeTickets = new Map<string, number>();
  let lastTicket = 0;
  let online = true;
  let disposed = false;
  let lastDepth = -1;
  const serial = createSerialSection();

  const stamp = (): string => now().toISOString();

  // ---- events and telemetry ----

  function emit(event: EngineEvent): void {
    if (disposed) return;
    for (const listener of [...listeners]) {
      try {
        listener(event);
      } catch {
        // A subscriber's failure is its own.
      }
    }
  }

  function record(fields: EngineTelemetryEvent): void {
    if (disposed || options.telemetry === undefined) return;
    let event = { ...fields, ts: stamp() } as TelemetryEvent;
    if (carriesForbiddenKey(event)) {
      event = { ts: event.ts, event: "app_error", name: "telemetry_forbidden_key", fatal: false };
    }
    try {
      options.telemetry.record(event);
    } catch {
      // Recording never breaks the work it records.
    }
  }

  function postCommitFailed(area: string): void {
    record({ event: "app_error", name: "post_commit_step_failed", fatal: false, area });
  }

  // ---- store access ----

  function readDocument(localId: string): StoredDocument | null {
    return storage.getDocument(localId);
  }

  /** Reads a piece, answering null for a quarantined one. */
  function readQuietly(localId: string): StoredDocument | null {
    try {
      return storage.getDocument(localId);
    } catch (reason) {
      if (reason instanceof StorageCorruptError) return null;
      throw reason;
    }
  }

  async function storeDocument(doc: StoredDocument): Promise<StoredDocument> {
    await storage.putDocument(doc);
    emit({ type: "document", doc: structuredCopy(doc) });
    return doc;
  }

  /**
   * Stores a record taken from the service in memory; the pull writes the
   * file once at its end instead of once per piece. Only for pieces that hold
   * nothing the service lacks: a record lost in a crash is pulled again.
   */
  function storePulled(doc: StoredDocument, pulled: PulledRecords): void {
    storage.stageDocument(doc);
    pulled.staged++;
    emit({ type: "document", doc: structuredCopy(doc) });
  }

  async function writePulled(pulled: PulledRecords): Promise<void> {
    if (pulled.staged > 0) await storage.writeStaged();
  }

  function opsOf(localId: string): PendingOp[] {
    return storage.listPendingOps().filter((op) => op.localId === localId);
  }

  function reportDepth(): void {
    const ops = storage.listPendingOps();
    if (ops.length === lastDepth) return;
    lastDepth = ops.length;
    let oldest = Number.POSITIVE_INFINITY;
    for (const op of ops) {
      const at = timeOf(op.createdAt);
      if (!Number.isNaN(at) && at < oldest) oldest = at;
    }
    const oldestPendingMs = oldest === Number.POSITIVE_INFINITY ? 0 : Math.max(0, Math.floor(now().getTime() - oldest));
    emit({ type: "queue", depth: ops.length });
    record({ event: "sync_queue_depth", depth: ops.length, oldestPendingMs });
  }

  async function nextSeq(): Promise<number> {
    const stored = Number.parseInt(storage.getMeta("seq") ?? "", 10);
    const next = (Number.isNaN(stored) ? 0 : stored) + 1;
    await storage.putMeta("seq", String(next));
    return next;
  }

  /** The coalescing rule: at most one unsent content operation per piece. */
  async function ensureContentOp(doc: StoredDocument, attempts = 0, leaveOut?: string): Promise<void> {
    const content = opsOf(doc.localId).filter(
      (op) => (op.type === "create" || op.type === "save") && op.opId !== leaveOut,
    );
    const payload: PendingOpPayload =
      doc.id === null
        ? { type: "create", kind: doc.kind, title: doc.title, contentJson: doc.contentJson }
        : { type: "save", contentJson: doc.contentJson, title: doc.title };
    const unsent = content.find((op) => op.attempts === 0);
    if (unsent !== undefined) {
      await storage.putPendingOp({ ...unsent, type: payload.type, payload });
      return;
    }
    if (content.length > 0) return;
    const seq = await nextSeq();
    await storage.putPendingOp({
      opId: doc.id === null ? doc.localId : newId(),
      localId: doc.localId,
      type: payload.type,
      baseRev: doc.pendingBaseRev ?? null,
      createdAt: stamp(),
      attempts,
      seq,
      payload,
    });
    if (leaveOut === undefined) reportDepth();
  }

  // ---- timers ----

  function cancelTimers(localId: string): void {
    const send = sendTimers.get(localId);
    if (send !== undefined) scheduler.clearTimeout(send);
    sendTimers.delete(localId);
    const retry = retryTimers.get(localId);
    if (retry !== undefined) scheduler.clearTimeout(retry);
    retryTimers.delete(localId);
  }

  // Starting a piece's timer cancels the one it replaces; when it fires, the piece drains.
  function restartTimer(timers: Map<string, TimerHandle>, localId: string, delayMs: number): void {
    if (disposed) return;
    const previous = timers.get(localId);
    if (previous !== undefined) scheduler.clearTimeout(previous);
    timers.set(
      localId,
      scheduler.setTimeout(() => {
        timers.delete(localId);
        void drain(localId);
      }, delayMs),
    );
  }

  function scheduleSend(localId: string): void {
    restartTimer(sendTimers, localId, autosaveDebounceMs);
  }

  function retryDelay(attempts: number): number {
    const index = Math.min(Math.max(attempts, 1), retryDelaysMs.length) - 1;
    return retryDelaysMs[index] as number;
  }

  function scheduleRetry(localId: string, attempts: number): void {
    restartTimer(retryTimers, localId, retryDelay(attempts));
  }


  // ---- sending ----

  function drain(localId: string): Promise<void> {
    const running = drains.get(localId);
    if (running !== undefined) return running;
    const run = (async () => {
      for (let round = 0; round < DRAIN_LIMIT; round++) {
        if (disposed || !online) return;
        const doc = readDocument(localId);
        if (doc === null || isGone(doc)) return;
        const ops = opsOf(localId);
        const op = doc.conflict !== null ? ops.find((candidate) => candidate.type === "resolve") : ops[0];
        if (op === undefined) return;
        if (!(await sendOne(op.opId))) return;
      }
    })()
      .catch(() => undefined)
      .finally(() => {
        if (drains.get(localId) === run) drains.delete(localId);
      });
    drains.set(localId, run);
    return run;
  }

  interface Sent {
    op: PendingOp;
    id: number | null;
    serverRev: number | null;
  }

  async function sendOne(opId: string): Promise<boolean> {
    const sent = await serial.run(async (): Promise<Sent | null> => {
      const op = storage.listPendingOps().find((candidate) => candidate.opId === opId);
      if (op === undefined) return null;
      const doc = readDocument(op.localId);
      if (doc === null || isGone(doc)) return null;
      const withBase: PendingOp = {
        ...op,
        baseRev: op.type === "save" || op.type === "resolve" ? (op.baseRev ?? doc.serverRev ?? 0) : op.baseRev,
        attempts: op.attempts + 1,
      };
      await storage.putPendingOp(withBase);
      if (doc.syncState !== "conflict" && doc.syncState !== "syncing") {
        await storeDocument({ ...doc, syncState: "syncing" });
      }
      return { op: withBase, id: doc.id, serverRev: doc.serverRev };
    });
    if (sent === null) return false;

    const started = now().getTime();
    let answer: Answer;
    try {
      answer = await request(sent);
    } catch (reason) {
      await handleFailure(sent, asTransportError(reason));
      return false;
    }
    if (disposed) return false;
    const latencyMs = Math.max(0, Math.floor(now().getTime() - started));
    if (answer.type === "save") {
      if (answer.answer.outcome === "conflict") {
        await handleSaveConflict(sent, answer.answer, latencyMs);
        return false;
      }
      return handleSaved(sent, answer.answer.outcome, answer.answer.rev, answer.answer.body, latencyMs);
    }
    return handleAdoptable(sent, answer, latencyMs);
  }

  async function request({ op, id }: Sent): Promise<Answer> {
    const payload = op.payload;
    if (payload.type === "create") {
      const answer = await transport.create({
        clientId: op.localId,
        kind: payload.kind,
        title: payload.title,
        contentJson: payload.contentJson,
      });
      return { type: "create", answer };
    }
    if (id === null) throw new TransportError("unknown", "missing server id");
    const baseRev = op.baseRev ?? 0;
    switch (payload.type) {
      case "save":
        return {
          type: "save",
          answer: await transport.save(id, { opId: op.opId, baseRev, contentJson: payload.contentJson, title: payload.title }),
        };
      case "resolve":
        return {
          type: "resolve",
          answer: await transport.resolve(id, {
            choice: "keep_mine",
            opId: op.opId,
            contentJson: payload.contentJson,
            title: payload.title,
          }),
        };
      case "archive":
        return { type: "archive", answer: await transport.archive(id, payload.archived) };
    }
  }

  function carried(op: PendingOp): { contentJson: unknown; title: string } | null {
    const payload = op.payload;
    if (payload.type === "archive") return null;
    return { contentJson: payload.contentJson, title: payload.title };
  }

  async function dropOp(opId: string): Promise<void> {
    await storage.deletePendingOp(opId);
    reportDepth();
  }

  async function handleSaved(
    { op }: Sent,
    outcome: "saved" | "noop",
    rev: number,
    body: string | undefined,
    latencyMs: number,
  ): Promise<boolean> {
    return serial.run(async () => {
      const doc = readDocument(op.localId);
      if (doc === null) {
        await dropOp(op.opId);
        return false;
      }
      const sentText = carried(op);
      const changed = sentText === null || textOrTitleDiffer(doc, sentText.contentJson, sentText.title);
      const next: StoredDocument = {
        ...doc,
        serverRev: doc.serverRev === null ? rev : Math.max(doc.serverRev, rev),
        body: body ?? doc.body,
        dirty: changed,
        syncState: changed ? "pending" : "synced",
        lastError: null,
      };
      delete next.pendingBaseRev;
      delete next.serverGoneAt;
      await storeDocument(next);
      if (changed) await ensureContentOp(next, 0, op.opId);
      await dropOp(op.opId);
      record({ event: "sync_save_ok", outcome, latencyMs, queueDepth: Math.max(0, lastDepth), attempts: op.attempts });
      return true;
    });
  }

  function conflictForm(
    doc: StoredDocument,
    server: DraftRecord,
    preserved: boolean,
    conflictVersionId: number | null,
  ): StoredDocument {
    const next: StoredDocument = {
      ...doc,
      id: server.id,
      dirty: true,
      syncState: "conflict",
      lastError: null,
      conflict: {
        server,
        mine: { contentJson: doc.contentJson, title: doc.title, editedAt: doc.editedAt },
        preserved,
        conflictVersionId,
        blocked: null,
        detectedAt: stamp(),
      },
    };
    delete next.pendingBaseRev;
    delete next.serverGoneAt;
    return next;
  }

  async function handleSaveConflict(
    { op }: Sent,
    answer: { server: DraftRecord; conflictVersionId: number | null; preserved: boolean },
    latencyMs: number,
  ): Promise<void> {
    await serial.run(async () => {
      await storage.deletePendingOp(op.opId);
      const doc = readDocument(op.localId);
      if (doc !== null) {
        const sentText = carried(op);
        const unchanged = sentText !== null && !textOrTitleDiffer(doc, sentText.contentJson, sentText.title);
        await storeDocument(conflictForm(doc, answer.server, answer.preserved && unchanged, answer.conflictVersionId));
      }
      reportDepth();
      record({ event: "sync_save_conflict", preserved: answer.preserved, latencyMs });
    });
  }

  async function handleAdoptable(
    sent: Sent,
    answer: Exclude<Answer, { type: "save" }>,
    latencyMs: number,
  ): Promise<boolean> {
    const { op } = sent;
    if (answer.type === "resolve") record({ event: "sync_conflict_resolved", choice: "keep_mine" });
    const server = answer.answer.document;
    const producedRev =
      answer.type === "create" ? answer.answer.createdRev : answer.type === "resolve" ? answer.answer.appliedRev : sent.serverRev;
    return serial.run(async () => {
      const doc = readDocument(op.localId);
      if (doc === null) {
        await dropOp(op.opId);
        return false;
      }
      let ahead: boolean;
      if (answer.type === "archive") ahead = doc.dirty;
      else if (answer.type === "create" && !answer.answer.created && server.rev === producedRev) {
        ahead = textOrTitleDiffer(doc, recordDocument(server), server.title);
      } else {
        const sentText = carried(op);
        ahead = sentText === null || textOrTitleDiffer(doc, sentText.contentJson, sentText.title);
      }

      let keepText: boolean;
      if (server.rev === producedRev) keepText = ahead;
      else if (!textOrTitleDiffer(doc, recordDocument(server), server.title)) keepText = false;
      else if (ahead) {
        await storeDocument(conflictForm(doc, server, false, null));
        await dropOp(op.opId);
        record({ event: "sync_save_conflict", preserved: false, latencyMs });
        return false;
      } else keepText = false;

      const merged = mergeRecord({ doc, record: server, localId: doc.localId, keepText, takeRecordTime: false });
      if (merged !== null) {
        await storeDocument(merged);
        if (keepText && answer.type !== "archive") await ensureContentOp(merged, 0, op.opId);
      }
      await dropOp(op.opId);
      const noop = answer.type === "create" && !answer.answer.created;
      record({
        event: "sync_save_ok",
        outcome: noop ? "noop" : "saved",
        latencyMs,
        queueDepth: Math.max(0, lastDepth),
        attempts: op.attempts,
      });
      return true;
    });
  }

  async function handleFailure({ op }: Sent, error: TransportError): Promise<void> {
    record({ event: "sync_save_failed", errorKind: error.kind, attempts: Math.max(1, op.attempts), willRetry: error.retryable });
    record({ event: "api_failure", endpoint: endpointOf[op.type], status: error.status ?? 0, errorKind: error.kind });
    await serial
      .run(async () => {
        const doc = readDocument(op.localId);
        if (doc === null) return;
        const inConflict = doc.conflict !== null;
        if (error.retryable) {
          await storeDocument({ ...doc, syncState: inConflict ? "conflict" : "pending" });
        } else {
          await storeDocument({
            ...doc,
            syncState: inConflict ? "conflict" : "error",
            lastError: { kind: error.kind, status: error.status, code: error.code, at: stamp() },
          });
        }
      })
      .catch(() => undefined);
    if (error.retryable) scheduleRetry(op.localId, op.attempts);
    if (error.kind === "unauthorized") await setOnline(false);
    if (op.type === "save" && isNotFound(error)) void probeOne(op.localId).catch(() => undefined);
    if (op.type === "create" && error.status === 410 && error.code === "gone_forever") {
      await serial
        .run(async () => {
          const doc = readDocument(op.localId);
          if (doc !== null && doc.id === null) await markGone(doc, null);
        })
        .catch(() => undefined);
    }
  }

  // ---- writer's operations ----

  async function createDocument(kind: PieceKind, title: string, contentJson?: DocumentJson): Promise<StoredDocument> {
    const at = stamp();
    const doc = unsentPiece({
      localId: newId(),
      kind,
      title: normaliseTitle(title),
      contentJson: contentJson ?? emptyDocument,
      editedAt: at,
      updatedAt: at,
    });
    await serial.run(async () => {
      await storeDocument(doc);
      await ensureContentOp(doc);
    });
    scheduleSend(doc.localId);
    return structuredCopy(doc);
  }

  async function edit(localId: string, change: DocumentChange, editOptions: EditOptions = {}): Promise<StoredDocument> {
    const stored = await serial.run(async () => {
      const doc = readDocument(localId);
      if (doc === null) throw unknownDocument(localId);
      const next: StoredDocument = { ...doc };
      const typedOnRev = editOptions.typedOnRev;
      if (
        typedOnRev !== undefined &&
        typedOnRev !== null &&
        doc.adoptedRev != null &&
        !doc.dirty &&
        doc.conflict === null &&
        doc.id !== null &&
        !opsOf(localId).some((op) => op.type === "create" || op.type === "save")
      ) {
        const typedOn = Number.isInteger(typedOnRev) && typedOnRev >= 0 ? typedOnRev : 0;
        if (typedOn < doc.adoptedRev) next.pendingBaseRev = typedOn;
      }
      const at = stamp();
      if (change.contentJson !== undefined) next.contentJson = change.contentJson;
      if (change.title !== undefined) next.title = normaliseTitle(change.title);
      next.dirty = true;
      next.editedAt = at;
      next.updatedAt = at;
      next.syncState = doc.conflict !== null ? "conflict" : "pending";
      next.lastError = doc.conflict !== null ? doc.lastError : null;
      await storeDocument(next);
      if (doc.conflict === null) await ensureContentOp(next);
      return next;
    });
    if (stored.conflict === null) scheduleSend(localId);
    return structuredCopy(stored);
  }

  async function archive(localId: string, archived: boolean): Promise<StoredDocument> {
    const stored = await serial.run(async () => {
      const doc = readDocument(localId);
      if (doc === null) throw unknownDocument(localId);
      const next: StoredDocument = {
        ...doc,
        archivedAt: archived ? (doc.archivedAt ?? stamp()) : null,
        updatedAt: stamp(),
      };
      await storeDocument(next);
      const unsent = opsOf(localId).find((op) => op.type === "archive" && op.attempts === 0);
      if (unsent !== undefined) {
        await storage.putPendingOp({ ...unsent, payload: { type: "archive", archived } });
      } else {
        const seq = await nextSeq();
        await storage.putPendingOp({
          opId: newId(),
          localId,
          type: "archive",
          baseRev: null,
          createdAt: stamp(),
          attempts: 0,
          seq,
          payload: { type: "archive", archived },
        });
      }
      reportDepth();
      return next;
    });
    scheduleSend(localId);
    return structuredCopy(stored);
  }

  async function resolveConflict(localId: string, choice: ResolveChoice): Promise<StoredDocument> {
    if (choice === "keep_mine") {
      const result = await serial.run(async () => {
        const doc = readDocument(localId);
        if (doc === null) throw unknownDocument(localId);
        if (doc.conflict === null) return { doc, queued: false };
        const payload: PendingOpPayload = {
          type: "resolve",
          choice: "keep_mine",
          contentJson: doc.contentJson,
          title: doc.title,
        };
        const unsent = opsOf(localId).find((op) => op.type === "resolve" && op.attempts === 0);
        if (unsent !== undefined) await storage.putPendingOp({ ...unsent, payload });
        else {
          const seq = await nextSeq();
          await storage.putPendingOp({
            opId: newId(),
            localId,
            type: "resolve",
            baseRev: doc.serverRev,
            createdAt: stamp(),
            attempts: 0,
            seq,
            payload,
          });
        }
        reportDepth();
        return { doc, queued: true };
      });
      if (result.queued) {
        cancelTimers(localId);
        void drain(localId);
      }
      return structuredCopy(result.doc);
    }
    return serial.run(async () => {
      const doc = readDocument(localId);
      if (doc === null) throw unknownDocument(localId);
      const conflict = doc.conflict;
      if (conflict === null) return structuredCopy(doc);
      const untouched =
        !isGone(doc) &&
        conflict.preserved &&
        documentsEqual(doc.contentJson, conflict.mine.contentJson) &&
        normaliseTitle(doc.title) === normaliseTitle(conflict.mine.title);
      if (!untouched) {
        return structuredCopy(await storeDocument({ ...doc, conflict: { ...conflict, blocked: "unpreserved_local" } }));
      }
      // Taking the other version: a resolve still waiting to be sent would push this device's text back.
      for (const op of opsOf(localId)) {
        if (op.type === "resolve" && op.attempts === 0) await storage.deletePendingOp(op.opId);
      }
      reportDepth();
      const merged =
        mergeRecord({
          doc: { ...doc, conflict: null },
          record: conflict.server,
          localId,
          keepText: false,
          takeRecordTime: true,
        }) ?? { ...doc, conflict: null, dirty: false, syncState: "synced" as const, lastError: null };
      await storeDocument(merged);
      record({ event: "sync_conflict_resolved", choice: "keep_server" });
      return structuredCopy(merged);
    });
  }

  async function setOnline(next: boolean): Promise<void> {
    if (next === online) return;
    online = next;
    emit({ type: "online", online: next });
    if (!next) return;
    try {
      await serial.run(async () => {
        const ops = storage.listPendingOps();
        const withOps = new Set(ops.map((op) => op.localId));
        for (const localId of withOps) {
          const doc = readQuietly(localId);
          if (doc === null || doc.syncState !== "error" || isGone(doc)) continue;
          const code = doc.lastError?.code ?? null;
          if (code === "capped") continue;
          if (code === "invalid_request" && ops.some((op) => op.localId === localId && op.type === "create")) continue;
          await storeDocument({ ...doc, syncState: "pending" });
        }
      });
      await flush();
    } catch {
      // Going online is best effort; the next trigger tries again.
    }
  }

  function sendablePieces(): string[] {
    const pieces: string[] = [];
    const ops = storage.listPendingOps();
    for (const op of ops) {
      if (pieces.includes(op.localId)) continue;
      const doc = readQuietly(op.localId);
      if (doc === null || isGone(doc) || doc.syncState === "error") continue;
      if (doc.conflict !== null && !ops.some((candidate) => candidate.localId === op.localId && candidate.type === "resolve")) {
        continue;
      }
      pieces.push(op.localId);
    }
    return pieces;
  }

  function fingerprint(pieces: readonly string[]): string {
    return storage
      .listPendingOps()
      .filter((op) => pieces.includes(op.localId))
      .map((op) => op.opId)
      .sort()
      .join(",");
  }

  async function flush(): Promise<void> {
    for (let round = 0; round < FLUSH_ROUND_LIMIT; round++) {
      if (disposed || !online) return;
      if (storage.listPendingOps().length === 0) return;
      const pieces = sendablePieces();
      if (pieces.length === 0) return;
      const before = fingerprint(pieces);
      for (const localId of pieces) cancelTimers(localId);
      await Promise.all(pieces.map((localId) => drain(localId)));
      if (fingerprint(pieces) === before) return;
    }
  }

  // ---- start-up recovery ----

  async function recover(): Promise<{ replayed: number; reminted: number }> {
    const finishedKeeps: Array<{ from: string; to: string }> = [];
    const counts = await serial.run(async () => {
      for (const doc of storage.listDocuments()) {
        if (doc.keptAs == null) continue;
        const target = await runKeep(doc);
        if (target !== null) finishedKeeps.push({ from: doc.localId, to: target });
      }
      let replayed = 0;
      let reminted = 0;
      for (const op of storage.listPendingOps()) {
        let doc = readQuietly(op.localId);
        if (doc === null) {
          if (op.type !== "create" || op.payload.type !== "create") {
            await storage.deletePendingOp(op.opId);
            continue;
          }
          doc = unsentPiece({
            localId: op.localId,
            kind: op.payload.kind,
            title: op.payload.title,
            contentJson: op.payload.contentJson,
            editedAt: op.createdAt,
            updatedAt: op.createdAt,
          });
          await storeDocument(doc);
          replayed++;
          continue;
        }
        if (op.type === "create" && doc.id !== null) {
          await storage.deletePendingOp(op.opId);
          continue;
        }
        if (
          op.type === "save" &&
          op.attempts > 0 &&
          op.baseRev !== null &&
          doc.id !== null &&
          doc.conflict === null &&
          doc.pendingBaseRev == null &&
          doc.serverRev !== null &&
          doc.serverRev > op.baseRev
        ) {
          // Its answer was stored before the stop: it was already adopted.
          await storage.deletePendingOp(op.opId);
          if (doc.syncState === "syncing") await storeDocument({ ...doc, syncState: doc.dirty ? "pending" : "synced" });
          continue;
        }
        await storeDocument({
          ...doc,
          dirty: op.type === "archive" ? doc.dirty : true,
          syncState: doc.conflict !== null ? "conflict" : "pending",
        });
        replayed++;
      }
      const ops = storage.listPendingOps();
      for (const doc of storage.listDocuments()) {
        if (!doc.dirty || doc.conflict !== null) continue;
        if (ops.some((op) => op.localId === doc.localId && (op.type === "create" || op.type === "save"))) continue;
        const next: StoredDocument = { ...doc, syncState: "pending", lastError: null };
        await storeDocument(next);
        await ensureContentOp(next, next.id === null ? 1 : 0);
        reminted++;
      }
      reportDepth();
      return { replayed, reminted };
    });
    for (const { from, to } of finishedKeeps) {
      emit({ type: "kept", from, to });
      emit({ type: "removed", localId: from });
    }
    record({ event: "sync_recovered", replayed: counts.replayed });
    return counts;
  }

  // ---- pulling ----

  function hasDrain(localId: string): boolean {
    return drains.has(localId);
  }

  function isOpen(localId: string): boolean {
    return (leases.get(localId) ?? 0) > 0;
  }

  function isPrunable(doc: StoredDocument): boolean {
    if (doc.dirty || doc.conflict !== null) return false;
    if (doc.syncState !== "synced" && doc.syncState !== "pending" && doc.syncState !== "error") return false;
    return opsOf(doc.localId).every((op) => op.type === "archive");
  }

  /** Inside the serial section; (re)starts the piece's gone mark and counts a newly gone piece. */
  async function markGone(doc: StoredDocument, counts: PullCounts | null): Promise<void> {
    const wasGone = isGone(doc);
    const next = await storeDocument({ ...doc, serverGoneAt: stamp() });
    if (wasGone) return;
    const listed = isListed(next);
    if (counts !== null) {
      if (listed) counts.markedGone++;
      else counts.hidden++;
    } else {
      recordGone({ markedGone: listed ? 1 : 0, hidden: listed ? 0 : 1, pruned: 0 });
    }
  }

  function recordGone(counts: PullCounts): void {
    if (counts.markedGone === 0 && counts.hidden === 0 && counts.pruned === 0) return;
    record({ event: "sync_gone", markedGone: counts.markedGone, hidden: counts.hidden, pruned: counts.pruned });
  }

  /** Inside the serial section. */
  async function liftGone(doc: StoredDocument): Promise<StoredDocument> {
    const next: StoredDocument = { ...doc };
    delete next.serverGoneAt;
    const queued = opsOf(doc.localId).length > 0;
    if (queued && doc.conflict === null) {
      next.syncState = "pending";
      next.lastError = null;
    }
    await storeDocument(next);
    if (queued && doc.conflict === null) scheduleSend(doc.localId);
    return next;
  }

  /** Inside the serial section: the piece, its operations and any keep pointing at it leave the device. */
  async function deleteFromDevice(localId: string): Promise<void> {
    for (const op of opsOf(localId)) await storage.deletePendingOp(op.opId);
    await storage.deleteDocument(localId);
    for (const other of storage.listDocuments()) {
      if (other.keptAs === localId) {
        const next = { ...other };
        delete next.keptAs;
        await storeDocument(next);
      }
    }
    cancelTimers(localId);
    probeTickets.delete(localId);
  }

  async function reconcile(
    id: number,
    summary: DraftSummary | null,
    known: Map<number, string> | null,
    skipUnknown: boolean,
    pulled: PulledRecords,
  ): Promise<void> {
    const lookup = (): StoredDocument | null => {
      const localId = known?.get(id);
      if (localId !== undefined) {
        const doc = readQuietly(localId);
        if (doc !== null && doc.id === id) return doc;
      }
      return storage.findByServerId(id);
    };
    let doc = lookup();
    if (doc !== null && isGone(doc) && summary !== null) {
      const gone = doc;
      doc = await serial.run(async () => {
        const fresh = readQuietly(gone.localId);
        return fresh !== null && isGone(fresh) ? liftGone(fresh) : fresh;
      });
    }
    if (doc === null) {
      if (skipUnknown) return;
      const { document: server } = await transport.load(id);
      await serial.run(async () => {
        if (storage.findByServerId(id) !== null) return;
        const merged = mergeRecord({ doc: null, record: server, localId: newId(), keepText: false, takeRecordTime: true });
        if (merged !== null) storePulled(merged, pulled);
      });
      return;
    }
    if (doc.dirty || doc.conflict !== null || opsOf(doc.localId).length > 0) return;
    const localId = doc.localId;
    if (summary === null || doc.serverRev === null || summary.rev > doc.serverRev) {
      const { document: server } = await transport.load(id);
      await serial.run(async () => {
        const fresh = readQuietly(localId);
        if (fresh === null || fresh.dirty || fresh.conflict !== null) return;
        const merged = mergeRecord({ doc: fresh, record: server, localId, keepText: false, takeRecordTime: true });
        if (merged !== null) storePulled(merged, pulled);
      });
      return;
    }
    const deletedAt = summary.deletedAt ?? null;
    if (
      summary.rev >= doc.serverRev &&
      (summary.archivedAt !== doc.archivedAt || summary.projectId !== doc.projectId || deletedAt !== (doc.deletedAt ?? null))
    ) {
      await serial.run(async () => {
        const fresh = readQuietly(localId);
        if (fresh === null || fresh.dirty || fresh.conflict !== null) return;
        if (timeOf(fresh.filingUpdatedAt) > timeOf(summary.updatedAt)) return;
        await storeDocument({
          ...fresh,
          archivedAt: summary.archivedAt,
          projectId: summary.projectId,
          deletedAt,
          filingUpdatedAt: summary.updatedAt,
          updatedAt: summary.updatedAt,
        });
      });
    }
  }

  function failPull(error: TransportError): never {
    record({ event: "sync_pull_failed", errorKind: error.kind });
    if (error.kind === "unauthorized") void setOnline(false);
    throw error;
  }

  async function pullAll(): Promise<void> {
    if (disposed || !online) return;
    const started = now().getTime();
    try {
      const { known, unacknowledged } = await serial.run(() => {
        const map = new Map<number, string>();
        for (const doc of storage.listDocuments()) if (doc.id !== null) map.set(doc.id, doc.localId);
        const pending = storage.listPendingOps().some((op) => {
          if (op.type !== "create" || op.attempts === 0) return false;
          const doc = readQuietly(op.localId);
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
      const counts: PullCounts = { markedGone: 0, hidden: 0, pruned: 0 };
      const settle = new Set<string>();
      const purgedIds = new Set<number>();
      for (const entry of list.purged) {
        if (disposed) break;
        if (!Number.isInteger(entry.id) || entry.id <= 0 || listed.has(entry.id)) continue;
        purgedIds.add(entry.id);
        await serial.run(() => handlePurged(entry.id, counts));
      }
      await probeLeftOut(listed, purgedIds, settle, counts);
      for (const localId of settle) await serial.run(() => settleGone(localId));
      record({ event: "sync_pull_ok", documents: list.documents.length, latencyMs: Math.max(0, now().getTime() - started) });
      recordGone(counts);
    } catch (reason) {
      failPull(asTransportError(reason));
    }
  }

  /** Inside the serial section. */
  async function handlePurged(id: number, counts: PullCounts): Promise<void> {
    const doc = storage.findByServerId(id);
    if (doc === null) return;
    const localId = doc.localId;
    const inKeep = doc.keptAs != null || keepTargets.has(localId);
    if (!inKeep && doc.syncState !== "syncing" && isPrunable(doc) && !isOpen(localId) && !hasDrain(localId)) {
      await deleteFromDevice(localId);
      if (!isOpen(localId) && !hasDrain(localId)) {
        counts.pruned++;
        emit({ type: "removed", localId });
        try {
          reportDepth();
        } catch {
          postCommitFailed("prune_queue_depth");
        }
        return;
      }
      await storeDocument({ ...doc, syncState: "synced", lastError: null, serverGoneAt: stamp() });
      return;
    }
    if (!isGone(doc)) await markGone(doc, counts);
  }

  async function probeLeftOut(
    listed: Set<number>,
    purgedIds: Set<number>,
    settle: Set<string>,
    counts: PullCounts,
  ): Promise<void> {
    const nowMs = now().getTime();
    const candidates: Array<{ localId: string; id: number; rank: number; order: number }> = [];
    for (const doc of storage.listDocuments()) {
      if (doc.id === null || listed.has(doc.id)) continue;
      if (purgedIds.has(doc.id)) {
        if (isGone(doc)) settle.add(doc.localId);
        continue;
      }
      if (!isGone(doc)) {
        candidates.push({ localId: doc.localId, id: doc.id, rank: 0, order: doc.id });
        continue;
      }
      settle.add(doc.localId);
      const goneAt = timeOf(doc.serverGoneAt);
      if (Number.isNaN(goneAt) || nowMs - goneAt >= GONE_REPROBE_MS) {
        candidates.push({ localId: doc.localId, id: doc.id, rank: 1, order: Number.isNaN(goneAt) ? 0 : goneAt });
      }
    }
    candidates.sort(
      (a, b) =>
        (probeTickets.get(a.localId) ?? 0) - (probeTickets.get(b.localId) ?? 0) ||
        a.rank - b.rank ||
        a.order - b.order ||
        a.id - b.id,
    );
    for (const candidate of candidates.slice(0, PROBE_LIMIT)) {
      if (disposed || !online) return;
      const outcome = await probe(candidate.localId, candidate.id, counts);
      if (outcome === "unknown") return;
      if (outcome === "gone") settle.add(candidate.localId);
      else settle.delete(candidate.localId);
    }
  }

  /** Loads one piece the list left out: "gone", "present" or "unknown" (stop probing). */
  async function probe(localId: string, id: number, counts: PullCounts | null): Promise<"gone" | "present" | "unknown"> {
    probeTickets.set(localId, ++lastTicket);
    let server: DraftRecord;
    try {
      server = (await transport.load(id)).document;
    } catch (reason) {
      const error = asTransportError(reason);
      if (!isNotFound(error)) {
        if (error.kind === "unauthorized") void setOnline(false);
        return "unknown";
      }
      probeTickets.delete(localId);
      await serial.run(async () => {
        const doc = readQuietly(localId);
        if (doc !== null && doc.id === id) await markGone(doc, counts);
      });
      return "gone";
    }
    probeTickets.delete(localId);
    await serial.run(async () => {
      const doc = readQuietly(localId);
      if (doc === null) return;
      if (doc.dirty || doc.conflict !== null || opsOf(localId).length > 0) {
        if (isGone(doc)) await liftGone(doc);
        return;
      }
      const merged = mergeRecord({ doc, record: server, localId, keepText: false, takeRecordTime: true });
      const next = merged ?? { ...doc };
      delete next.serverGoneAt;
      await storeDocument(next);
    });
    return "present";
  }

  /** A save refused with 404: the piece is marked gone only when a load also says so. */
  async function probeOne(localId: string): Promise<void> {
    const doc = readQuietly(localId);
    if (doc === null || doc.id === null || disposed || !online) return;
    await probe(localId, doc.id, null);
  }

  /** Inside the serial section. */
  async function settleGone(localId: string): Promise<void> {
    const doc = readQuietly(localId);
    if (doc === null || !isGone(doc) || !isPrunable(doc) || hasDrain(localId)) return;
    const ops = opsOf(localId);
    if (ops.length === 0 && doc.syncState === "synced" && doc.lastError === null) return;
    for (const op of ops) await storage.deletePendingOp(op.opId);
    await storeDocument({ ...doc, syncState: "synced", lastError: null });
    cancelTimers(localId);
    reportDepth();
  }

  async function pull(id: number): Promise<StoredDocument | null> {
    if (disposed || !online) return storage.findByServerId(id);
    const started = now().getTime();
    try {
      const pulled: PulledRecords = { staged: 0 };
      await reconcile(id, null, null, false, pulled);
      await writePulled(pulled);
    } catch (reason) {
      const error = asTransportError(reason);
      record({ event: "sync_pull_failed", errorKind: error.kind });
      if (error.kind === "unauthorized") void setOnline(false);
      if (error.status === 404) return null;
      throw error;
    }
    record({ event: "sync_pull_ok", documents: 1, latencyMs: Math.max(0, now().getTime() - started) });
    return storage.findByServerId(id);
  }

  // ---- listing ----

  function isListed(doc: StoredDocument, listing: ListingOptions = {}): boolean {
    const open = isOpen(doc.localId);
    if (doc.keptAs != null && !open) {
      if (keepTargets.has(doc.keptAs) || readQuietly(doc.keptAs) !== null) return false;
    }
    if (!isGone(doc)) {
      return (
        listing.includeDeleted === true ||
        doc.deletedAt == null ||
        doc.dirty ||
        doc.conflict !== null ||
        doc.syncState === "error"
      );
    }
    return open || holdsUnsentWork(doc);
  }

  function listDocuments(listing: ListingOptions = {}): StoredDocument[] {
    const all = storage.listDocuments();
    const present = new Set(all.map((doc) => doc.localId));
    return all.filter((doc) => {
      if (doc.keptAs != null && !isOpen(doc.localId) && present.has(doc.keptAs)) return false;
      return isListed({ ...doc, keptAs: null }, listing);
    });
  }

  async function forgetDocument(localId: string, forget: ForgetOptions = {}): Promise<boolean> {
    const forgotten = await serial.run(async () => {
      let doc: StoredDocument | null;
      try {
        doc = readDocument(localId);
      } catch (reason) {
        if (reason instanceof StorageCorruptError) return false;
        throw reason;
      }
      if (doc === null) return false;
      const queued = opsOf(localId).length > 0;
      if (forget.onlyIfSent && (doc.dirty || doc.conflict !== null || doc.syncState !== "synced" || queued)) return false;
      if (forget.onlyIfGone && (!isGone(doc) || doc.syncState === "syncing" || hasDrain(localId))) return false;
      await deleteFromDevice(localId);
      return true;
    });
    if (forgotten) {
      emit({ type: "removed", localId });
      lastDepth = -1;
      reportDepth();
    }
    return forgotten;
  }

  // ---- filing ----

  async function adoptFiling(entries: readonly FilingEntry[]): Promise<{ adopted: number; skipped: number }> {
    return serial.run(async () => {
      let adopted = 0;
      let skipped = 0;
      for (const entry of entries) {
        const doc = storage.findByServerId(entry.id);
        const at = timeOf(entry.updatedAt);
        if (doc === null || Number.isNaN(at) || at < timeOf(doc.filingUpdatedAt)) {
          skipped++;
          continue;
        }
        const next: StoredDocument = { ...doc, filingUpdatedAt: entry.updatedAt };
        if (entry.projectId !== undefined) next.projectId = entry.projectId;
        if (entry.archivedAt !== undefined) next.archivedAt = entry.archivedAt;
        if (entry.deletedAt !== undefined) next.deletedAt = entry.deletedAt;
        if (JSON.stringify(next) !== JSON.stringify(doc)) await storeDocument(next);
        adopted++;
      }
      return { adopted, skipped };
    });
  }

  async function setTrash(localId: string, deletedAt: string | null, updatedAt: string | null | undefined): Promise<void> {
    await serial.run(async () => {
      const doc = readDocument(localId);
      if (doc === null) throw unknownDocument(localId);
      const given = timeOf(updatedAt);
      const filingAt = timeOf(doc.filingUpdatedAt);
      if (updatedAt != null && filingAt > given) return;
      const next: StoredDocument = { ...doc, deletedAt };
      if (!Number.isNaN(given) && !(given < filingAt)) next.filingUpdatedAt = updatedAt as string;
      await storeDocument(next);
    });
  }

  // ---- keep as new ----

  /**
   * Inside the serial section: the two-phase keep of a gone piece. Answers the
   * target's localId, or null when the keep was abandoned.
   */
  async function runKeep(source: StoredDocument): Promise<string | null> {
    let from = source;
    const target = from.keptAs ?? newId();
    if (from.keptAs == null) from = await storeDocument({ ...from, keptAs: target });
    let existing = readQuietly(target);
    const existed = existing !== null;
    if (existing === null) {
      existing = await storeDocument({
        ...unsentPiece({
          localId: target,
          kind: from.kind,
          title: from.title,
          contentJson: from.contentJson,
          archivedAt: from.archivedAt,
          editedAt: from.editedAt,
          updatedAt: stamp(),
        }),
        deletedAt: null,
      });
    } else if (textOrTitleDiffer(existing, from.contentJson, from.title)) {
      keepTargets.delete(target);
      const unpointed = { ...from };
      delete unpointed.keptAs;
      await storeDocument(unpointed);
      const contentQueued = opsOf(target).some((op) => op.type === "create" || op.type === "save");
      if (existing.id === null && existing.conflict === null && !contentQueued) {
        const revived = await storeDocument({ ...existing, dirty: true, syncState: "pending", lastError: null });
        await ensureContentOp(revived, 1);
        scheduleSend(target);
      }
      return null;
    }
    keepTargets.add(target);
    emit({ type: "document", doc: structuredCopy(from) });
    if (existed) emit({ type: "document", doc: structuredCopy(existing) });
    if (existing.id === null) await ensureContentOp(existing);
    const targetOps = opsOf(target);
    if (existing.archivedAt !== null && !targetOps.some((op) => op.type === "archive")) {
      const seq = await nextSeq();
      await storage.putPendingOp({
        opId: newId(),
        localId: target,
        type: "archive",
        baseRev: null,
        createdAt: stamp(),
        attempts: 0,
        seq,
        payload: { type: "archive", archived: true },
      });
    }
    for (const op of opsOf(from.localId)) await storage.deletePendingOp(op.opId);
    await storage.deleteDocument(from.localId);
    keepTargets.delete(target);
    try {
      cancelTimers(from.localId);
    } catch {
      postCommitFailed("keep_timers");
    }
    try {
      reportDepth();
    } catch {
      postCommitFailed("keep_queue_depth");
    }
    return target;
  }

  async function keepAsNew(localId: string): Promise<KeepResult | null> {
    const result = await serial.run(async (): Promise<KeepResult | null> => {
      let doc = readQuietly(localId);
      if (doc === null) return null;
      if (!isGone(doc) && doc.keptAs == null) {
        throw new Error(`writing-core: keepAsNew is for a document the server no longer has (${localId})`);
      }
      const filing = { projectId: doc.projectId, formSlug: doc.formSlug };
      let target = await runKeep(doc);
      if (target === null) {
        doc = readQuietly(localId);
        if (doc !== null) target = await runKeep(doc);
      }
      if (target === null) throw new Error(`writing-core: keepAsNew could not finish (${localId})`);
      return { localId: target, filing };
    });
    if (result !== null) announceKept(localId, result.localId);
    return result;
  }

  /** After a keep committed: the views learn of it and the new piece is sent. */
  function announceKept(from: string, to: string): void {
    emit({ type: "kept", from, to });
    emit({ type: "removed", localId: from });
    try {
      scheduleSend(to);
    } catch {
      postCommitFailed("keep_schedule");
    }
  }

  function registerOpen(localId: string): void {
    const count = (leases.get(localId) ?? 0) + 1;
    leases.set(localId, count);
    if (count !== 1) return;
    const doc = readQuietly(localId);
    if (doc !== null) emit({ type: "document", doc });
  }

  function releaseOpen(localId: string): void {
    const count = (leases.get(localId) ?? 0) - 1;
    if (count > 0) {
      leases.set(localId, count);
      return;
    }
    leases.delete(localId);
    void serial
      .run(async () => {
        const doc = readQuietly(localId);
        if (doc === null) return null;
        if (doc.keptAs != null && !isOpen(localId)) return runKeep(doc);
        emit({ type: "document", doc });
        return null;
      })
      .then(
        (target) => {
          if (target !== null) announceKept(localId, target);
        },
        () => {
          const doc = readQuietly(localId);
          if (doc !== null) emit({ type: "document", doc });
        },
      );
  }

  function dispose(): void {
    if (disposed) return;
    for (const localId of [...sendTimers.keys(), ...retryTimers.keys()]) cancelTimers(localId);
    disposed = true;
    listeners.clear();
  }

  return {
    recover,
    setOnline,
    isOnline: () => online,
    createDocument,
    edit,
    archive,
    resolveConflict,
    flush,
    getDocument: (localId) => storage.getDocument(localId),
    queueDepth: () => storage.listPendingOps().length,
    subscribe(listener) {
      if (disposed) return () => undefined;
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    dispose,
    pullAll,
    pull,
    isListed,
    listDocuments,
    forgetDocument,
    adoptFiling,
    markDeleted: (localId, deletedAt, updatedAt) => setTrash(localId, deletedAt, updatedAt),
    markRestored: (localId, updatedAt) => setTrash(localId, null, updatedAt),
    keepAsNew,
    registerOpen,
    releaseOpen,
  };
}

function structuredCopy<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T;
}
