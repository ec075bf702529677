import type { PaperTheme } from "./prefsRecord";

// Mirrors the paper theme with the writer's account: a device adopts the
// account's paper, and a paper chosen on the device is sent to the account.
// A pure step from a state and an event to the next state, with at most one
// paper to adopt and one to send; the main screen holds the state and does
// the adopting and sending.

export type PaperCapability = "available" | "absent" | "unknown";

export interface PaperSyncState {
  /** The last paper taken from or confirmed by the service. */
  consumedServer: PaperTheme | null;
  /** A paper the writer chose that the service has not confirmed. */
  pending: PaperTheme | null;
  /** The paper being sent right now. */
  inFlight: PaperTheme | null;
  /** The paper whose last sending failed. */
  failed: PaperTheme | null;
  /** How many account reads may still show the previous service value (0 or 1). */
  staleGrace: number;
  staleServer: PaperTheme | null;
  online: boolean;
  capability: PaperCapability;
}

/** The account's paper row: `updatedAt` is null when the service never stored a paper. */
export interface AccountPaperRow {
  paper: PaperTheme;
  updatedAt: string | null;
}

export type PaperSyncEvent =
  | { type: "choice"; paper: PaperTheme }
  | { type: "put_ok"; paper: PaperTheme }
  | { type: "put_failed"; paper: PaperTheme }
  | { type: "account_read"; row: AccountPaperRow | null; localTheme: PaperTheme; capability: PaperCapability }
  | { type: "connection"; online: boolean }
  | { type: "capability"; capability: PaperCapability }
  | { type: "signed_out" };

export interface PaperSyncStep {
  state: PaperSyncState;
  /** A paper to store as the local theme. */
  adopt: PaperTheme | null;
  /** A paper to send to the set-preferences call. */
  send: PaperTheme | null;
}

export function initialPaperSyncState(online: boolean, capability: PaperCapability): PaperSyncState {
  return {
    consumedServer: null,
    pending: null,
    inFlight: null,
    failed: null,
    staleGrace: 0,
    staleServer: null,
    online,
    capability,
  };
}

function trySend(state: PaperSyncState): PaperSyncStep {
  const { pending } = state;
  const mayStart =
    pending !== null && state.inFlight === null && state.online && state.capability === "available" && state.failed !== pending;
  if (!mayStart) return { state, adopt: null, send: null };
  return { state: { ...state, inFlight: pending }, adopt: null, send: pending };
}

const unchanged = (state: PaperSyncState): PaperSyncStep => ({ state, adopt: null, send: null });

export function paperSyncStep(state: PaperSyncState, event: PaperSyncEvent): PaperSyncStep {
  switch (event.type) {
    case "choice":
      return trySend({ ...state, pending: event.paper, failed: null });

    case "put_ok": {
      const next: PaperSyncState = {
        ...state,
        pending: state.pending === event.paper ? null : state.pending,
        consumedServer: event.paper,
        failed: null,
        inFlight: state.inFlight === event.paper ? null : state.inFlight,
        // The next read may still show what the service held before.
        staleGrace: 1,
        staleServer: state.consumedServer,
      };
      return next.pending !== null ? trySend(next) : unchanged(next);
    }

    case "put_failed":
      // Nothing is retried until a later event.
      return unchanged({
        ...state,
        failed: event.paper,
        inFlight: state.inFlight === event.paper ? null : state.inFlight,
      });

    case "account_read": {
      const next: PaperSyncState = { ...state, capability: event.capability, failed: null };
      if (next.pending !== null) return trySend(next);
      const { row } = event;
      if (row === null || next.capability !== "available") return unchanged(next);
      if (row.updatedAt === null) {
        // The service never stored a paper: it receives this device's.
        if (event.localTheme !== row.paper && event.localTheme !== next.consumedServer) {
          return trySend({ ...next, pending: event.localTheme });
        }
        return unchanged(next);
      }
      if (row.paper === next.consumedServer) return unchanged(next);
      if (next.staleGrace > 0 && row.paper === next.staleServer) {
        return unchanged({ ...next, staleGrace: next.staleGrace - 1, staleServer: null });
      }
      return { state: { ...next, consumedServer: row.paper }, adopt: row.paper, send: null };
    }

    case "connection":
      return trySend({ ...state, online: event.online, failed: event.online ? null : state.failed });

    case "capability":
      return trySend({ ...state, capability: event.capability, failed: null });

    case "signed_out":
      return unchanged({
        ...state,
        pending: null,
        failed: null,
        inFlight: null,
        consumedServer: null,
        staleServer: null,
        staleGrace: 0,
      });
  }
}
