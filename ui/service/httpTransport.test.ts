// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import { TransportError } from "./errors";
import { fakeRequestFunction, rejectionOf, sentHeader, type Script } from "./fakeRequestFunction";
import { createHttpTransport, type HttpTransport, type HttpTransportOptions } from "./httpTransport";
import { at, draftRecord, draftSummary, envelope, versionRecord } from "./recordFixtures";

const baseUrl = "http://localhost:3022";
const doc = { type: "doc" as const, content: [] };

function transportWith(script: Script, options: Partial<HttpTransportOptions> = {}) {
  const { fetchImpl, requests } = fakeRequestFunction(script);
  const onUnauthorized = vi.fn();
  const transport = createHttpTransport({ baseUrl, getToken: () => "token-1", fetchImpl, onUnauthorized, ...options });
  return { transport, requests, onUnauthorized };
}

afterEach(() => {
  vi.useRealTimers();
});

describe("createHttpTransport: routes", () => {
  const saveRequest = { opId: "op-000001", baseRev: 3, contentJson: doc };
  it.each<{
    name: string;
    call: (transport: HttpTransport) => Promise<unknown>;
    method: string;
    path: string;
    body: unknown;
    answer: unknown;
    status?: number;
  }>([
    {
      name: "list",
      call: (t) => t.list(),
      method: "GET",
      path: "/api/v1/desk/drafts/?include=trashed",
      body: null,
      answer: { documents: [draftSummary], serverTime: at, purged: [{ id: 5, purgedAt: at }] },
    },
    {
      name: "create",
      call: (t) => t.create({ clientId: "local-0001", kind: "poem" }),
      method: "POST",
      path: "/api/v1/desk/drafts/",
      body: { clientId: "local-0001", kind: "poem" },
      answer: { document: draftRecord, created: true, createdRev: 1 },
      status: 201,
    },
    {
      name: "load",
      call: (t) => t.load(7),
      method: "GET",
      path: "/api/v1/desk/drafts/7/",
      body: null,
      answer: { document: draftRecord },
    },
    {
      name: "save",
      call: (t) => t.save(7, saveRequest),
      method: "PUT",
      path: "/api/v1/desk/drafts/7/",
      body: saveRequest,
      answer: { outcome: "saved", rev: 4, body: "Hi" },
    },
    {
      name: "save answered with a conflict",
      call: (t) => t.save(7, saveRequest),
      method: "PUT",
      path: "/api/v1/desk/drafts/7/",
      body: saveRequest,
      answer: { outcome: "conflict", server: draftRecord, conflictVersionId: 12, preserved: true },
      status: 409,
    },
    {
      name: "resolve",
      call: (t) => t.resolve(7, { choice: "keep_mine", opId: "op-000002", contentJson: doc }),
      method: "POST",
      path: "/api/v1/desk/drafts/7/resolve/",
      body: { choice: "keep_mine", opId: "op-000002", contentJson: doc },
      answer: { document: draftRecord, displacedVersionId: null, appliedRev: 4 },
    },
    {
      name: "archive",
      call: (t) => t.archive(7, true),
      method: "POST",
      path: "/api/v1/desk/drafts/7/archive/",
      body: { archived: true },
      answer: { document: { ...draftRecord, archivedAt: at } },
    },
    {
      name: "versions",
      call: (t) => t.versions(7),
      method: "GET",
      path: "/api/v1/desk/drafts/7/versions/",
      body: null,
      answer: { versions: [versionRecord], capUsed: 1, lockedCount: 0 },
    },
    {
      name: "version",
      call: (t) => t.version(7, 4),
      method: "GET",
      path: "/api/v1/desk/drafts/7/versions/4/",
      body: null,
      answer: { version: { ...versionRecord, body: "Hi", contentJson: null } },
    },
  ])("$name", async ({ call, method, path, body, answer, status }) => {
    const { transport, requests } = transportWith({ status: status ?? 200, body: answer });
    await expect(call(transport)).resolves.toEqual(answer);
    expect(requests[0]).toMatchObject({ method, url: baseUrl + path, body });
    expect(sentHeader(requests[0], "Content-Type")).toBe(body === null ? null : "application/json");
    expect(sentHeader(requests[0], "Accept")).toBe("application/json");
    expect(sentHeader(requests[0], "x-kovani-client")).toBe("native");
    expect(sentHeader(requests[0], "Authorization")).toBe("Bearer token-1");
  });
});

describe("createHttpTransport: failures", () => {
  it.each([
    [
      "401 with an envelope",
      { status: 401, body: envelope("unauthorized") },
      "unauthorized",
      "unauthorized",
      "unauthorized",
      false,
    ],
    ["404 with an envelope", { status: 404, body: envelope("not_found") }, "http_4xx", "not_found", "not_found", false],
    ["410 gone_forever", { status: 410, body: envelope("gone_forever") }, "http_4xx", "gone_forever", "gone_forever", false],
    ["413 with HTML", { status: 413, body: "<html/>" }, "http_4xx", null, "HTTP 413", false],
    ["503 without a body", { status: 503 }, "http_5xx", null, "HTTP 503", true],
    ["500 with an envelope", { status: 500, body: envelope("server_error") }, "http_5xx", "server_error", "server_error", true],
    ["400 with a code outside the list", { status: 400, body: envelope("bogus") }, "http_4xx", null, "HTTP 400", false],
    ["304 not accepted", { status: 304 }, "unknown", null, "HTTP 304", false],
    ["200 that is not JSON", { status: 200, body: "<html/>" }, "unknown", null, "malformed response", false],
    ["200 with no body", { status: 200 }, "unknown", null, "malformed response", false],
    [
      "200 that breaks the schema",
      { status: 200, body: { document: { ...draftRecord, rev: -1 } } },
      "unknown",
      null,
      "contract violation",
      false,
    ],
  ] satisfies Array<[string, Script, string, string | null, string, boolean]>)(
    "%s",
    async (_, answer, kind, code, message, retryable) => {
      const { transport } = transportWith(answer);
      const error = await rejectionOf(TransportError, transport.load(7));
      expect(error).toMatchObject({ kind, code, message, retryable });
    },
  );

  it.each([
    ["200", 200],
    ["409", 409],
  ])("fails a save answered %s that matches no outcome with a contract violation", async (_, status) => {
    const { transport } = transportWith({ status, body: { outcome: "merged", rev: 4 } });
    const error = await rejectionOf(TransportError, transport.save(7, { opId: "op-000001", baseRev: 3, contentJson: doc }));
    expect(error).toMatchObject({ kind: "unknown", message: "contract violation", status });
  });

  it("calls onUnauthorized on a 401", async () => {
    const { transport, onUnauthorized } = transportWith({ status: 401 });
    await rejectionOf(TransportError, transport.list());
    expect(onUnauthorized).toHaveBeenCalledTimes(1);
  });

  it("sends without Authorization when there is no token", async () => {
    const { transport, requests } = transportWith({ status: 200, body: { document: draftRecord } }, { getToken: () => null });
    await transport.load(7);
    expect(sentHeader(requests[0], "Authorization")).toBeNull();
  });

  it.each([
    ["network", "network"],
    ["cancelled", "timeout"],
  ])("turns a request function failure %s into %s", async (reason, kind) => {
    const { transport } = transportWith({ reject: reason });
    const error = await rejectionOf(TransportError, transport.list());
    expect(error).toMatchObject({ kind, message: kind, status: null, code: null, retryable: true });
  });

  it("times out after 15000 ms and cancels the request", async () => {
    vi.useFakeTimers();
    const { transport, requests } = transportWith({ hang: true });
    const pending = rejectionOf(TransportError, transport.list());
    await vi.advanceTimersByTimeAsync(14999);
    expect(requests[0]?.signal.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await pending).toMatchObject({ kind: "timeout", message: "timeout" });
    expect(requests[0]?.signal.aborted).toBe(true);
  });

  it.each<[string, (transport: HttpTransport) => Promise<unknown>]>([
    ["a save whose operation id is too short", (t) => t.save(7, { opId: "op-1", baseRev: 3, contentJson: doc })],
    ["a create of another kind", (t) => t.create({ clientId: "local-0001", kind: "novel" as "poem" })],
    ["a draft id of 0", (t) => t.load(0)],
  ])("sends nothing for %s and fails it as a contract violation", async (_, call) => {
    const { transport, requests } = transportWith({ status: 200, body: { document: draftRecord } });
    const error = await rejectionOf(TransportError, call(transport));
    expect(error).toMatchObject({ kind: "unknown", message: "contract violation", status: null, retryable: false });
    expect(requests).toEqual([]);
  });

  it("refuses a base origin with a path when built", () => {
    expect(() => transportWith({}, { baseUrl: "http://localhost:3022/api" })).toThrow(
      "createHttpTransport: baseUrl must be a bare origin (no path)",
    );
  });
});
