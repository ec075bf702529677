import { NativeAuthError } from "./authErrors";
import { callbackCode, createProofKeyPair, type WebCrypto } from "./proofKey";
import type { SignInClient } from "./signInClient";
import {
  browserSignInPaths,
  nativeExchangeRequestSchema,
  nativeStartRequestSchema,
  signInCallback,
  type NativeSignInMethod,
  type NativeStartAnswer,
} from "./signInContracts";

// The browser sign-in controller, one per app run: starts a sign-in with a
// fresh proof key, and exchanges the one-time code that comes back through
// the app's URL scheme. Each code is taken up at most once per run.

/** How a hand-off ended, for views that wait on it. */
export type SettleEvent = { ok: true } | { ok: false; code: string | null; message: string | null };

export type IgnoredReason = "not_callback" | "live_session" | "already_handled" | "no_pending";

export type CallbackOutcome =
  { outcome: "ignored"; reason: IgnoredReason } | { outcome: "failed"; code: string } | { outcome: "signed_in" };

/** What the controller needs of the session. */
export interface NativeSessionPort {
  hasSession(): boolean;
  /** Throws the vault's error when the token cannot be kept. */
  adoptToken(token: string, userId: string): Promise<void>;
  tokenErrorFor(error: unknown): string | null;
}

export interface NativeSignInController {
  /** Throws NativeAuthError, or an Error "native_auth_unavailable" when unwired. */
  start(method: NativeSignInMethod, email?: string): Promise<NativeStartAnswer>;
  cancel(): void;
  handleCallbackUrl(url: string): Promise<CallbackOutcome>;
  /** Listens to how hand-offs end; a listener first hears what ended while nobody listened. */
  onSettled(listener: (event: SettleEvent) => void): () => void;
  /** True when random bytes, SHA-256 and the URL scheme subscription are in place. */
  readonly wired: boolean;
}

export interface NativeSignInOptions {
  baseUrl: string;
  client: Pick<SignInClient, "startNative" | "exchangeNative">;
  session: NativeSessionPort;
  /** Opens a URL in the writer's browser. */
  openUrl: (url: string) => Promise<void>;
  crypto: WebCrypto;
}

export const nativeAuthUnavailable = "native_auth_unavailable";

/** The controller used where no provider is present: never wired, never starts. */
export const unwiredNativeSignIn: NativeSignInController = {
  start: () => Promise.reject(new Error(nativeAuthUnavailable)),
  cancel: () => undefined,
  handleCallbackUrl: () => Promise.resolve({ outcome: "ignored", reason: "not_callback" }),
  onSettled: () => () => undefined,
  wired: false,
};

/** The controller with `setWired`, which only its provider calls. */
export interface OwnedNativeSignInController extends NativeSignInController {
  setWired(wired: boolean): void;
}

function isBrowserSignInUrl(url: string, baseUrl: string): boolean {
  try {
    const parsed = new URL(url);
    return parsed.origin === new URL(baseUrl).origin && browserSignInPaths.includes(parsed.pathname);
  } catch {
    return false;
  }
}

export function createNativeSignIn(options: NativeSignInOptions): OwnedNativeSignInController {
  const { client, session } = options;
  let pendingVerifier: string | null = null;
  // Bumped by every start and cancel, so a start that ends after a newer
  // start or a cancel keeps no verifier.
  let generation = 0;
  let wired = false;
  const handledCodes = new Set<string>();
  const listeners = new Set<(event: SettleEvent) => void>();
  // A launch link settles while the sign-in page may not be listening yet:
  // what nobody heard goes to the next listener.
  let unheard: SettleEvent[] = [];

  function tell(listener: (event: SettleEvent) => void, event: SettleEvent): void {
    try {
      listener(event);
    } catch {
      // One view's failure does not keep the others from hearing.
    }
  }

  function settle(event: SettleEvent): void {
    if (listeners.size === 0) unheard.push(event);
    for (const listener of Array.from(listeners)) tell(listener, event);
  }

  async function start(method: NativeSignInMethod, email?: string): Promise<NativeStartAnswer> {
    pendingVerifier = null;
    const mine = ++generation;
    const { verifier, challenge } = await createProofKeyPair(options.crypto);
    const draft =
      method === "magic_link"
        ? { method, email: email ?? "", callback: signInCallback, challenge, challengeMethod: "S256" }
        : { method, callback: signInCallback, challenge, challengeMethod: "S256" };
    const checked = nativeStartRequestSchema.safeParse(draft);
    if (!checked.success) throw new NativeAuthError("invalid_request");

    const answer = await client.startNative(checked.data);
    if (answer.method === "google") {
      if (!isBrowserSignInUrl(answer.browserUrl, options.baseUrl)) throw new NativeAuthError("invalid_request");
      try {
        await options.openUrl(answer.browserUrl);
      } catch {
        throw new NativeAuthError("unknown");
      }
    }
    if (mine === generation) pendingVerifier = verifier;
    return answer;
  }

  async function handleCallbackUrl(url: string): Promise<CallbackOutcome> {
    const code = callbackCode(url);
    if (code === null) return { outcome: "ignored", reason: "not_callback" };
    if (session.hasSession()) return { outcome: "ignored", reason: "live_session" };
    if (handledCodes.has(code)) return { outcome: "ignored", reason: "already_handled" };
    const verifier = pendingVerifier;
    if (verifier === null) {
      settle({ ok: false, code: "no_pending", message: null });
      return { outcome: "ignored", reason: "no_pending" };
    }
    // Marked before the exchange, so a second delivery never exchanges again.
    handledCodes.add(code);

    let issued;
    try {
      const checked = nativeExchangeRequestSchema.safeParse({ code, verifier });
      if (!checked.success) throw new NativeAuthError("invalid_request");
      issued = await client.exchangeNative(checked.data);
    } catch (error) {
      const failure = error instanceof NativeAuthError ? error.code : "unknown";
      settle({ ok: false, code: failure, message: null });
      return { outcome: "failed", code: failure };
    }

    try {
      await session.adoptToken(issued.token, issued.userId);
    } catch (error) {
      settle({ ok: false, code: "keychain", message: session.tokenErrorFor(error) });
      return { outcome: "failed", code: "keychain" };
    }
    pendingVerifier = null;
    settle({ ok: true });
    return { outcome: "signed_in" };
  }

  return {
    start,
    cancel() {
      generation++;
      pendingVerifier = null;
    },
    handleCallbackUrl,
    onSettled(listener) {
      listeners.add(listener);
      const missed = unheard;
      unheard = [];
      for (const event of missed) tell(listener, event);
      return () => {
        listeners.delete(listener);
      };
    },
    get wired() {
      return wired;
    },
    setWired(value) {
      wired = value;
    },
  };
}
