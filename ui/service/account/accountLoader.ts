import { DeskApiError } from "../errors";
import type { AccountRecord } from "../contracts/account";

// Keeps the account record fresh without flooding the service: unforced
// loads at most every 30000 ms, one request in flight, forced loads during
// a flight folded into one follow-up, and a stuck mark after a refusal that
// retrying would not mend.

export type AccountReport =
  { kind: "request" } | { kind: "loaded"; account: AccountRecord } | { kind: "failed" } | { kind: "signed_out" };

export interface AccountLoaderOptions {
  fetchAccount: () => Promise<AccountRecord>;
  report: (report: AccountReport) => void;
  now?: () => number;
  minIntervalMs?: number;
}

export interface AccountLoader {
  /**
   * Loads the account. Resolves when the load (and any follow-up) is over;
   * never rejects: outcomes arrive as reports.
   */
  load(force?: boolean): Promise<void>;
  /** Drops every later report. */
  close(): void;
}

export const accountMinIntervalMs = 30000;

export function createAccountLoader(options: AccountLoaderOptions): AccountLoader {
  const now = options.now ?? Date.now;
  const minIntervalMs = options.minIntervalMs ?? accountMinIntervalMs;
  let running: Promise<void> | null = null;
  let followUp = false;
  let stuck = false;
  let lastStart: number | null = null;
  let closed = false;

  function report(value: AccountReport): void {
    if (!closed) options.report(value);
  }

  async function loadOnce(): Promise<void> {
    lastStart = now();
    report({ kind: "request" });
    try {
      const account = await options.fetchAccount();
      stuck = false;
      report({ kind: "loaded", account });
    } catch (error) {
      const apiError = error instanceof DeskApiError ? error : null;
      if (apiError !== null && !apiError.retryable) stuck = true;
      report({ kind: apiError?.code === "unauthorized" ? "signed_out" : "failed" });
    }
  }

  async function run(): Promise<void> {
    try {
      await loadOnce();
      while (followUp && !closed) {
        followUp = false;
        await loadOnce();
      }
    } finally {
      followUp = false;
      running = null;
    }
  }

  return {
    load(force = false) {
      if (running !== null) {
        if (force) followUp = true;
        return running;
      }
      if (!force) {
        if (stuck) return Promise.resolve();
        if (lastStart !== null && now() - lastStart < minIntervalMs) return Promise.resolve();
      }
      running = run();
      return running;
    },
    close() {
      closed = true;
    },
  };
}
