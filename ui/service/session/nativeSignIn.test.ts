import { beforeEach, describe, expect, it, vi } from "vitest";
import { fakeRequestFunction, type RecordedRequest, type ScriptedAnswer } from "../fakeRequestFunction";
import { NativeAuthError } from "./authErrors";
import { createNativeSignIn, unwiredNativeSignIn, type SettleEvent } from "./nativeSignIn";
import { base64Url, platformCrypto } from "./proofKey";
import { createSignInClient } from "./signInClient";
import { TokenStoreError, tokenStoreSentence } from "./tokenStore";

const origin = "https://kovani.example";
const googleUrl = `${origin}/api/v1/auth/native/google/?flow=f1`;
const codeA = "codeAAAAAAAAAAAAAAAA";
const codeB = "codeBBBBBBBBBBBBBBBB";
const callbackFor = (code: string) => `kovani://auth/callback?code=${code}`;

let startAnswer: ScriptedAnswer;
let exchangeAnswer: ScriptedAnswer;
let requests: RecordedRequest[];
let opened: string[];
let openFails: boolean;
let session: { held: boolean; adopted: Array<[string, string]>; refuse: unknown };
let settled: SettleEvent[];

function controller() {
  const fake = fakeRequestFunction((request) => (request.url.endsWith("/start/") ? startAnswer : exchangeAnswer));
  requests = fake.requests;
  const created = createNativeSignIn({
    baseUrl: origin,
    client: createSignInClient({ baseUrl: origin, request: fake.fetchImpl }),
    session: {
      hasSession: () => session.held,
      adoptToken: async (token, userId) => {
        if (session.refuse !== null) throw session.refuse;
        session.adopted.push([token, userId]);
        session.held = true;
      },
      tokenErrorFor: (error) => (error instanceof TokenStoreError ? tokenStoreSentence(error.code) : null),
    },
    openUrl: async (url) => {
      if (openFails) throw "failed";
      opened.push(url);
    },
    crypto: platformCrypto()!,
  });
  created.onSettled((event) => settled.push(event));
  return created;
}

beforeEach(() => {
  startAnswer = { status: 200, body: { method: "google", browserUrl: googleUrl } };
  exchangeAnswer = { status: 200, headers: [["set-auth-token", "tok-native"]], body: { user: { id: "user-7" } } };
  opened = [];
  openFails = false;
  session = { held: false, adopted: [], refuse: null };
  settled = [];
});

const exchanges = () => requests.filter((request) => request.url.endsWith("/exchange/"));
const startBody = (index = 0) => requests.filter((r) => r.url.endsWith("/start/"))[index]?.body as Record<string, unknown>;

async function sha256(text: string): Promise<string> {
  return base64Url(new Uint8Array(await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text))));
}

async function failureOf(promise: Promise<unknown>): Promise<unknown> {
  return promise.then(
    () => {
      throw new Error("expected a failure");
    },
    (error: unknown) => error,
  );
}

describe("start", () => {
  it("asks for a Google sign-in with a fresh proof key and opens the browser at the service's page", async () => {
    const signIn = controller();
    await expect(signIn.start("google")).resolves.toEqual({ method: "google", browserUrl: googleUrl });
    const body = startBody();
    expect(Object.keys(body).sort()).toEqual(["callback", "challenge", "challengeMethod", "method"]);
    expect(body).toMatchObject({ method: "google", callback: "kovani://auth/callback", challengeMethod: "S256" });
    expect(body.challenge).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(opened).toEqual([googleUrl]);
  });

  it("asks for a sign-in link for the email and opens nothing", async () => {
    startAnswer = { status: 200, body: { method: "magic_link", sent: true } };
    const signIn = controller();
    await expect(signIn.start("magic_link", "writer@example.com")).resolves.toEqual({ method: "magic_link", sent: true });
    expect(startBody()).toMatchObject({ method: "magic_link", email: "writer@example.com" });
    expect(opened).toEqual([]);
  });

  it.each([
    ["a malformed email", "not-an-email"],
    ["no email", undefined],
    ["an email over 254 characters", `${"a".repeat(250)}@b.co`],
  ])("refuses a link request with %s before sending", async (_case, email) => {
    const signIn = controller();
    const failure = await failureOf(signIn.start("magic_link", email));
    expect(failure).toBeInstanceOf(NativeAuthError);
    expect(failure).toMatchObject({ code: "invalid_request", status: null });
    expect(requests).toHaveLength(0);
  });

  it.each([
    ["another origin", "https://evil.example/api/v1/auth/native/google/?flow=f1"],
    ["another port", "https://kovani.example:8443/api/v1/auth/native/google/"],
    ["the service's other path", `${origin}/account/?flow=f1`],
    ["a path that only starts the same", `${origin}/api/v1/auth/native/google/extra`],
  ])("opens nothing when the browser URL is on %s", async (_case, browserUrl) => {
    startAnswer = { status: 200, body: { method: "google", browserUrl } };
    const signIn = controller();
    expect(await failureOf(signIn.start("google"))).toMatchObject({ code: "invalid_request" });
    expect(opened).toEqual([]);
    // Nothing is pending, so a code that comes back is not exchanged.
    await expect(signIn.handleCallbackUrl(callbackFor(codeA))).resolves.toEqual({
      outcome: "ignored",
      reason: "no_pending",
    });
  });

  it("accepts the landing page as the browser URL", async () => {
    startAnswer = { status: 200, body: { method: "google", browserUrl: `${origin}/api/v1/auth/native/landing/?flow=x` } };
    await controller().start("google");
    expect(opened).toEqual([`${origin}/api/v1/auth/native/landing/?flow=x`]);
  });

  it("fails when the browser cannot be opened, and keeps no verifier", async () => {
    openFails = true;
    const signIn = controller();
    expect(await failureOf(signIn.start("google"))).toBeInstanceOf(NativeAuthError);
    await expect(signIn.handleCallbackUrl(callbackFor(codeA))).resolves.toMatchObject({ reason: "no_pending" });
  });

  it("passes a refusal on with its status and the service's message", async () => {
    startAnswer = { status: 429, body: { error: { code: "rate_limited", message: "Wait a little." } } };
    const failure = await failureOf(controller().start("google"));
    expect(failure).toMatchObject({ code: "rate_limited", status: 429, serverMessage: "Wait a little." });
  });
});

describe("handling callback URLs", () => {
  it("exchanges the code with the verifier whose hash was sent, adopts the token and settles", async () => {
    const signIn = controller();
    await signIn.start("google");
    await expect(signIn.handleCallbackUrl(callbackFor(codeA))).resolves.toEqual({ outcome: "signed_in" });
    const exchange = exchanges()[0]?.body as { code: string; verifier: string };
    expect(exchange.code).toBe(codeA);
    expect(await sha256(exchange.verifier)).toBe(startBody().challenge);
    expect(session.adopted).toEqual([["tok-native", "user-7"]]);
    expect(settled).toEqual([{ ok: true }]);
  });

  it.each([
    ["a 15-character code", "kovani://auth/callback/?code=abcdefghijklmno"],
    ["an extra path segment", `kovani://auth/callback/more?code=${codeA}`],
    ["another host", `kovani://other/callback?code=${codeA}`],
  ])("ignores %s as not a callback", async (_case, url) => {
    const signIn = controller();
    await signIn.start("google");
    await expect(signIn.handleCallbackUrl(url)).resolves.toEqual({ outcome: "ignored", reason: "not_callback" });
    expect(exchanges()).toHaveLength(0);
    expect(settled).toEqual([]);
  });

  it("changes nothing while a session is held", async () => {
    const signIn = controller();
    await signIn.start("google");
    session.held = true;
    await expect(signIn.handleCallbackUrl(callbackFor(codeA))).resolves.toEqual({
      outcome: "ignored",
      reason: "live_session",
    });
    expect(exchanges()).toHaveLength(0);
    expect(settled).toEqual([]);
  });

  it("settles no_pending for a link when no sign-in was started in this run", async () => {
    const signIn = controller();
    await expect(signIn.handleCallbackUrl(callbackFor(codeA))).resolves.toEqual({
      outcome: "ignored",
      reason: "no_pending",
    });
    expect(settled).toEqual([{ ok: false, code: "no_pending", message: null }]);
    expect(requests).toHaveLength(0);
  });

  it("exchanges a code delivered twice only once", async () => {
    const signIn = controller();
    await signIn.start("google");
    exchangeAnswer = { status: 400, body: { error: { code: "handoff_expired", message: "gone" } } };
    const first = signIn.handleCallbackUrl(callbackFor(codeA));
    const second = signIn.handleCallbackUrl(callbackFor(codeA));
    await expect(second).resolves.toEqual({ outcome: "ignored", reason: "already_handled" });
    await expect(first).resolves.toEqual({ outcome: "failed", code: "handoff_expired" });
    await expect(signIn.handleCallbackUrl(callbackFor(codeA))).resolves.toMatchObject({ reason: "already_handled" });
    expect(exchanges()).toHaveLength(1);
  });

  it("answers no_pending to a callback that arrives while the start still waits for the service", async () => {
    startAnswer = { hang: true };
    const signIn = controller();
    void signIn.start("google").catch(() => undefined);
    await expect(signIn.handleCallbackUrl(callbackFor(codeA))).resolves.toMatchObject({ reason: "no_pending" });
  });

  it("keeps the verifier after a refused exchange, and a new start makes a fresh one", async () => {
    const signIn = controller();
    await signIn.start("google");
    exchangeAnswer = { status: 400, body: { error: { code: "handoff_expired", message: "gone" } } };
    await signIn.handleCallbackUrl(callbackFor(codeA));
    expect(settled).toEqual([{ ok: false, code: "handoff_expired", message: null }]);
    expect(session.adopted).toEqual([]);

    // The same verifier is still waiting for another code of that sign-in.
    await signIn.handleCallbackUrl(callbackFor(codeB));
    const [first, second] = exchanges().map((request) => (request.body as { verifier: string }).verifier);
    expect(second).toBe(first);

    exchangeAnswer = { status: 200, headers: [["set-auth-token", "tok-2"]], body: { user: { id: "user-7" } } };
    await signIn.start("google");
    await expect(signIn.handleCallbackUrl(callbackFor("codeCCCCCCCCCCCCCCCC"))).resolves.toEqual({
      outcome: "signed_in",
    });
    const third = (exchanges()[2]?.body as { verifier: string }).verifier;
    expect(third).not.toBe(first);
    expect(await sha256(third)).toBe(startBody(1).challenge);
  });

  it.each<[string, ScriptedAnswer, string]>([
    ["no answer", { reject: "network" }, "network"],
    ["a server failure", { status: 500 }, "server_error"],
    ["an answer without the token header", { status: 200, body: { user: { id: "u" } } }, "unknown"],
  ])("settles a failure for %s", async (_case, script, code) => {
    const signIn = controller();
    await signIn.start("google");
    exchangeAnswer = script;
    await expect(signIn.handleCallbackUrl(callbackFor(codeA))).resolves.toEqual({ outcome: "failed", code });
    expect(settled).toEqual([{ ok: false, code, message: null }]);
  });

  it("settles keychain with the vault's sentence when the token cannot be kept", async () => {
    const signIn = controller();
    await signIn.start("google");
    session.refuse = new TokenStoreError("keychain_denied");
    await expect(signIn.handleCallbackUrl(callbackFor(codeA))).resolves.toEqual({ outcome: "failed", code: "keychain" });
    expect(settled).toEqual([
      { ok: false, code: "keychain", message: "Kovani could not use the system keychain — access was refused." },
    ]);
  });

  it("settles keychain without a message for a failure that is not the vault's", async () => {
    const signIn = controller();
    await signIn.start("google");
    session.refuse = new Error("boom");
    await signIn.handleCallbackUrl(callbackFor(codeA));
    expect(settled).toEqual([{ ok: false, code: "keychain", message: null }]);
  });

  it("forgets the verifier on cancel and after a sign-in", async () => {
    const signIn = controller();
    await signIn.start("google");
    signIn.cancel();
    await expect(signIn.handleCallbackUrl(callbackFor(codeA))).resolves.toMatchObject({ reason: "no_pending" });

    await signIn.start("google");
    await signIn.handleCallbackUrl(callbackFor(codeB));
    session.held = false;
    await expect(signIn.handleCallbackUrl(callbackFor("codeCCCCCCCCCCCCCCCC"))).resolves.toMatchObject({
      reason: "no_pending",
    });
  });

  it("keeps no verifier from a start that a cancel overtook", async () => {
    const signIn = controller();
    const opening = signIn.start("google");
    signIn.cancel();
    await opening;
    expect(opened).toEqual([googleUrl]);
    await expect(signIn.handleCallbackUrl(callbackFor(codeA))).resolves.toMatchObject({ reason: "no_pending" });
  });

  it("stops telling a listener once it unsubscribes", async () => {
    const signIn = controller();
    const heard = vi.fn();
    const stop = signIn.onSettled(heard);
    await signIn.handleCallbackUrl(callbackFor(codeA));
    stop();
    await signIn.handleCallbackUrl(callbackFor(codeB));
    expect(heard).toHaveBeenCalledTimes(1);
    expect(settled).toHaveLength(2);
  });
});

describe("listeners that come late", () => {
  it("hear once what ended while nobody listened", async () => {
    const fake = fakeRequestFunction({ status: 500 });
    const signIn = createNativeSignIn({
      baseUrl: origin,
      client: createSignInClient({ baseUrl: origin, request: fake.fetchImpl }),
      session: { hasSession: () => false, adoptToken: async () => undefined, tokenErrorFor: () => null },
      openUrl: async () => undefined,
      crypto: platformCrypto()!,
    });
    await signIn.handleCallbackUrl(callbackFor(codeA));
    const first: SettleEvent[] = [];
    const second: SettleEvent[] = [];
    signIn.onSettled((event) => first.push(event));
    signIn.onSettled((event) => second.push(event));
    expect(first).toEqual([{ ok: false, code: "no_pending", message: null }]);
    expect(second).toEqual([]);
  });
});

describe("the default controller", () => {
  it("is unwired and cannot start", async () => {
    expect(unwiredNativeSignIn.wired).toBe(false);
    await expect(unwiredNativeSignIn.start("google")).rejects.toThrow("native_auth_unavailable");
  });
});
