import { TokenStoreError, tokenStoreSentence } from "./tokenStore";

// The two errors of signing in, and the one sentence the sign-in page shows
// for any failure of a session operation.

/** Every way an email and password sign-in can fail. */
export const authErrorCodes = [
  "invalid_credentials",
  "rate_limited",
  "network",
  "timeout",
  "server",
  "no_token_header",
  "no_account_id",
  "unknown",
] as const;
export type AuthErrorCode = (typeof authErrorCodes)[number];

/** A failed email and password sign-in; its message is its code. */
export class AuthError extends Error {
  constructor(readonly code: AuthErrorCode) {
    super(code);
    this.name = "AuthError";
  }
}

/** Every way a browser sign-in request (start or exchange) can fail. */
export const nativeAuthErrorCodes = [
  "handoff_expired",
  "apple_rejected",
  "not_available",
  "unauthorized",
  "invalid_request",
  "rate_limited",
  "server_error",
  "unknown",
  "timeout",
  "network",
] as const;
export type NativeAuthErrorCode = (typeof nativeAuthErrorCodes)[number];

/** A failed browser sign-in request. */
export class NativeAuthError extends Error {
  constructor(
    readonly code: NativeAuthErrorCode,
    /** The refusal's status; null when nothing was received or nothing was sent. */
    readonly status: number | null = null,
    /** The envelope's `message`, or null. */
    readonly serverMessage: string | null = null,
  ) {
    super(`native auth: ${code}`);
    this.name = "NativeAuthError";
  }
}

const authSentences: Record<AuthErrorCode, string> = {
  invalid_credentials: "That email and password did not match an account.",
  rate_limited: "Too many attempts. Wait a minute and try again.",
  network: "Kovani could not be reached. Check your connection.",
  timeout: "Kovani took too long to answer. Try again.",
  server: "Kovani had a problem signing you in. Try again shortly.",
  no_token_header: "This Kovani server did not issue a session token for the app.",
  no_account_id: "Kovani signed you in but did not say which account it was. Try again.",
  unknown: "Sign-in failed.",
};

export function authErrorSentence(code: AuthErrorCode): string {
  return authSentences[code];
}

export const somethingWentWrong = "Something went wrong.";

/** The sentence for a failure of a session operation: sign-in, vault, or anything else. */
export function sessionErrorSentence(error: unknown): string {
  if (error instanceof AuthError) return authErrorSentence(error.code);
  if (error instanceof TokenStoreError) return tokenStoreSentence(error.code);
  return somethingWentWrong;
}

/** The vault's sentence for a vault error, or null for any other error. */
export function tokenErrorFor(error: unknown): string | null {
  return error instanceof TokenStoreError ? tokenStoreSentence(error.code) : null;
}
