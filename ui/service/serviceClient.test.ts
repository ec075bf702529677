// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { deskApiErrorOf, transportErrorOf, type ErrorEnvelope, type ServiceFailure } from "./errors";
import { fakeRequestFunction, sentHeader, type Script } from "./fakeRequestFunction";
import { draftRecord, envelope } from "./recordFixtures";
import { serviceRoutes } from "./routes";
import { createServiceClient, type ServiceClientOptions } from "./serviceClient";
import { authErrorOf, nativeAuthErrorOf } from "./session/authErrors";

const baseUrl = "https://kovani.example";

function clientWith(script: Script, options: Partial<ServiceClientOptions> = {}) {
  const { fetchImpl, requests } = fakeRequestFunction(script);
  const client = createServiceClient({ baseUrl, fetchImpl, getToken: () => "token-1", ...options });
  return { client, requests };
}

function refused(status: number, envelope: ErrorEnvelope | null = null, retryAfterMs: number | null = null) {
  return { kind: "refused", status, envelope, retryAfterMs } satisfies ServiceFailure;
}

describe("one failure, four views", () => {
  // Each row: what the service did, the failure the client makes of it on a
  // JSON route, and what the Desk API, the sync transport, email sign-in and
  // browser sign-in make of that failure.
  it.each<{
    name: string;
    script: Script;
    draftId?: number;
    token?: string | null;
    failure: ServiceFailure;
    desk: Record<string, unknown>;
    transport: Record<string, unknown>;
    email: string;
    native: Record<string, unknown>;
  }>([
    {
      name: "no connection",
      script: { reject: "network" },
      failure: { kind: "network" },
      desk: { code: "network", status: null, retryable: true },
      transport: { kind: "network", message: "network", status: null, code: null, retryable: true },
      email: "network",
      native: { code: "network", status: null },
    },
    {
      name: "a cancelled request",
      script: { reject: "cancelled" },
      failure: { kind: "timeout" },
      desk: { code: "timeout", status: null, retryable: true },
      transport: { kind: "timeout", message: "timeout", status: null, retryable: true },
      email: "timeout",
      native: { code: "timeout", status: null },
    },
    {
      name: "401 with an envelope",
      script: { status: 401, body: envelope("unauthorized") },
      failure: refused(401, { code: "unauthorized", message: "Refused." }),
      desk: { code: "unauthorized", status: 401, retryable: false },
      transport: { kind: "unauthorized", message: "unauthorized", status: 401, code: "unauthorized" },
      email: "invalid_credentials",
      native: { code: "unauthorized", status: 401, serverMessage: "Refused." },
    },
    {
      name: "401 without a body",
      script: { status: 401 },
      failure: refused(401),
      desk: { code: "unauthorized", status: 401 },
      transport: { kind: "unauthorized", message: "HTTP 401", status: 401, code: null },
      email: "invalid_credentials",
      native: { code: "unauthorized", status: 401, serverMessage: null },
    },
    {
      name: "409 in_trashed_book naming the book",
      script: { status: 409, body: envelope("in_trashed_book", { projectId: 5, rev: 2 }) },
      failure: refused(409, { code: "in_trashed_book", message: "Refused.", projectId: 5, rev: 2 }),
      desk: { code: "in_trashed_book", status: 409, projectId: 5, rev: 2, retryable: false },
      transport: {
        kind: "http_4xx",
        message: "in_trashed_book",
        status: 409,
        code: "in_trashed_book",
        retryable: false,
      },
      email: "unknown",
      native: { code: "unknown", status: 409 },
    },
    {
      name: "429 with Retry-After",
      script: { status: 429, headers: [["Retry-After", "30"]], body: envelope("rate_limited") },
      failure: refused(429, { code: "rate_limited", message: "Refused." }, 30000),
      desk: { code: "rate_limited", status: 429, retryAfterMs: 30000, retryable: true },
      transport: { kind: "http_4xx", message: "rate_limited", status: 429, retryable: false },
      email: "rate_limited",
      native: { code: "rate_limited", status: 429, serverMessage: "Refused." },
    },
    {
      name: "400 handoff_expired",
      script: { status: 400, body: envelope("handoff_expired") },
      failure: refused(400, { code: "handoff_expired", message: "Refused." }),
      desk: { code: "handoff_expired", status: 400 },
      transport: { kind: "http_4xx", message: "handoff_expired", code: "handoff_expired" },
      email: "invalid_credentials",
      native: { code: "handoff_expired", status: 400 },
    },
    {
      name: "400 with a code outside the list",
      script: { status: 400, body: envelope("teapot_full") },
      failure: refused(400),
      desk: { code: "unknown", status: 400 },
      transport: { kind: "http_4xx", message: "HTTP 400", code: null },
      email: "invalid_credentials",
      native: { code: "invalid_request", status: 400 },
    },
    {
      name: "503 with an HTML page",
      script: { status: 503, body: "<html>Down</html>" },
      failure: refused(503),
      desk: { code: "server_error", status: 503, retryable: true },
      transport: { kind: "http_5xx", message: "HTTP 503", status: 503, retryable: true },
      email: "server",
      native: { code: "server_error", status: 503 },
    },
    {
      name: "304, which no route takes",
      script: { status: 304 },
      failure: refused(304),
      desk: { code: "unknown", status: 304, retryable: false },
      transport: { kind: "unknown", message: "HTTP 304", status: 304 },
      email: "unknown",
      native: { code: "unknown", status: 304 },
    },
    {
      name: "200 that is not JSON",
      script: { status: 200, body: "<html/>" },
      failure: { kind: "malformed", status: 200 },
      desk: { code: "unknown", status: 200 },
      transport: { kind: "unknown", message: "malformed response", status: 200 },
      email: "unknown",
      native: { code: "unknown", status: 200 },
    },
    {
      name: "200 that breaks the answer's schema",
      script: { status: 200, body: { document: { ...draftRecord, rev: -1 } } },
      failure: { kind: "contract", status: 200, cause: expect.anything() },
      desk: { code: "unknown", status: 200 },
      transport: { kind: "unknown", message: "contract violation", status: 200 },
      email: "unknown",
      native: { code: "unknown", status: 200 },
    },
    {
      name: "an identifier the service never hands out (nothing sent)",
      script: { status: 200 },
      draftId: 0,
      failure: { kind: "invalid_request" },
      desk: { code: "invalid_request", status: null, retryable: false },
      transport: { kind: "unknown", message: "contract violation", status: null },
      email: "unknown",
      native: { code: "invalid_request", status: null },
    },
    {
      name: "no token for a route that carries one (nothing sent)",
      script: { status: 200 },
      token: null,
      failure: { kind: "no_token" },
      desk: { code: "unauthorized", status: null },
      transport: { kind: "unauthorized", status: null, code: null },
      email: "unknown",
      native: { code: "unauthorized", status: null },
    },
  ])("$name", async ({ script, draftId = 7, token = "token-1", failure, desk, transport, email, native }) => {
    const { client, requests } = clientWith(script, { getToken: () => token });
    const result = await client.call("restoreDraft", { params: { id: draftId } });
    expect(result).toEqual({ ok: false, failure });
    if (result.ok) return;
    const sent = failure.kind === "no_token" || failure.kind === "invalid_request" ? 0 : 1;
    expect(requests).toHaveLength(sent);

    expect(deskApiErrorOf(result.failure, serviceRoutes.restoreDraft)).toMatchObject(desk);
    expect(transportErrorOf(result.failure)).toMatchObject(transport);
    expect(authErrorOf(result.failure).code).toBe(email);
    expect(nativeAuthErrorOf(result.failure)).toMatchObject(native);
  });

  it("copies only cap and reason into DeskApiError for a route that asks so", () => {
    const capped = { code: "capped", message: "No.", cap: "projects", reason: "plan", projectId: 5, line: 2 } as const;
    const failure = refused(403, capped);
    expect(deskApiErrorOf(failure, serviceRoutes.getAccount)).toMatchObject({
      code: "capped",
      cap: "projects",
      reason: "plan",
      projectId: null,
      line: null,
    });
    expect(deskApiErrorOf(failure, serviceRoutes.restoreDraft)).toMatchObject({ projectId: 5, line: 2 });
  });

  it.each([
    [404, "unknown", "not_found"],
    [400, "unknown", "invalid_request"],
    [401, "unauthorized", "unauthorized"],
    [503, "server_error", "server_error"],
    [403, "unknown", "unknown"],
  ])("reads a refusal %i without an envelope as %s on a JSON route and %s on a download", (status, json, file) => {
    const failure = refused(status);
    expect(deskApiErrorOf(failure, serviceRoutes.restoreDraft).code).toBe(json);
    expect(deskApiErrorOf(failure, serviceRoutes.exportDraft).code).toBe(file);
  });

  it("does not read the body of a refused download", async () => {
    const { client } = clientWith({ status: 403, body: envelope("capped", { cap: "projects" }) });
    const result = await client.call("exportDraft", { query: { draft: 7, format: "pdf" } });
    expect(result).toEqual({ ok: false, failure: refused(403) });
  });
});

describe("the service client: tokens", () => {
  it.each<[string, Partial<ServiceClientOptions>, string | null, boolean]>([
    ["a held token is sent", {}, "Bearer token-1", true],
    ["no token is refused by default", { getToken: () => null }, null, false],
    ["an empty token counts as none", { getToken: () => "" }, null, false],
    ["no token is sent without one when asked", { getToken: () => null, withoutToken: "send" }, null, true],
    ["no getToken at all is no token", { getToken: undefined, withoutToken: "send" }, null, true],
  ])("%s", async (_, options, authorization, sent) => {
    const { client, requests } = clientWith({ status: 200, body: { document: draftRecord } }, options);
    const result = await client.call("loadDraft", { params: { id: 7 } });
    expect(result.ok).toBe(sent);
    expect(requests).toHaveLength(sent ? 1 : 0);
    expect(sentHeader(requests[0], "Authorization")).toBe(authorization);
  });

  it("sends the token a call names instead of asking for one", async () => {
    const getToken = vi.fn(() => "token-1");
    const { client, requests } = clientWith({ status: 200, body: {} }, { getToken });
    await client.call("signOut", { body: {}, token: "tok-9" });
    expect(getToken).not.toHaveBeenCalled();
    expect(sentHeader(requests[0], "Authorization")).toBe("Bearer tok-9");
  });

  it("never asks for a token on a route that does not carry one", async () => {
    const getToken = vi.fn(() => "token-1");
    const { client, requests } = clientWith({ status: 200, body: { textRuns: true } }, { getToken });
    await client.call("getToolsStatus", {});
    expect(getToken).not.toHaveBeenCalled();
    expect(sentHeader(requests[0], "Authorization")).toBeNull();
  });

  it.each<[string, string | null, Array<string | null>]>([
    ["with the token that was sent", "token-1", ["token-1"]],
    ["with null when none was sent", null, [null]],
  ])("tells a 401 %s, before the call ends", async (_, token, told) => {
    const heard: Array<string | null> = [];
    const { client } = clientWith(
      { status: 401 },
      { getToken: () => token, withoutToken: "send", onUnauthorized: (sent) => void heard.push(sent) },
    );
    const result = await client.call("loadDraft", { params: { id: 7 } });
    expect(heard).toEqual(told);
    expect(result).toMatchObject({ ok: false, failure: { kind: "refused", status: 401 } });
  });
});

describe("the service client: requests", () => {
  it("writes the query in the schema's order, leaving out what is not set", async () => {
    const { client, requests } = clientWith({ status: 200, body: {} });
    await client.call("listInbox", { query: { limit: 10, group: "updates" } });
    expect(requests[0]?.url).toBe(`${baseUrl}/api/v1/community/inbox/?group=updates&limit=10`);
  });

  it("sends the body as checked, with unknown members refused rather than dropped", async () => {
    const { client, requests } = clientWith({ status: 200, body: {} });
    const refused = await client.call("setForm", {
      params: { id: 7 },
      body: { formSlug: "haiku", extra: 1 } as { formSlug: "haiku" },
    });
    expect(refused).toMatchObject({ ok: false, failure: { kind: "invalid_request" } });
    expect(requests).toEqual([]);
  });

  it("answers with the status and headers of a success", async () => {
    const { client } = clientWith({ status: 201, headers: [["x-trace", "t1"]], body: { document: draftRecord } });
    const result = await client.call("loadDraft", { params: { id: 7 } });
    expect(result).toEqual({ ok: true, status: 201, value: { document: draftRecord }, headers: [["x-trace", "t1"]] });
  });
});
