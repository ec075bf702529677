import { sessionErrorSentence, tokenErrorFor } from "./authErrors";
import type { IssuedSession, SignInClient } from "./signInClient";
import type { StoredSession } from "./tokenStore";

// The session of the interface, without React: restored from the vault at
// start, begun by a sign-in or an adopted token, ended on request or when
// the service rejects it. The token lives only in this closure; it is never
// part of the observable state, never shown and never logged.

export type SessionStatus = "loading" | "authed" | "anon";

/** What views may observe of the session. */
export interface SessionState {
  status: SessionStatus;
  userId: string | null;
  /** The sentence the sign-in page shows, or null. */
  error: string | null;
}

/** A token getter and 401 handler that act only while their token is still current. */
export interface BoundSession {
  getToken: () => string | null;
  handleUnauthorized: () => void;
}

export interface SessionVault {
  read(): Promise<StoredSession | null>;
  write(session: StoredSession): Promise<void>;
  clear(): Promise<void>;
}

export interface SessionStoreOptions {
  vault: SessionVault;
  signIn: Pick<SignInClient, "signInWithEmail" | "signOut">;
  /** Tells telemetry that the app is signed out. */
  onSignedOut?: () => void;
}

export const sessionExpiredSentence = "Your session expired. Sign in again.";

export interface SessionStore {
  getState(): SessionState;
  /** Calls listener after every change; returns the unsubscribe. */
  subscribe(listener: () => void): () => void;
  /** Reads the vault once; later calls do nothing. */
  start(): void;
  /** Throws the failure (AuthError, TokenStoreError), after setting `error`. */
  signIn(email: string, password: string): Promise<void>;
  /** Makes a token obtained elsewhere the session. Throws the vault's error. */
  adoptToken(token: string, userId: string): Promise<void>;
  signOut(): Promise<void>;
  handleUnauthorized(): void;
  getToken(): string | null;
  hasSession(): boolean;
  bindSession(): BoundSession;
  tokenErrorFor(error: unknown): string | null;
  clearError(): void;
}

/** One held token; compared by identity, so a new session never passes for an old one. */
interface HeldSession {
  token: string;
}

export function createSessionStore(options: SessionStoreOptions): SessionStore {
  const { vault, signIn: client } = options;
  let state: SessionState = { status: "loading", userId: null, error: null };
  let held: HeldSession | null = null;
  let started = false;
  const listeners = new Set<() => void>();

  function update(patch: Partial<SessionState>): void {
    state = { ...state, ...patch };
    for (const listener of Array.from(listeners)) listener();
  }

  function tellSignedOut(): void {
    try {
      options.onSignedOut?.();
    } catch {
      // Telemetry never stands in the way of ending a session.
    }
  }

  function hold(session: IssuedSession): void {
    held = { token: session.token };
    update({ status: "authed", userId: session.userId });
  }

  /** Stores a session the service issued; a token the vault refused is ended on the service. */
  async function keep(session: IssuedSession): Promise<void> {
    try {
      await vault.write({ token: session.token, userId: session.userId });
    } catch (error) {
      void client.signOut(session.token);
      throw error;
    }
    hold(session);
  }

  function fail(error: unknown): never {
    update({ error: sessionErrorSentence(error) });
    throw error;
  }

  function dropHeld(error: Partial<SessionState> = {}): void {
    held = null;
    update({ status: "anon", userId: null, ...error });
    tellSignedOut();
  }

  function handleUnauthorized(): void {
    if (held === null) return;
    dropHeld({ error: sessionExpiredSentence });
    vault.clear().catch(() => {
      // The next sign-in overwrites whatever stays behind.
    });
  }

  return {
    getState: () => state,

    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },

    start() {
      if (started) return;
      started = true;
      void vault.read().then(
        (stored) => {
          // A sign-in that finished first wins over what the vault held.
          if (state.status !== "loading") return;
          if (stored === null) update({ status: "anon" });
          else hold(stored);
        },
        () => {
          if (state.status === "loading") update({ status: "anon" });
        },
      );
    },

    async signIn(email, password) {
      update({ error: null });
      try {
        await keep(await client.signInWithEmail(email, password));
      } catch (error) {
        fail(error);
      }
    },

    async adoptToken(token, userId) {
      update({ error: null });
      await keep({ token, userId });
    },

    async signOut() {
      const ending = held;
      dropHeld();
      try {
        await vault.clear();
      } catch (error) {
        update({ error: sessionErrorSentence(error) });
      }
      if (ending !== null) await client.signOut(ending.token);
    },

    handleUnauthorized,

    getToken: () => held?.token ?? null,
    hasSession: () => held !== null,

    bindSession() {
      const bound = held;
      const isCurrent = () => bound !== null && held === bound;
      return {
        getToken: () => (isCurrent() ? bound!.token : null),
        handleUnauthorized: () => {
          if (isCurrent()) handleUnauthorized();
        },
      };
    },

    tokenErrorFor,

    clearError() {
      if (state.error !== null) update({ error: null });
    },
  };
}
