// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import { createDeskApi, type DeskApi, type DeskApiOptions } from "./deskApi";
import { DeskApiError } from "./errors";
import { fakeRequestFunction, rejectionOf, sentHeader, type Script } from "./fakeRequestFunction";
import { accountRecord, draftRecord, envelope, preferencesRecord } from "./recordFixtures";
import { filenameFromContentDisposition } from "./serviceClient";

// The request under every Desk API operation: refusals, tokens, headers,
// time-outs and downloads, through a few operations that stand for the rest.

const baseUrl = "https://kovani.example";
/** An operation whose refusals copy every envelope member. */
const restoreDraft = (api: DeskApi) => api.restoreDraft(7);

function apiWith(script: Script, options: Partial<DeskApiOptions> = {}) {
  const { fetchImpl, requests } = fakeRequestFunction(script);
  const failures: Array<[DeskApiError, string]> = [];
  const onUnauthorized = vi.fn();
  const api = createDeskApi({
    baseUrl,
    getToken: () => "token-1",
    fetchImpl,
    onUnauthorized,
    onFailure: (error, template) => failures.push([error, template]),
    ...options,
  });
  return { api, requests, failures, onUnauthorized };
}

afterEach(() => {
  vi.useRealTimers();
});

describe("Desk API requests: refusals", () => {
  it.each([
    {
      name: "429 with a rate_limited envelope",
      answer: { status: 429, headers: [["Retry-After", "30"]], body: envelope("rate_limited") },
      expected: { code: "rate_limited", status: 429, retryable: true, retryAfterMs: 30000 },
    },
    {
      name: "503 with an HTML body",
      answer: { status: 503, body: "<html><body>Down</body></html>" },
      expected: { code: "server_error", status: 503, retryable: true, retryAfterMs: null },
    },
    {
      name: "418 with no body",
      answer: { status: 418 },
      expected: { code: "unknown", status: 418, retryable: false },
    },
    {
      name: "400 with a code outside the list",
      answer: { status: 400, body: envelope("teapot_full") },
      expected: { code: "unknown", status: 400, retryable: false },
    },
    {
      name: "401 without an envelope",
      answer: { status: 401 },
      expected: { code: "unauthorized", status: 401, retryable: false },
    },
    {
      name: "200 with an empty object",
      answer: { status: 200, body: {} },
      expected: { code: "unknown", status: 200, retryable: false },
    },
    {
      name: "200 with a body that is not JSON",
      answer: { status: 200, body: "ok" },
      expected: { code: "unknown", status: 200, retryable: false },
    },
    {
      name: "201 where 200 is expected",
      answer: { status: 201, body: { document: draftRecord } },
      expected: { code: "unknown", status: 201, retryable: false },
    },
    {
      name: "409 in_trashed_book with the book",
      answer: {
        status: 409,
        body: envelope("in_trashed_book", { projectId: 5, field: "id", rev: 2, line: 3, reason: "book" }),
      },
      expected: { code: "in_trashed_book", projectId: 5, field: "id", rev: 2, line: 3, reason: "book" },
    },
  ] satisfies Array<{ name: string; answer: Script; expected: Record<string, unknown> }>)(
    "$name",
    async ({ answer, expected }) => {
      const { api, failures } = apiWith(answer);
      const error = await rejectionOf(DeskApiError, restoreDraft(api));
      expect(error).toMatchObject(expected);
      expect(failures).toEqual([[error, "/api/v1/desk/drafts/{id}/restore/"]]);
    },
  );

  it("copies only cap and reason for operations that ask so", async () => {
    const body = envelope("capped", { cap: "projects", reason: "plan", projectId: 5, field: "f", rev: 1, line: 2 });
    const { api } = apiWith({ status: 403, body });
    const error = await rejectionOf(DeskApiError, api.getAccount());
    expect(error).toMatchObject({
      code: "capped",
      cap: "projects",
      reason: "plan",
      projectId: null,
      field: null,
      rev: null,
      line: null,
    });
  });

  it("returns the checked answer with unknown members dropped", async () => {
    const { api, failures } = apiWith({
      status: 200,
      body: { document: { ...draftRecord, mood: "wistful" }, extra: 1 },
    });
    const answer = await restoreDraft(api);
    expect(answer).toEqual({ document: draftRecord });
    expect(failures).toEqual([]);
  });
});

describe("Desk API requests: tokens and 401", () => {
  it("refuses an authenticated call without a token, sending and reporting nothing", async () => {
    const { api, requests, failures } = apiWith({ status: 200 }, { getToken: () => null });
    const error = await rejectionOf(DeskApiError, restoreDraft(api));
    expect(error).toMatchObject({ code: "unauthorized", status: null });
    expect(requests).toEqual([]);
    expect(failures).toEqual([]);
  });

  it("reports a 401 to the token that is still current", async () => {
    const { api, onUnauthorized } = apiWith({ status: 401, body: envelope("unauthorized") });
    await rejectionOf(DeskApiError, restoreDraft(api));
    expect(onUnauthorized).toHaveBeenCalledTimes(1);
  });

  it("does not report a 401 to a token replaced while the request was in flight", async () => {
    let token = "old-token";
    const { api, onUnauthorized } = apiWith(
      () => {
        token = "new-token";
        return { status: 401, body: envelope("unauthorized") };
      },
      { getToken: () => token },
    );
    const error = await rejectionOf(DeskApiError, restoreDraft(api));
    expect(error).toMatchObject({ code: "unauthorized", status: 401 });
    expect(onUnauthorized).not.toHaveBeenCalled();
  });

  it("sends a call without bearer with no token and no Authorization", async () => {
    const getToken = vi.fn(() => "token-1");
    const { api, requests } = apiWith({ status: 200, body: { textRuns: true } }, { getToken });
    await api.getToolsStatus();
    expect(getToken).not.toHaveBeenCalled();
    expect(sentHeader(requests[0], "Authorization")).toBeNull();
  });
});

describe("Desk API requests: the request", () => {
  it("sends the standard headers, the JSON body and lets extra headers replace them", async () => {
    const { api, requests } = apiWith({ status: 200, body: preferencesRecord });
    await api.call("setPreferences", { body: { paper: "dark" }, headers: [["accept", "text/plain"]] });
    const sent = requests[0];
    expect(sent?.url).toBe("https://kovani.example/api/v1/desk/preferences/");
    expect(sent?.method).toBe("PUT");
    expect(sent?.body).toEqual({ paper: "dark" });
    expect(sent?.headers).toEqual([
      ["x-kovani-client", "native"],
      ["Authorization", "Bearer token-1"],
      ["Content-Type", "application/json"],
      ["accept", "text/plain"],
    ]);
  });

  it("sends no Content-Type without a body", async () => {
    const { api, requests } = apiWith({ status: 200, body: accountRecord });
    await api.getAccount();
    expect(sentHeader(requests[0], "Content-Type")).toBeNull();
    expect(sentHeader(requests[0], "Accept")).toBe("application/json");
    expect(requests[0]?.body).toBeNull();
  });

  it.each<[string, (api: DeskApi) => Promise<unknown>, number | undefined, number, string]>([
    ["the base time-out", (api) => api.getAccount(), undefined, 15000, "/api/v1/desk/account/"],
    ["a route's longer minimum", (api) => api.exportDraft(7, "pdf"), undefined, 60000, "/api/desk/export/"],
    ["a base longer than the route's minimum", (api) => api.exportDraft(7, "pdf"), 90000, 90000, "/api/desk/export/"],
  ])("times out after %s", async (_, operation, baseTimeoutMs, timeoutMs, template) => {
    vi.useFakeTimers();
    const { api, requests, failures } = apiWith({ hang: true }, { timeoutMs: baseTimeoutMs });
    const pending = rejectionOf(DeskApiError, operation(api));
    await vi.advanceTimersByTimeAsync(timeoutMs - 1);
    expect(requests[0]?.signal.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    const error = await pending;
    expect(requests[0]?.signal.aborted).toBe(true);
    expect(error).toMatchObject({ code: "timeout", status: null, retryable: true });
    expect(failures).toEqual([[error, template]]);
  });

  it("reports a connection failure as network", async () => {
    const { api, failures } = apiWith({ reject: "network" });
    const error = await rejectionOf(DeskApiError, restoreDraft(api));
    expect(error).toMatchObject({ code: "network", status: null, retryable: true });
    expect(failures).toHaveLength(1);
  });

  it("refuses a base origin that breaks the rule when built", () => {
    expect(() => apiWith({}, { baseUrl: "https://kovani.example/" })).toThrow(
      "createHttpTransport: baseUrl must not end with '/'",
    );
  });

  it("still raises the request's failure when the reporter throws", async () => {
    const { api } = apiWith(
      { status: 404, body: envelope("not_found") },
      {
        onFailure: () => {
          throw new Error("telemetry down");
        },
      },
    );
    await expect(restoreDraft(api)).rejects.toMatchObject({ code: "not_found" });
  });
});

describe("file download", () => {
  const exportPdf = (api: DeskApi) => api.exportDraft(7, "pdf");

  it("answers the bytes, type and name, sending no Accept", async () => {
    const { api, requests } = apiWith({
      status: 200,
      headers: [
        ["Content-Type", "application/pdf"],
        ["Content-Disposition", 'attachment; filename="Ode.pdf"'],
      ],
      body: "%PDF",
    });
    const file = await exportPdf(api);
    expect(new TextDecoder().decode(file.bytes)).toBe("%PDF");
    expect(file).toMatchObject({ contentType: "application/pdf", filename: "Ode.pdf" });
    expect(requests[0]?.method).toBe("GET");
    expect(requests[0]?.headers).toEqual([
      ["x-kovani-client", "native"],
      ["Authorization", "Bearer token-1"],
    ]);
  });

  it("defaults the type and the name", async () => {
    const { api } = apiWith({ status: 200, body: "bytes" });
    expect(await exportPdf(api)).toMatchObject({
      contentType: "application/octet-stream",
      filename: null,
    });
  });

  it.each([
    [401, "unauthorized"],
    [404, "not_found"],
    [400, "invalid_request"],
    [500, "server_error"],
    [503, "server_error"],
    [403, "unknown"],
    [204, "unknown"],
  ])("turns status %i into %s, reading nothing from the body", async (status, code) => {
    const { api, failures } = apiWith({ status, body: envelope("capped", { cap: "projects" }) });
    const error = await rejectionOf(DeskApiError, exportPdf(api));
    expect(error).toMatchObject({ code, status, cap: null });
    expect(failures).toEqual([[error, "/api/desk/export/"]]);
  });

  it("calls onUnauthorized for a 401 to the current token", async () => {
    const { api, onUnauthorized } = apiWith({ status: 401 });
    await rejectionOf(DeskApiError, exportPdf(api));
    expect(onUnauthorized).toHaveBeenCalledTimes(1);
  });

  it("waits at least 60000 ms", async () => {
    vi.useFakeTimers();
    const { api, requests } = apiWith({ hang: true });
    const pending = rejectionOf(DeskApiError, exportPdf(api));
    await vi.advanceTimersByTimeAsync(59999);
    expect(requests[0]?.signal.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await pending).toMatchObject({ code: "timeout" });
  });
});

describe("filenameFromContentDisposition", () => {
  it.each([
    ['attachment; filename="Ode.docx"', "Ode.docx"],
    ["attachment; filename=Ode.pdf", "Ode.pdf"],
    ["attachment; filename*=UTF-8''Ode%20to%20Joy.pdf", "Ode to Joy.pdf"],
    ["attachment; FILENAME*=utf-8''%C3%89t%C3%A9.pdf", "Été.pdf"],
    ["attachment; filename*=UTF-8''Ode%2.pdf", "Ode%2.pdf"],
    ['attachment; filename="a.pdf"; size=3', "a.pdf"],
    ["attachment", null],
    [null, null],
  ])("%j gives %j", (value, filename) => {
    expect(filenameFromContentDisposition(value)).toBe(filename);
  });
});
