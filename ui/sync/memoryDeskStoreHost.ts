import type { DeskStoreHost } from "./deskStore";

// An in-memory stand-in for the host's store commands, for tests and
// benchmarks that run the desk store outside the host. Like the host it
// refuses malformed names and replaces a file only when a write succeeds.

export interface MemoryDeskStoreHost extends DeskStoreHost {
  /** The files on "disk", by name. */
  readonly files: Map<string, string>;
  /** Every write handed over, in order, whether it succeeded or not. */
  readonly writes: { name: string; contents: string }[];
  /** Names read, in order. */
  readonly reads: string[];
  /** The next reads reject with these codes, one each. */
  failReads(...codes: string[]): void;
  /** The next writes that are not held reject with these codes, one each, leaving the file as it was. */
  failWrites(...codes: string[]): void;
  /** While held, writes wait until `completeWrite` finishes them one by one. */
  holdWrites(held: boolean): void;
  /** Writes handed over and not yet finished while held. */
  heldWriteCount(): number;
  /**
   * Finishes the oldest held write, failing it with `failure` when given,
   * then lets its callers and the next write run.
   */
  completeWrite(failure?: string): Promise<void>;
}

const deskStoreFileNamePattern = /^kovani-desk-[0-9a-f]{8}-[0-9a-f]{8}\.json$/;

/** Waits until promise callbacks and timers already due have run. */
export function settle(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

export function createMemoryDeskStoreHost(initialFiles: Record<string, string> = {}): MemoryDeskStoreHost {
  const files = new Map(Object.entries(initialFiles));
  const writes: { name: string; contents: string }[] = [];
  const reads: string[] = [];
  const readFailures: string[] = [];
  const writeFailures: string[] = [];
  const held: ((failure: string | undefined) => void)[] = [];
  let holding = false;

  return {
    files,
    writes,
    reads,
    storeRead(name) {
      reads.push(name);
      if (!deskStoreFileNamePattern.test(name)) return Promise.reject("store_bad_name");
      const failure = readFailures.shift();
      if (failure !== undefined) return Promise.reject(failure);
      return Promise.resolve(files.get(name) ?? null);
    },
    storeWrite(name, contents) {
      writes.push({ name, contents });
      if (!deskStoreFileNamePattern.test(name)) return Promise.reject("store_bad_name");
      return new Promise<void>((resolve, reject) => {
        const finish = (failure: string | undefined) => {
          if (failure !== undefined) return reject(failure);
          files.set(name, contents);
          resolve();
        };
        if (holding) held.push(finish);
        else finish(writeFailures.shift());
      });
    },
    failReads(...codes) {
      readFailures.push(...codes);
    },
    failWrites(...codes) {
      writeFailures.push(...codes);
    },
    holdWrites(hold) {
      holding = hold;
    },
    heldWriteCount() {
      return held.length;
    },
    async completeWrite(failure) {
      const next = held.shift();
      if (next === undefined) throw new Error("no write is waiting");
      next(failure);
      await settle();
    },
  };
}
