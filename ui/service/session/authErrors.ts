import type { ServiceFailure } from "../errors";
import { TokenStoreError, tokenStoreSentence } from "./tokenStore";

// The two errors of signing in, as views of the service client's failure,
// and the one sentence the sign-in page shows for any failure of a session
// operation.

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

/** The code of a refused email sign-in: the status alone tells. */
export function emailRefusalCode(status: number): AuthErrorCode {
  if (status === 400 || status === 401 || status === 403) return "invalid_credentials";
  if (status === 429) return "rate_limited";
  if (status >= 500) return "server";
  return "unknown";
}

/** Email sign-in's view of a failure. */
export function authErrorOf(failure: ServiceFailure): AuthError {
  switch (failure.kind) {
    case "timeout":
    case "network":
      return new AuthError(failure.kind);
    case "refused":
      return new AuthError(emailRefusalCode(failure.status));
    case "no_token":
    case "invalid_request":
    case "malformed":
    case "contract":
      return new AuthError("unknown");
  }
}

/** The code of a refused browser sign-in request: the envelope's code first, then the status. */
export function nativeRefusalCode(envelopeCode: string | null, status: number): NativeAuthErrorCode {
  if (envelopeCode === "handoff_expired" || envelopeCode === "apple_rejected" || envelopeCode === "not_available") {
    return envelopeCode;
  }
  if (envelopeCode === "unauthorized" || status === 401) return "unauthorized";
  if (envelopeCode === "invalid_request" || status === 400) return "invalid_request";
  if (envelopeCode === "rate_limited" || status === 429) return "rate_limited";
  if (status >= 500) return "server_error";
  return "unknown";
}

/** The browser sign-in requests' view of a failure. */
export function nativeAuthErrorOf(failure: ServiceFailure): NativeAuthError {
  switch (failure.kind) {
    case "no_token":
      return new NativeAuthError("unauthorized");
    case "invalid_request":
      return new NativeAuthError("invalid_request");
    case "timeout":
    case "network":
      return new NativeAuthError(failure.kind);
    case "malformed":
    case "contract":
      return new NativeAuthError("unknown", failure.status);
    case "refused": {
      const { envelope, status } = failure;
      return new NativeAuthError(nativeRefusalCode(envelope?.code ?? null, status), status, envelope?.message ?? null);
    }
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
