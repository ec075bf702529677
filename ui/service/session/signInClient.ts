import { headerValue } from "../../platform/host/http";
import type { HeaderPairs, RequestFunction } from "../request";
import { createServiceClient, type ServiceClient } from "../serviceClient";
import { AuthError, NativeAuthError, authErrorOf, nativeAuthErrorOf } from "./authErrors";
import type { NativeExchangeRequest, NativeStartAnswer, NativeStartRequest } from "./signInContracts";

// The sign-in requests: email and password, sign-out, and the start and
// exchange of a browser sign-in, over the service client. None carries a
// bearer token except sign-out; the session token arrives in the
// `set-auth-token` header. The body of a request may hold a password or a
// verifier: it goes into the request and nowhere else.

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

function sessionTokenOf(headers: HeaderPairs): string | null {
  const token = headerValue(headers, "set-auth-token");
  return token === null || token === "" ? null : token;
}

export function createSignInClient(options: SignInClientOptions): SignInClient {
  // Built at the first request, so that an origin breaking the base-origin
  // rule fails that request rather than the page that holds the client.
  let built: ServiceClient | null = null;
  function client(): ServiceClient {
    built ??= createServiceClient({
      baseUrl: options.baseUrl,
      fetchImpl: options.request,
      timeoutMs: options.timeoutMs,
    });
    return built;
  }

  async function signOut(token: string): Promise<void> {
    try {
      await client().call("signOut", { body: {}, token });
    } catch {
      // The session ends on the desk whatever the service says.
    }
  }

  return {
    async signInWithEmail(email, password) {
      const result = await client().call("signInWithEmail", { body: { email, password } });
      if (!result.ok) throw authErrorOf(result.failure);
      const token = sessionTokenOf(result.headers);
      if (token === null) throw new AuthError("no_token_header");
      if (result.value === null) {
        // A token nobody will use: end it before reporting the failure.
        await signOut(token);
        throw new AuthError("no_account_id");
      }
      return { token, userId: result.value };
    },

    signOut,

    async startNative(startRequest) {
      const result = await client().call("startNative", { body: startRequest });
      if (!result.ok) throw nativeAuthErrorOf(result.failure);
      return result.value;
    },

    async exchangeNative(exchangeRequest) {
      const result = await client().call("exchangeNative", { body: exchangeRequest });
      if (!result.ok) throw nativeAuthErrorOf(result.failure);
      const token = sessionTokenOf(result.headers);
      if (token === null || result.value === null) throw new NativeAuthError("unknown", result.status);
      return { token, userId: result.value };
    },
  };
}
