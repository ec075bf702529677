import { characterCount, type DocumentJson } from "../../sync";
import { HandOverFailedError } from "../gone/handOver";

// The buffer between the writer's keystrokes and the desk: it commits the typed title and
// text at a steady pace (400 ms after the last keystroke, never later than 2 s after the
// first unsaved one), refuses what may not be written, and commits at once when asked before
// anything that needs the writer's last words.

export const HAND_OVER_DEBOUNCE_MS = 400;
export const HAND_OVER_MAX_WAIT_MS = 2000;
/** A commit that wrote nothing is tried again after this long. */
export const HAND_OVER_RETRY_MS = 2000;

export type HandOverRefusal = "read_only" | "too_long" | "disposed";

export interface HandOverCommit {
  localId: string;
  title: string;
  contentJson: DocumentJson;
  /** The text is over the limit and was let through (trimming, or owed before a conflict). */
  overLimitOwed?: true;
}

/** Writes a commit to the desk; answers whether anything was written. */
export type CommitFunction = (commit: HandOverCommit) => Promise<boolean>;

export interface HandOverOptions {
  localId: string;
  limit: number;
  title: string;
  contentJson: DocumentJson;
  readOnly?: boolean;
  commit: CommitFunction;
  onPendingChange?: (pending: boolean) => void;
  onCommittingChange?: (committing: boolean) => void;
  onRefused?: (reason: HandOverRefusal) => void;
  now?: () => number;
  setTimeout?: (run: () => void, ms: number) => unknown;
  clearTimeout?: (handle: unknown) => void;
}

export interface HandOver {
  /** Buffers a typed title; false when refused. */
  typedTitle(title: string): boolean;
  /**
   * Buffers a typed document; false when refused. A function is read only when the text is
   * committed, so an editor need not serialise its whole document on every keystroke.
   */
  typedBody(contentJson: DocumentJson | (() => DocumentJson)): boolean;
  /** Replaces the buffer with what the desk holds, without marking anything unsent. */
  seed(from: { title?: string; contentJson?: DocumentJson }): void;
  /** Answers once any commit it started is done. */
  setReadOnly(readOnly: boolean, options?: { handOverFirst?: boolean }): Promise<void>;
  /** While trimming, commits go through even over the limit. */
  setTrimming(trimming: boolean): void;
  commitNow(): Promise<void>;
  /**
   * Commits everything before the piece is left (keep, close, conflict choices); fails with
   * `HandOverFailedError` when the writer's last words could not be written.
   */
  commitBeforeLeaving(): Promise<void>;
  pending(): boolean;
  committing(): boolean;
  settled(): Promise<void>;
  dispose(): void;
  revive(): void;
  isDisposed(): boolean;
}

export function createHandOver(options: HandOverOptions): HandOver {
  const now = options.now ?? (() => Date.now());
  const setTimer = options.setTimeout ?? ((run, ms) => globalThis.setTimeout(run, ms));
  const clearTimer = options.clearTimeout ?? ((handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>));
  let title = options.title;
  let typed: DocumentJson | (() => DocumentJson) = options.contentJson;
  const contentNow = (): DocumentJson => {
    if (typeof typed === "function") typed = typed();
    return typed;
  };
  let pending = false;
  let firstKeystrokeAt = 0;
  let timer: unknown = null;
  let running = 0;
  let waiters: (() => void)[] = [];
  let disposed = false;
  let readOnly = options.readOnly ?? false;
  let owed = false;
  let trimming = false;
  let lastWriteFailed = false;
  let refusedTooLong = false;

  const overLimit = () => characterCount(contentNow()) > options.limit;

  function setPending(next: boolean) {
    if (pending === next) return;
    pending = next;
    options.onPendingChange?.(next);
  }

  function cancelTimer() {
    if (timer !== null) clearTimer(timer);
    timer = null;
  }

  function schedule(ms: number, run: () => void) {
    cancelTimer();
    timer = setTimer(
      () => {
        timer = null;
        run();
      },
      Math.max(0, ms),
    );
  }

  function markTyped() {
    if (!pending) firstKeystrokeAt = now();
    setPending(true);
    const waited = now() - firstKeystrokeAt;
    schedule(Math.min(HAND_OVER_DEBOUNCE_MS, HAND_OVER_MAX_WAIT_MS - waited), () => void commit({}));
  }

  function accepts(): boolean {
    if (disposed) {
      options.onRefused?.("disposed");
      return false;
    }
    if (readOnly) {
      options.onRefused?.("read_only");
      return false;
    }
    return true;
  }

  async function commit(how: { evenOverLimit?: boolean; owed?: boolean }): Promise<void> {
    cancelTimer();
    if (disposed || !pending) return;
    if (readOnly && !how.owed) {
      setPending(false);
      options.onRefused?.("read_only");
      return;
    }
    const tooLong = overLimit();
    if (tooLong && !how.evenOverLimit && !trimming) {
      refusedTooLong = true;
      options.onRefused?.("too_long");
      return;
    }
    refusedTooLong = false;
    running += 1;
    if (running === 1) options.onCommittingChange?.(true);
    setPending(false);
    let written: boolean;
    try {
      written = await options.commit({
        localId: options.localId,
        title,
        contentJson: contentNow(),
        ...(tooLong ? { overLimitOwed: true as const } : {}),
      });
    } catch {
      written = false;
    }
    lastWriteFailed = !written;
    if (!written && !disposed && !(readOnly && !owed)) {
      if (!pending) firstKeystrokeAt = now();
      setPending(true);
      schedule(HAND_OVER_RETRY_MS, () => void commit(readOnly && owed ? { owed: true, evenOverLimit: true } : {}));
    }
    running -= 1;
    if (running === 0) {
      options.onCommittingChange?.(false);
      const settledNow = waiters;
      waiters = [];
      for (const resolve of settledNow) resolve();
    }
  }

  const handOver: HandOver = {
    typedTitle(next) {
      if (!accepts()) return false;
      title = next;
      markTyped();
      return true;
    },
    typedBody(next) {
      if (!accepts()) return false;
      typed = next;
      markTyped();
      return true;
    },
    seed(from) {
      if (disposed) return;
      if (from.title !== undefined) title = from.title;
      if (from.contentJson !== undefined) typed = from.contentJson;
    },
    async setReadOnly(next, { handOverFirst = false } = {}) {
      if (next && !readOnly && handOverFirst) await commit({ evenOverLimit: true });
      readOnly = next;
      // A write owed from before the switch is still forced through by commitNow and retries.
      owed = next && handOverFirst && pending;
      if (next && !owed) {
        cancelTimer();
        setPending(false);
      }
    },
    setTrimming(next) {
      trimming = next;
    },
    commitNow: () => commit(owed ? { owed: true, evenOverLimit: true } : {}),
    async commitBeforeLeaving() {
      for (let round = 0; round < 2 && pending && !refusedTooLong; round++) await handOver.commitNow();
      await handOver.settled();
      if (lastWriteFailed) throw new HandOverFailedError("not_saved");
      if (pending) throw new HandOverFailedError(overLimit() ? "too_long" : "not_saved");
    },
    pending: () => pending,
    committing: () => running > 0,
    settled: () => (running === 0 ? Promise.resolve() : new Promise<void>((resolve) => waiters.push(resolve))),
    dispose() {
      disposed = true;
      cancelTimer();
    },
    revive() {
      disposed = false;
    },
    isDisposed: () => disposed,
  };
  return handOver;
}
