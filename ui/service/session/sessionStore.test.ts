import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setHostBridgeForTests } from "../../platform/host";
import { fakeRequestFunction, sentHeader, type RecordedRequest, type ScriptedAnswer } from "../fakeRequestFunction";
import { AuthError, type AuthErrorCode } from "./authErrors";
import { fakeSessionHost, sessionRecord, type FakeSessionHost } from "./fakeSessionHost";
import { createSignInClient } from "./signInClient";
import { createSessionStore, sessionExpiredSentence, type SessionStore } from "./sessionStore";
import { clearSession, readSession, TokenStoreError, writeSession } from "./tokenStore";

// The session over the real token client (on a stand-in host) and the real
// sign-in requests (on a stand-in HTTP client).

let host: FakeSessionHost;
let answer: (request: RecordedRequest) => ScriptedAnswer;
let requests: RecordedRequest[];
let store: SessionStore;
let signedOutTold: number;

const signedInAnswer = (token: string, id = "user-1"): ScriptedAnswer => ({
  status: 200,
  headers: [["set-auth-token", token]],
  body: { user: { id } },
});

function signOutRequests(): RecordedRequest[] {
  return requests.filter((request) => request.url.endsWith("/api/auth/sign-out/"));
}

beforeEach(() => {
  host = fakeSessionHost();
  setHostBridgeForTests(host.bridge);
  answer = (request) => (request.url.endsWith("/sign-out/") ? { status: 200, body: { success: true } } : signedInAnswer("tok-1"));
  const fake = fakeRequestFunction((request) => answer(request));
  requests = fake.requests;
  signedOutTold = 0;
  store = createSessionStore({
    vault: { read: readSession, write: writeSession, clear: clearSession },
    signIn: createSignInClient({ baseUrl: "http://localhost:3022", request: fake.fetchImpl }),
    onSignedOut: () => signedOutTold++,
  });
});

afterEach(() => {
  setHostBridgeForTests(null);
});

async function started(): Promise<void> {
  store.start();
  await vi.waitFor(() => expect(store.getState().status).not.toBe("loading"));
}

describe("start-up", () => {
  it("is loading until the vault answers", () => {
    host.bridge.handle("token_get", () => new Promise(() => undefined));
    store.start();
    expect(store.getState()).toEqual({ status: "loading", userId: null, error: null });
  });

  it("restores a stored session", async () => {
    host.vault.secret = sessionRecord("tok-stored", "user-9");
    await started();
    expect(store.getState()).toEqual({ status: "authed", userId: "user-9", error: null });
    expect(store.getToken()).toBe("tok-stored");
  });

  it.each([
    ["no record", () => undefined],
    ["an unreadable record", () => (host.vault.secret = "{not json")],
    ["a failing read", () => host.bridge.handle("token_get", () => Promise.reject("keychain_denied"))],
  ])("is anon with %s, without a message", async (_case, arrange) => {
    arrange();
    await started();
    expect(store.getState()).toEqual({ status: "anon", userId: null, error: null });
    expect(store.hasSession()).toBe(false);
  });

  it("reads the vault once however often it is started", async () => {
    store.start();
    store.start();
    await started();
    expect(host.bridge.callsOf("token_get")).toHaveLength(1);
  });
});

describe("signIn", () => {
  it("keeps the token in the vault, then holds it", async () => {
    await started();
    await store.signIn("writer@example.com", "secret");
    expect(store.getState()).toEqual({ status: "authed", userId: "user-1", error: null });
    expect(host.vault.secret).toBe(sessionRecord("tok-1", "user-1"));
    expect(store.getToken()).toBe("tok-1");
  });

  const failures: Array<[string, ScriptedAnswer, AuthErrorCode, string]> = [
    ["a refused password", { status: 401 }, "invalid_credentials", "That email and password did not match an account."],
    ["too many attempts", { status: 429 }, "rate_limited", "Too many attempts. Wait a minute and try again."],
    ["no answer", { reject: "network" }, "network", "Kovani could not be reached. Check your connection."],
    ["a server failure", { status: 502 }, "server", "Kovani had a problem signing you in. Try again shortly."],
    ["an odd status", { status: 418 }, "unknown", "Sign-in failed."],
    [
      "an answer without the token header",
      { status: 200, body: { user: { id: "user-1" } } },
      "no_token_header",
      "This Kovani server did not issue a session token for the app.",
    ],
    [
      "an answer without the account id",
      { status: 200, headers: [["set-auth-token", "tok-x"]], body: { user: {} } },
      "no_account_id",
      "Kovani signed you in but did not say which account it was. Try again.",
    ],
  ];

  it.each(failures)("shows the sentence for %s and passes the failure on", async (_case, script, code, sentence) => {
    await started();
    answer = (request) => (request.url.endsWith("/sign-out/") ? { status: 200, body: {} } : script);
    const failure = await store.signIn("a@b.co", "pw").catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(AuthError);
    expect((failure as AuthError).code).toBe(code);
    expect(store.getState()).toEqual({ status: "anon", userId: null, error: sentence });
    expect(host.vault.secret).toBeNull();
  });

  it("clears the last message when a new sign-in begins", async () => {
    await started();
    answer = () => ({ status: 401 });
    await store.signIn("a@b.co", "pw").catch(() => undefined);
    let seenWhileSending: string | null | undefined;
    answer = () => {
      seenWhileSending = store.getState().error;
      return signedInAnswer("tok-2");
    };
    await store.signIn("a@b.co", "pw");
    expect(seenWhileSending).toBeNull();
  });

  it("stays anon, shows the vault's sentence and ends the new token when the vault refuses it", async () => {
    await started();
    host.bridge.handle("token_set", () => Promise.reject("keychain_denied"));
    const failure = await store.signIn("a@b.co", "pw").catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(TokenStoreError);
    expect(store.getState()).toEqual({
      status: "anon",
      userId: null,
      error: "Kovani could not use the system keychain — access was refused.",
    });
    expect(store.getToken()).toBeNull();
    await vi.waitFor(() => expect(signOutRequests()).toHaveLength(1));
    expect(sentHeader(signOutRequests()[0], "authorization")).toBe("Bearer tok-1");
  });

  it("does not wait for the service to end a refused token", async () => {
    await started();
    host.bridge.handle("token_set", () => Promise.reject("keychain_failed"));
    answer = (request) => (request.url.endsWith("/sign-out/") ? { hang: true } : signedInAnswer("tok-1"));
    await expect(store.signIn("a@b.co", "pw")).rejects.toBeInstanceOf(TokenStoreError);
  });
});

describe("adoptToken", () => {
  it("makes a token from elsewhere the session", async () => {
    await started();
    await store.adoptToken("tok-native", "user-5");
    expect(store.getState()).toEqual({ status: "authed", userId: "user-5", error: null });
    expect(host.vault.secret).toBe(sessionRecord("tok-native", "user-5"));
  });

  it("passes the vault's error on and ends the token on the service", async () => {
    await started();
    host.bridge.handle("token_set", () => Promise.reject("keychain_unavailable"));
    const failure = await store.adoptToken("tok-native", "user-5").catch((error: unknown) => error);
    expect((failure as TokenStoreError).code).toBe("keychain_unavailable");
    expect(store.getState().status).toBe("anon");
    expect(store.tokenErrorFor(failure)).toBe("The system keychain is not available right now.");
    await vi.waitFor(() => expect(sentHeader(signOutRequests()[0], "authorization")).toBe("Bearer tok-native"));
  });
});

describe("signOut", () => {
  it("ends the session here, clears the vault, tells telemetry, then ends the token on the service", async () => {
    host.vault.secret = sessionRecord("tok-stored", "user-9");
    await started();
    await store.signOut();
    expect(store.getState()).toEqual({ status: "anon", userId: null, error: null });
    expect(store.getToken()).toBeNull();
    expect(host.vault.secret).toBeNull();
    expect(signedOutTold).toBe(1);
    expect(signOutRequests()).toHaveLength(1);
    expect(signOutRequests()[0]?.body).toEqual({});
    expect(sentHeader(signOutRequests()[0], "authorization")).toBe("Bearer tok-stored");
  });

  it("signs out anyway when the vault cannot be cleared, and says why", async () => {
    host.vault.secret = sessionRecord("tok-stored", "user-9");
    await started();
    host.bridge.handle("token_clear", () => Promise.reject("keychain_denied"));
    await store.signOut();
    expect(store.getState()).toEqual({
      status: "anon",
      userId: null,
      error: "Kovani could not use the system keychain — access was refused.",
    });
    expect(signOutRequests()).toHaveLength(1);
  });

  it("ignores a failing sign-out request", async () => {
    host.vault.secret = sessionRecord("tok-stored", "user-9");
    await started();
    answer = () => ({ reject: "network" });
    await expect(store.signOut()).resolves.toBeUndefined();
    expect(store.getState().status).toBe("anon");
  });

  it("sends nothing to the service without a token", async () => {
    await started();
    await store.signOut();
    expect(requests).toHaveLength(0);
  });
});

describe("handleUnauthorized", () => {
  it("ends the session with the expiry sentence and clears the vault, without telling the service", async () => {
    host.vault.secret = sessionRecord("tok-stored", "user-9");
    await started();
    store.handleUnauthorized();
    expect(store.getState()).toEqual({ status: "anon", userId: null, error: sessionExpiredSentence });
    expect(sessionExpiredSentence).toBe("Your session expired. Sign in again.");
    expect(signedOutTold).toBe(1);
    await vi.waitFor(() => expect(host.vault.secret).toBeNull());
    expect(requests).toHaveLength(0);
  });

  it("does nothing without a session", async () => {
    await started();
    store.handleUnauthorized();
    expect(store.getState()).toEqual({ status: "anon", userId: null, error: null });
    expect(signedOutTold).toBe(0);
    expect(host.bridge.callsOf("token_clear")).toHaveLength(0);
  });

  it("ignores a vault that cannot be cleared", async () => {
    host.vault.secret = sessionRecord("tok-stored", "user-9");
    await started();
    host.bridge.handle("token_clear", () => Promise.reject("keychain_failed"));
    store.handleUnauthorized();
    await vi.waitFor(() => expect(host.bridge.callsOf("token_clear")).toHaveLength(1));
    expect(store.getState().error).toBe(sessionExpiredSentence);
  });
});

describe("bindSession", () => {
  it("hands out its token only while it is current, so an old 401 cannot end a newer session", async () => {
    await started();
    await store.signIn("a@b.co", "pw");
    const first = store.bindSession();
    expect(first.getToken()).toBe("tok-1");

    await store.signOut();
    expect(first.getToken()).toBeNull();
    answer = (request) => (request.url.endsWith("/sign-out/") ? { status: 200, body: {} } : signedInAnswer("tok-2", "user-1"));
    await store.signIn("a@b.co", "pw");
    const second = store.bindSession();

    first.handleUnauthorized();
    expect(store.getState()).toEqual({ status: "authed", userId: "user-1", error: null });
    expect(first.getToken()).toBeNull();
    expect(second.getToken()).toBe("tok-2");

    second.handleUnauthorized();
    expect(store.getState()).toEqual({ status: "anon", userId: null, error: sessionExpiredSentence });
  });

  it("binds nothing while signed out", async () => {
    await started();
    const bound = store.bindSession();
    await store.signIn("a@b.co", "pw");
    expect(bound.getToken()).toBeNull();
    bound.handleUnauthorized();
    expect(store.getState().status).toBe("authed");
  });
});

describe("messages", () => {
  it("clearError removes the sentence", async () => {
    await started();
    answer = () => ({ status: 401 });
    await store.signIn("a@b.co", "pw").catch(() => undefined);
    store.clearError();
    expect(store.getState().error).toBeNull();
  });

  it("tokenErrorFor answers only for vault errors", () => {
    expect(store.tokenErrorFor(new TokenStoreError("invalid_origin"))).toBe(
      "This copy of Kovani cannot keep a session for the server it is set up for.",
    );
    expect(store.tokenErrorFor(new AuthError("network"))).toBeNull();
    expect(store.tokenErrorFor("keychain_denied")).toBeNull();
  });

  it("notifies subscribers of every change until they unsubscribe", async () => {
    const seen: string[] = [];
    const stop = store.subscribe(() => seen.push(store.getState().status));
    await started();
    await store.signIn("a@b.co", "pw");
    stop();
    await store.signOut();
    expect(seen).toEqual(["anon", "anon", "authed"]);
  });
});
