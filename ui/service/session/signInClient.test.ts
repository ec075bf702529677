// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import { fakeRequestFunction, rejectionOf, sentHeader, type Script } from "../fakeRequestFunction";
import { AuthError, NativeAuthError, nativeRefusalCode, type AuthErrorCode, type NativeAuthErrorCode } from "./authErrors";
import { createSignInClient } from "./signInClient";

const baseUrl = "https://kovani.example";

function clientWith(script: Script) {
  const { fetchImpl, requests } = fakeRequestFunction(script);
  return { client: createSignInClient({ baseUrl, request: fetchImpl }), requests };
}

const signedIn = (token: string | null, body: unknown = { user: { id: "17" } }) => ({
  status: 200,
  headers: token === null ? [] : ([["set-auth-token", token]] as Array<[string, string]>),
  body,
});

afterEach(() => {
  vi.useRealTimers();
});

describe("email and password sign-in", () => {
  it("posts the email and password without a bearer token and takes the token from the header", async () => {
    const { client, requests } = clientWith(signedIn("tok-1"));
    await expect(client.signInWithEmail("writer@example.com", "pw 1")).resolves.toEqual({
      token: "tok-1",
      userId: "17",
    });
    const [request] = requests;
    expect(request?.url).toBe("https://kovani.example/api/auth/sign-in/email/");
    expect(request?.method).toBe("POST");
    expect(request?.body).toEqual({ email: "writer@example.com", password: "pw 1" });
    expect(sentHeader(request, "x-kovani-client")).toBe("native");
    expect(sentHeader(request, "accept")).toBe("application/json");
    expect(sentHeader(request, "content-type")).toBe("application/json");
    expect(sentHeader(request, "authorization")).toBeNull();
  });

  const refusals: Array<[number, AuthErrorCode]> = [
    [400, "invalid_credentials"],
    [401, "invalid_credentials"],
    [403, "invalid_credentials"],
    [429, "rate_limited"],
    [500, "server"],
    [503, "server"],
    [404, "unknown"],
    [418, "unknown"],
  ];

  it.each(refusals)("turns status %i into %s", async (status, code) => {
    const { client } = clientWith({ status, body: { error: { code: "unauthorized", message: "no" } } });
    const error = await rejectionOf(AuthError, client.signInWithEmail("a@b.co", "pw"));
    expect(error.code).toBe(code);
    expect(error.message).toBe(code);
    expect(error.name).toBe("AuthError");
  });

  it("turns a request that got no answer into network", async () => {
    const { client } = clientWith({ reject: "network" });
    expect((await rejectionOf(AuthError, client.signInWithEmail("a@b.co", "pw"))).code).toBe("network");
  });

  it("gives up after 15000 ms with timeout", async () => {
    vi.useFakeTimers();
    const { client, requests } = clientWith({ hang: true });
    const outcome = rejectionOf(AuthError, client.signInWithEmail("a@b.co", "pw"));
    await vi.advanceTimersByTimeAsync(14999);
    expect(requests[0]?.signal.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect((await outcome).code).toBe("timeout");
    expect(requests[0]?.signal.aborted).toBe(true);
  });

  it.each([
    ["no header", null],
    ["an empty header", ""],
  ])("fails with no_token_header for %s", async (_case, token) => {
    const { client, requests } = clientWith(signedIn(token));
    expect((await rejectionOf(AuthError, client.signInWithEmail("a@b.co", "pw"))).code).toBe("no_token_header");
    expect(requests).toHaveLength(1);
  });

  it.each([
    ["no user", {}],
    ["a blank id", { user: { id: "  " } }],
    ["a numeric id", { user: { id: 17 } }],
    ["a body that is not JSON", "<html>"],
  ])("ends the new token and fails with no_account_id for %s", async (_case, body) => {
    let signedOut = false;
    const { client, requests } = clientWith((request) => {
      if (request.url.endsWith("/sign-out/")) {
        signedOut = true;
        return { status: 200, body: { success: true } };
      }
      return signedIn("tok-orphan", body);
    });
    const error = await rejectionOf(AuthError, client.signInWithEmail("a@b.co", "pw"));
    expect(error.code).toBe("no_account_id");
    // The sign-out was sent and answered before the failure.
    expect(signedOut).toBe(true);
    expect(requests[1]?.url).toBe("https://kovani.example/api/auth/sign-out/");
    expect(sentHeader(requests[1], "authorization")).toBe("Bearer tok-orphan");
  });
});

describe("sign-out", () => {
  it("posts {} with the token as bearer", async () => {
    const { client, requests } = clientWith({ status: 200, body: { success: true } });
    await client.signOut("tok-9");
    expect(requests[0]?.body).toEqual({});
    expect(sentHeader(requests[0], "authorization")).toBe("Bearer tok-9");
    expect(sentHeader(requests[0], "x-kovani-client")).toBe("native");
  });

  it.each<[string, Script]>([
    ["a network failure", { reject: "network" }],
    ["a refusal", { status: 401, body: { error: { code: "unauthorized", message: "gone" } } }],
  ])("ignores %s", async (_case, script) => {
    const { client } = clientWith(script);
    await expect(client.signOut("tok-9")).resolves.toBeUndefined();
  });
});

describe("the code of a refused browser sign-in request", () => {
  const cases: Array<[string | null, number, NativeAuthErrorCode]> = [
    ["handoff_expired", 400, "handoff_expired"],
    ["apple_rejected", 401, "apple_rejected"],
    ["not_available", 503, "not_available"],
    ["unauthorized", 403, "unauthorized"],
    [null, 401, "unauthorized"],
    ["invalid_request", 422, "invalid_request"],
    [null, 400, "invalid_request"],
    ["rate_limited", 400, "invalid_request"],
    ["rate_limited", 418, "rate_limited"],
    [null, 429, "rate_limited"],
    [null, 500, "server_error"],
    ["server_error", 418, "unknown"],
    [null, 404, "unknown"],
  ];

  it.each(cases)("envelope %s with status %i gives %s", (envelopeCode, status, code) => {
    expect(nativeRefusalCode(envelopeCode, status)).toBe(code);
  });
});

describe("browser sign-in requests", () => {
  const startRequest = {
    method: "google" as const,
    callback: "kovani://auth/callback",
    challenge: "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM",
    challengeMethod: "S256" as const,
  };

  it("posts the start and reads the answer", async () => {
    const browserUrl = "https://kovani.example/api/v1/auth/native/google/?flow=f1";
    const { client, requests } = clientWith({ status: 200, body: { method: "google", browserUrl, extra: 1 } });
    await expect(client.startNative(startRequest)).resolves.toEqual({ method: "google", browserUrl });
    expect(requests[0]?.url).toBe("https://kovani.example/api/v1/auth/native/start/");
    expect(requests[0]?.body).toEqual(startRequest);
    expect(sentHeader(requests[0], "authorization")).toBeNull();
  });

  it.each<[string, Script, NativeAuthErrorCode, number | null, string | null]>([
    [
      "a refusal with its message",
      { status: 429, body: { error: { code: "rate_limited", message: "Slow down." } } },
      "rate_limited",
      429,
      "Slow down.",
    ],
    ["a refusal without an envelope", { status: 502, body: "<html>" }, "server_error", 502, null],
    ["another 2xx status", { status: 201, body: { method: "magic_link", sent: true } }, "unknown", 201, null],
    ["an answer of the wrong shape", { status: 200, body: { method: "magic_link", sent: false } }, "unknown", 200, null],
    ["no answer", { reject: "network" }, "network", null, null],
  ])("fails the start on %s", async (_case, script, code, status, serverMessage) => {
    const { client } = clientWith(script);
    const error = await rejectionOf(NativeAuthError, client.startNative(startRequest));
    expect({ code: error.code, status: error.status, serverMessage: error.serverMessage }).toEqual({
      code,
      status,
      serverMessage,
    });
    expect(error.message).toBe(`native auth: ${code}`);
  });

  it("refuses to send from a base that is not an origin", async () => {
    const { fetchImpl, requests } = fakeRequestFunction(signedIn("tok"));
    const client = createSignInClient({ baseUrl: "https://kovani.example/", request: fetchImpl });
    await expect(client.startNative(startRequest)).rejects.toThrow("createHttpTransport: baseUrl must not end with '/'");
    expect(requests).toHaveLength(0);
  });

  it("exchanges a code for the token and the user's id", async () => {
    const { client, requests } = clientWith(signedIn("tok-2", { user: { id: "42", email: "x" } }));
    const exchange = { code: "abcdefghijklmnop", verifier: "v".repeat(43) };
    await expect(client.exchangeNative(exchange)).resolves.toEqual({ token: "tok-2", userId: "42" });
    expect(requests[0]?.url).toBe("https://kovani.example/api/v1/auth/native/exchange/");
    expect(requests[0]?.body).toEqual(exchange);
  });

  it.each([
    ["no token header", signedIn(null)],
    ["no user id", signedIn("tok-2", { user: {} })],
  ])("fails an exchange answered 200 with %s as unknown", async (_case, script) => {
    const { client } = clientWith(script);
    const error = await rejectionOf(
      NativeAuthError,
      client.exchangeNative({ code: "abcdefghijklmnop", verifier: "v".repeat(43) }),
    );
    expect(error.code).toBe("unknown");
  });
});
