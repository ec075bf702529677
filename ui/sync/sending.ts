import { TransportError } from "../service/errors";
import { routeTemplates } from "../service/routes";
import {
  adoptedAnswer,
  conflictAnswer,
  failedSend,
  savedAnswer,
  sendingMark,
  type Answer,
  type AnswerOutcome,
} from "./answerDecisions";
import type { PendingOp, StoredDocument } from "./deskStoreRecords";
import { asTransportError, type EngineCore } from "./engineCore";
import { isGone } from "./pieceState";
import { contentQueueChange, isSendable, nextToSend, retriesWhenOnline } from "./queueDecisions";
import type { TimerHandle } from "./syncEngineTypes";

// Sending and answers. Each piece's queue is sent in order, one operation at
// a time; an operation is marked sent on the disk before it goes out, and its
// answer is adopted in one store write after the stored piece is read again.
// Failures retry on a schedule; going online and flushing send what waits.

/** Most operations sent for one piece in one drain. */
export const DRAIN_LIMIT = 50;
/** Most rounds of one flush. */
export const FLUSH_ROUND_LIMIT = 50;

const endpointOf: Record<PendingOp["type"], string> = {
  create: routeTemplates.drafts,
  save: routeTemplates.draft,
  resolve: routeTemplates.draftResolve,
  archive: routeTemplates.draftArchive,
};

export interface SendingHooks {
  /** After a refused send was stored and its retry planned: a refusal may tell of a piece the service deleted. */
  refused(op: PendingOp, error: TransportError): Promise<void>;
}

export interface Sending {
  /** Sends the piece's queue after the autosave pause, restarting the pause. */
  scheduleSend(localId: string): void;
  cancelTimers(localId: string): void;
  /** Cancels every timer; for dispose. */
  cancelAllTimers(): void;
  /** Sends the piece's queue now; joins a drain already running. */
  drain(localId: string): Promise<void>;
  /** Whether a drain of the piece is running (an operation may be on its way). */
  hasDrain(localId: string): boolean;
  flush(): Promise<void>;
  setOnline(online: boolean): Promise<void>;
}

/** An operation as it went out, with the piece's service id and revision at that moment. */
interface Sent {
  op: PendingOp;
  id: number | null;
  serverRev: number | null;
}

export function createSending(core: EngineCore, hooks: SendingHooks): Sending {
  const { storage, scheduler } = core;
  const sendTimers = new Map<string, TimerHandle>();
  const retryTimers = new Map<string, TimerHandle>();
  const drains = new Map<string, Promise<void>>();

  function cancelTimers(localId: string): void {
    for (const timers of [sendTimers, retryTimers]) {
      const timer = timers.get(localId);
      if (timer !== undefined) scheduler.clearTimeout(timer);
      timers.delete(localId);
    }
  }

  // Starting a piece's timer cancels the one it replaces; when it fires, the piece drains.
  function restartTimer(timers: Map<string, TimerHandle>, localId: string, delayMs: number): void {
    if (core.disposed) return;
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

  function scheduleRetry(localId: string, attempts: number): void {
    const delays = core.retryDelaysMs;
    restartTimer(retryTimers, localId, delays[Math.min(Math.max(attempts, 1), delays.length) - 1] as number);
  }

  function drain(localId: string): Promise<void> {
    const running = drains.get(localId);
    if (running !== undefined) return running;
    const run = (async () => {
      for (let round = 0; round < DRAIN_LIMIT; round++) {
        if (core.disposed || !core.online) return;
        const op = nextToSend(core.read(localId), core.opsOf(localId));
        if (op === null || !(await sendOne(op.opId))) return;
      }
    })()
      .catch(() => undefined)
      .finally(() => {
        if (drains.get(localId) === run) drains.delete(localId);
      });
    drains.set(localId, run);
    return run;
  }

  /** Sends one operation and adopts its answer; answers whether the drain goes on. */
  async function sendOne(opId: string): Promise<boolean> {
    const sent = await core.serial.run(async (): Promise<Sent | null> => {
      const op = storage.listPendingOps().find((candidate) => candidate.opId === opId);
      if (op === undefined) return null;
      const doc = core.read(op.localId);
      if (doc === null || isGone(doc)) return null;
      const mark = sendingMark(op, doc);
      // On the disk before it goes out: after a crash, a sent create is not taken for new, nor a save's base for another.
      await core.write((changes) => {
        changes.putOp(mark.op);
        if (mark.doc !== null) changes.putDocument(mark.doc);
      });
      return { op: mark.op, id: doc.id, serverRev: doc.serverRev };
    });
    if (sent === null) return false;

    const started = core.now().getTime();
    let answer: Answer;
    try {
      answer = await request(sent);
    } catch (reason) {
      await handleFailure(sent.op, asTransportError(reason));
      return false;
    }
    if (core.disposed) return false;
    const latencyMs = Math.max(0, Math.floor(core.now().getTime() - started));
    if (answer.type === "resolve") core.record({ event: "sync_conflict_resolved", choice: "keep_mine" });
    return adopt(sent, answer, latencyMs);
  }

  async function request({ op, id }: Sent): Promise<Answer> {
    const payload = op.payload;
    const { transport } = core;
    if (payload.type === "create") {
      const { kind, title, contentJson } = payload;
      return { type: "create", answer: await transport.create({ clientId: op.localId, kind, title, contentJson }) };
    }
    if (id === null) throw new TransportError("unknown", "missing server id");
    const baseRev = op.baseRev ?? 0;
    switch (payload.type) {
      case "save": {
        const { contentJson, title } = payload;
        return { type: "save", answer: await transport.save(id, { opId: op.opId, baseRev, contentJson, title }) };
      }
      case "resolve": {
        const { contentJson, title } = payload;
        const answer = await transport.resolve(id, { choice: "keep_mine", opId: op.opId, contentJson, title });
        return { type: "resolve", answer };
      }
      case "archive":
        return { type: "archive", answer: await transport.archive(id, payload.archived) };
    }
  }

  function outcomeOf(doc: StoredDocument, sent: Sent, answer: Answer): AnswerOutcome {
    if (answer.type !== "save") return adoptedAnswer(doc, sent.op, answer, sent.serverRev, core.stamp());
    const saved = answer.answer;
    if (saved.outcome === "conflict") return conflictAnswer(doc, sent.op, saved, core.stamp());
    return savedAnswer(doc, sent.op, saved.rev, saved.body);
  }

  /** The answer in one store write: the piece's next state, what is left to send, the answered operation gone. */
  function adopt(sent: Sent, answer: Answer, latencyMs: number): Promise<boolean> {
    const { op } = sent;
    const conflictedSave = answer.type === "save" && answer.answer.outcome === "conflict" ? answer.answer : null;
    return core.serial.run(async () => {
      const doc = core.read(op.localId);
      const outcome = doc === null ? null : outcomeOf(doc, sent, answer);
      await core.write((changes) => {
        const next = outcome?.doc ?? null;
        if (next !== null) changes.putDocument(next);
        if (next !== null && outcome?.requeue === true) {
          changes.queue(contentQueueChange(next, core.opsOf(op.localId), { leaveOut: op.opId }));
        }
        changes.deleteOp(op.opId);
      });
      core.reportDepth();
      if (conflictedSave !== null || outcome?.conflict === true) {
        core.record({ event: "sync_save_conflict", preserved: conflictedSave?.preserved ?? false, latencyMs });
        return false;
      }
      if (outcome === null) return false;
      const noop = answer.type === "save" ? answer.answer.outcome === "noop" : answer.type === "create" && !answer.answer.created;
      core.record({
        event: "sync_save_ok",
        outcome: noop ? "noop" : "saved",
        latencyMs,
        queueDepth: core.lastDepth(),
        attempts: op.attempts,
      });
      return true;
    });
  }

  async function handleFailure(op: PendingOp, error: TransportError): Promise<void> {
    const attempts = Math.max(1, op.attempts);
    core.record({ event: "sync_save_failed", errorKind: error.kind, attempts, willRetry: error.retryable });
    core.record({ event: "api_failure", endpoint: endpointOf[op.type], status: error.status ?? 0, errorKind: error.kind });
    await core.serial
      .run(async () => {
        const doc = core.read(op.localId);
        if (doc !== null) await core.write((changes) => changes.putDocument(failedSend(doc, error, core.stamp())));
      })
      .catch(() => undefined);
    if (error.retryable) scheduleRetry(op.localId, op.attempts);
    if (error.kind === "unauthorized") core.changeOnline(false);
    await hooks.refused(op, error);
  }

  async function setOnline(next: boolean): Promise<void> {
    if (!core.changeOnline(next) || !next) return;
    try {
      await core.serial.run(async () => {
        const ops = storage.listPendingOps();
        const retried: StoredDocument[] = [];
        for (const localId of new Set(ops.map((op) => op.localId))) {
          const doc = core.readQuietly(localId);
          if (
            doc !== null &&
            retriesWhenOnline(
              doc,
              ops.filter((op) => op.localId === localId),
            )
          )
            retried.push(doc);
        }
        await core.write((changes) => {
          for (const doc of retried) changes.putDocument({ ...doc, syncState: "pending" });
        });
      });
      await flush();
    } catch {
      // Going online is best effort; the next trigger tries again.
    }
  }

  function sendablePieces(): string[] {
    const ops = storage.listPendingOps();
    const pieces: string[] = [];
    for (const localId of new Set(ops.map((op) => op.localId))) {
      if (
        isSendable(
          core.readQuietly(localId),
          ops.filter((op) => op.localId === localId),
        )
      )
        pieces.push(localId);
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
      if (core.disposed || !core.online) return;
      if (storage.listPendingOps().length === 0) return;
      const pieces = sendablePieces();
      if (pieces.length === 0) return;
      const before = fingerprint(pieces);
      for (const localId of pieces) cancelTimers(localId);
      await Promise.all(pieces.map((localId) => drain(localId)));
      if (fingerprint(pieces) === before) return;
    }
  }

  return {
    scheduleSend: (localId) => restartTimer(sendTimers, localId, core.autosaveDebounceMs),
    cancelTimers,
    cancelAllTimers() {
      for (const localId of [...sendTimers.keys(), ...retryTimers.keys()]) cancelTimers(localId);
    },
    drain,
    hasDrain: (localId) => drains.has(localId),
    flush,
    setOnline,
  };
}
