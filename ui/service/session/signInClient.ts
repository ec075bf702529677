import { readEnvelope } from "../errors";
import { assertBaseOrigin } from "../origin";
import {
  clientHeader,
  decodeJson,
  defaultTimeoutMs,
  encodeJson,
  exchange,
  headerOf,
  type ExchangeResponse,
  type RequestFunction,
} from "../request";
import { AuthError, NativeAuthError, type AuthErrorCode, type NativeAuthErrorCode } from "./authErrors";
import {
  nativeStartAnswerSchema,
  signedInAnswerSchema,
  type NativeExchangeRequest,
  type NativeStartAnswer,
  type NativeStartRequest,
} from "./signInContracts";

// The sign-in requests: email and password, sign-out, and the start and
// exchange of a browser sign-in. None carries a bearer token except
// sign-out; the session token arrives in the `set-auth-token` header. The
// body of a request may hold a password or a verifier: it goes into the
// request and nowhere else.

export const signInPaths = {
  email: "/api/auth/sign-in/email/",
  signOut: "/api/auth/sign-out/",
  nativeStart: "/api/v1/auth/native/start/",
  nativeExchange: "/api/v1/auth/native/exchange/",
} as const;

/** A session the service issued: the token and the account's user id. */
export interface IssuedSession {
  token: string;
  userId: string;
}

export interface SignInClient {
  /** Throws AuthError. */
  signInWithEmail(email: string, password: string): Promise<IssuedSession>;
  /** Ends token on the service; never rejects (every failure is ignored). */
  signOut(token: string): Promise<void>;
  /** Sends a checked start request. Throws NativeAuthError. */
  startNative(request: NativeStartRequest): Promise<NativeStartAnswer>;
  /** Sends a checked exchange request. Throws NativeAuthError. */
  exchangeNative(request: NativeExchangeRequest): Promise<IssuedSession>;
}

export interface SignInClientOptions {
  baseUrl: string;
  request: RequestFunction;
  timeoutMs?: number;
}

function emailRefusalCode(status: number): AuthErrorCode {
  if (status === 400 || status === 401 || status === 403) return "invalid_credentials";
  if (status === 429) return "rate_limited";
  if (status >= 500) return "server";
  return "unknown";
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

function nativeRefusal(response: ExchangeResponse): NativeAuthError {
  const envelope = readEnvelope(decodeJson(response.body));
  return new NativeAuthError(
    nativeRefusalCode(envelope?.code ?? null, response.status),
    response.status,
    envelope?.message ?? null,
  );
}

/** The account id of a sign-in answer's body, or null when it has none. */
function userIdOf(response: ExchangeResponse): string | null {
  const parsed = signedInAnswerSchema.safeParse(decodeJson(response.body));
  if (!parsed.success || parsed.data.user.id.trim() === "") return null;
  return parsed.data.user.id;
}

function sessionTokenOf(response: ExchangeResponse): string | null {
  const token = headerOf(response.headers, "set-auth-token");
  return token === null || token === "" ? null : token;
}

export function createSignInClient(options: SignInClientOptions): SignInClient {
  const { baseUrl, request } = options;
  const timeoutMs = options.timeoutMs ?? defaultTimeoutMs;

  function post(path: string, body: unknown, token: string | null = null) {
    const headers: Array<[string, string]> = [
      ["Accept", "application/json"],
      ["Content-Type", "application/json"],
      [...clientHeader],
    ];
    if (token !== null) headers.push(["Authorization", `Bearer ${token}`]);
    return exchange(request, { method: "POST", url: baseUrl + path, headers, body: encodeJson(body), timeoutMs });
  }

  async function signOut(token: string): Promise<void> {
    try {
      await post(signInPaths.signOut, {}, token);
    } catch {
      // The session ends on the desk whatever the service says.
    }
  }

  async function postNative(path: string, body: unknown): Promise<ExchangeResponse> {
    assertBaseOrigin(baseUrl);
    const result = await post(path, body);
    if (!result.ok) throw new NativeAuthError(result.failure);
    if (result.response.status !== 200) throw nativeRefusal(result.response);
    return result.response;
  }

  return {
    async signInWithEmail(email, password) {
      const result = await post(signInPaths.email, { email, password });
      if (!result.ok) throw new AuthError(result.failure);
      const { response } = result;
      if (response.status < 200 || response.status > 299) throw new AuthError(emailRefusalCode(response.status));
      const token = sessionTokenOf(response);
      if (token === null) throw new AuthError("no_token_header");
      const userId = userIdOf(response);
      if (userId === null) {
        // A token nobody will use: end it before reporting the failure.
        await signOut(token);
        throw new AuthError("no_account_id");
      }
      return { token, userId };
    },

    signOut,

    async startNative(startRequest) {
      const response = await postNative(signInPaths.nativeStart, startRequest);
      const parsed = nativeStartAnswerSchema.safeParse(decodeJson(response.body));
      if (!parsed.success) throw new NativeAuthError("unknown", response.status);
      return parsed.data;
    },

    async exchangeNative(exchangeRequest) {
      const response = await postNative(signInPaths.nativeExchange, exchangeRequest);
      const token = sessionTokenOf(response);
      const userId = userIdOf(response);
      if (token === null || userId === null) throw new NativeAuthError("unknown", response.status);
      return { token, userId };
    },
  };
}
