import { buildSettings } from "../../platform/buildSettings";
import { tokenClear, tokenGet, tokenSet } from "../../platform/host/vault";

// The token client: keeps the writer's session in the host's credential store
// as a small versioned record, and turns every failure into one of a closed
// list of codes. The session holder is its only user.

/** Every way the vault can fail. The host rejects with the same strings. */
export const tokenStoreCodes = [
  "keychain_unsupported",
  "keychain_unavailable",
  "keychain_denied",
  "keychain_failed",
  "empty_token",
  "empty_account",
  "invalid_origin",
  "ipc_unavailable",
] as const;
export type TokenStoreCode = (typeof tokenStoreCodes)[number];

const sentences: Record<TokenStoreCode, string> = {
  keychain_unsupported: "This platform has no supported credential store.",
  keychain_unavailable: "The system keychain is not available right now.",
  keychain_denied: "Kovani could not use the system keychain — access was refused.",
  keychain_failed: "Kovani could not reach the system keychain.",
  empty_token: "The server did not return a session token.",
  empty_account: "Kovani signed you in but did not say which account it was. Try again.",
  invalid_origin: "This copy of Kovani cannot keep a session for the server it is set up for.",
  ipc_unavailable: "Kovani could not reach the system keychain.",
};

/** The sentence the writer is shown for a code. */
export function tokenStoreSentence(code: TokenStoreCode): string {
  return sentences[code];
}

/** A failure of the vault; its message is the code, never the token. */
export class TokenStoreError extends Error {
  constructor(readonly code: TokenStoreCode) {
    super(code);
    this.name = "TokenStoreError";
  }
}

/** What the vault keeps for the signed-in writer. */
export interface StoredSession {
  token: string;
  userId: string;
}

function isTokenStoreCode(text: string): text is TokenStoreCode {
  return (tokenStoreCodes as readonly string[]).includes(text);
}

/**
 * The code of a rejection from the host: its text (the string itself, an
 * error's message, else the empty text) when that is one of the codes,
 * otherwise ipc_unavailable. The bridge's own "host_unavailable" lands there.
 */
export function tokenStoreCodeOf(reason: unknown): TokenStoreCode {
  const text = typeof reason === "string" ? reason : reason instanceof Error ? reason.message : "";
  return isTokenStoreCode(text) ? text : "ipc_unavailable";
}

function isBlank(value: unknown): boolean {
  return typeof value !== "string" || value.trim() === "";
}

// Read when called, not at load: the settings are checked at boot, after
// this module may already have been imported. Invalid settings stop the boot,
// so by the time the vault is used this cannot throw.
function vaultOrigin(): string {
  return new URL(buildSettings().apiBaseUrl).origin;
}

// Keys in this order, always: the record text is the stored secret as is.
function sessionRecordText(session: StoredSession): string {
  return JSON.stringify({ v: 1, token: session.token, userId: session.userId });
}

/** The session in a record text, or null when the record is not valid. */
function parseSessionRecord(text: string): StoredSession | null {
  let record: unknown;
  try {
    record = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof record !== "object" || record === null || Array.isArray(record)) return null;
  const { v, token, userId } = record as Record<string, unknown>;
  if (v !== 1 || isBlank(token) || isBlank(userId)) return null;
  return { token: token as string, userId: userId as string };
}

/**
 * The stored session, or null when there is none. Never rejects: a vault
 * that cannot be read, or a record that is not valid, reads as no session so
 * that the program starts signed out. An invalid record is left in place for
 * the next sign-in to overwrite.
 */
export async function readSession(): Promise<StoredSession | null> {
  const origin = vaultOrigin();
  let text: string | null;
  try {
    text = await tokenGet(origin);
  } catch {
    return null;
  }
  return text === null ? null : parseSessionRecord(text);
}

/**
 * Stores the session, replacing any earlier one. Throws TokenStoreError:
 * empty_token for a blank token and empty_account for a blank user id (both
 * before the host is asked), else the host's code or ipc_unavailable.
 */
export async function writeSession(session: StoredSession): Promise<void> {
  if (isBlank(session.token)) throw new TokenStoreError("empty_token");
  if (isBlank(session.userId)) throw new TokenStoreError("empty_account");
  const origin = vaultOrigin();
  const text = sessionRecordText(session);
  try {
    await tokenSet(origin, text);
  } catch (reason) {
    throw new TokenStoreError(tokenStoreCodeOf(reason));
  }
}

/**
 * Deletes the stored session; succeeds also when there was none. Throws
 * TokenStoreError with the host's code or ipc_unavailable.
 */
export async function clearSession(): Promise<void> {
  const origin = vaultOrigin();
  try {
    await tokenClear(origin);
  } catch (reason) {
    throw new TokenStoreError(tokenStoreCodeOf(reason));
  }
}
