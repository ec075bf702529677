// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ToolKey, ToolRunRequest } from "./contracts/toolRuns";
import { createDeskApi, type DeskApi } from "./deskApi";
import { DeskApiError } from "./errors";
import { fakeRequestFunction, rejectionOf, type Script } from "./fakeRequestFunction";
import { draftRecord, envelope } from "./recordFixtures";
import {
  analysisResult,
  arcOverview,
  arcReport,
  craftCollections,
  devicePage,
  reportResults,
  rhymes,
  scaffold,
  storedRunOf,
  workshopTranscript,
} from "./toolRecordFixtures";

// The Desk API's operations of the writing tools: what each sends, the two
// answers of a run, and the arguments refused before anything leaves.

const baseUrl = "https://kovani.example";

function apiWith(script: Script = { status: 200, body: {} }) {
  const { fetchImpl, requests } = fakeRequestFunction(script);
  const failures: Array<[DeskApiError, string]> = [];
  const api = createDeskApi({
    baseUrl,
    getToken: () => "token-1",
    fetchImpl,
    onFailure: (error, template) => failures.push([error, template]),
  });
  return { api, requests, failures };
}

type Operation = (api: DeskApi) => Promise<unknown>;

const runId = "run-0000-0001";
const ran = { runId, cached: false, cost: 0, result: analysisResult, preRunVersionId: null };
const analyze = (api: DeskApi, request: Partial<ToolRunRequest> = {}) =>
  api.runTool(7, "analyze", { runId, baseRev: 3, ...request });
const toolRunTemplate = "/api/v1/desk/drafts/{id}/tools/{toolKey}/";

describe("tool operations send their route and check their answer", () => {
  it.each<{ name: string; call: Operation; method: string; path: string; body: unknown; answer: unknown; read?: unknown }>([
    {
      name: "runTool for the analysis, with an empty input",
      call: (api) => analyze(api),
      method: "POST",
      path: "/api/v1/desk/drafts/7/tools/analyze/",
      body: { runId, baseRev: 3, input: {} },
      answer: ran,
      read: { outcome: "ran", ...ran },
    },
    {
      name: "runTool for a report",
      call: (api) => api.runTool(7, "report", { runId, baseRev: 0, input: { reportKey: "echoes" } }),
      method: "POST",
      path: "/api/v1/desk/drafts/7/tools/report/",
      body: { runId, baseRev: 0, input: { reportKey: "echoes" } },
      answer: { runId, cached: true, cost: 0, result: reportResults.echoes },
      read: { outcome: "ran", runId, cached: true, cost: 0, result: reportResults.echoes },
    },
    {
      name: "runTool for the story rater, its premise trimmed",
      call: (api) => api.runTool(7, "story-rater", { runId, baseRev: 2, input: { quotedCost: 2, premise: " A ghost story. " } }),
      method: "POST",
      path: "/api/v1/desk/drafts/7/tools/story-rater/",
      body: { runId, baseRev: 2, input: { quotedCost: 2, premise: "A ghost story." } },
      answer: { ...ran, cost: 2 },
      read: { outcome: "ran", ...ran, cost: 2 },
    },
    {
      name: "getRuns",
      call: (api) => api.getRuns(7),
      method: "GET",
      path: "/api/v1/desk/drafts/7/runs/",
      body: null,
      answer: { runs: [] },
    },
    {
      name: "getRun",
      call: (api) => api.getRun(7, "r8Kq2xZ"),
      method: "GET",
      path: "/api/v1/desk/drafts/7/runs/r8Kq2xZ/",
      body: null,
      answer: storedRunOf("poem-rater"),
      read: {
        ...storedRunOf("poem-rater"),
        verdict: { ...storedRunOf("poem-rater").verdict, basics: [{ note: "Line 4 drops its article.", excerpt: null }] },
      },
    },
    {
      name: "setScansion, the word trimmed",
      call: (api) => api.setScansion(7, " Fire ", 2),
      method: "PUT",
      path: "/api/v1/desk/drafts/7/scansion/",
      body: { word: "Fire", syllables: 2 },
      answer: { overrides: { fire: { syllables: 2 } } },
    },
    {
      name: "setScansion removing a correction",
      call: (api) => api.setScansion(7, "fire", null),
      method: "PUT",
      path: "/api/v1/desk/drafts/7/scansion/",
      body: { word: "fire", syllables: null },
      answer: { overrides: {} },
    },
    {
      name: "getScaffolds",
      call: (api) => api.getScaffolds(),
      method: "GET",
      path: "/api/v1/desk/scaffolds/",
      body: null,
      answer: { scaffolds: [scaffold] },
    },
    {
      name: "lookupRhymes, the word trimmed",
      call: (api) => api.lookupRhymes("  night "),
      method: "POST",
      path: "/api/v1/desk/rhymes/",
      body: { word: "night" },
      answer: rhymes,
    },
    {
      name: "getCraftCollections",
      call: (api) => api.getCraftCollections(),
      method: "GET",
      path: "/api/v1/desk/craft/",
      body: null,
      answer: craftCollections,
    },
    {
      name: "getCraftDevice",
      call: (api) => api.getCraftDevice("anaphora"),
      method: "GET",
      path: "/api/v1/desk/craft/anaphora/",
      body: null,
      answer: devicePage,
    },
    {
      name: "getWorkshopTranscript",
      call: (api) => api.getWorkshopTranscript(7),
      method: "GET",
      path: "/api/v1/desk/drafts/7/workshop/",
      body: null,
      answer: workshopTranscript,
    },
    {
      name: "clearWorkshop",
      call: (api) => api.clearWorkshop(7),
      method: "DELETE",
      path: "/api/v1/desk/drafts/7/workshop/",
      body: null,
      answer: { draftId: 7, cleared: 2 },
    },
    {
      name: "getArcOverview",
      call: (api) => api.getArcOverview(),
      method: "GET",
      path: "/api/v1/desk/arc/",
      body: null,
      answer: arcOverview,
    },
    {
      name: "requestArc",
      call: (api) => api.requestArc(),
      method: "POST",
      path: "/api/v1/desk/arc/",
      body: {},
      answer: { report: arcReport, outcome: "replay", charged: 0 },
      read: { report: arcReport, outcome: "replay", charged: 0, refunded: 0 },
    },
    {
      name: "getArcReport",
      call: (api) => api.getArcReport(4),
      method: "GET",
      path: "/api/v1/desk/arc/4/",
      body: null,
      answer: { report: arcReport },
    },
  ])("$name", async ({ call, method, path, body, answer, read }) => {
    const { api, requests } = apiWith({ status: 200, body: answer });
    await expect(call(api)).resolves.toEqual(read ?? answer);
    expect(requests).toHaveLength(1);
    expect(requests[0]).toMatchObject({ method, url: baseUrl + path, body });
  });
});

describe("a run's answers", () => {
  it("answers a 409 holding the server's copy as the stale outcome, reporting nothing", async () => {
    const { api, failures } = apiWith({ status: 409, body: { outcome: "stale", server: draftRecord } });
    await expect(analyze(api)).resolves.toEqual({ outcome: "stale", server: draftRecord });
    expect(failures).toEqual([]);
  });

  it.each([
    ["a stale answer at 200", 200, { outcome: "stale", server: draftRecord }, "unknown"],
    ["a 409 refusal", 409, envelope("in_flight"), "in_flight"],
    ["a 409 stale answer without the server's copy", 409, { outcome: "stale" }, "unknown"],
  ])("fails %s", async (_, status, body, code) => {
    const { api, failures } = apiWith({ status, body });
    const error = await rejectionOf(DeskApiError, analyze(api));
    expect(error).toMatchObject({ code, status });
    expect(failures).toEqual([[error, toolRunTemplate]]);
  });

  it("fails an answer for another run with unknown", async () => {
    const { api, failures } = apiWith({ status: 200, body: { ...ran, runId: "run-0000-0002" } });
    const error = await rejectionOf(DeskApiError, analyze(api));
    expect(error).toMatchObject({ code: "unknown", status: 200 });
    expect(failures).toEqual([[error, toolRunTemplate]]);
  });

  it("hands on a result that is not the tool's, for the run to judge", async () => {
    const { api } = apiWith({ status: 200, body: { ...ran, result: reportResults.rhythm } });
    await expect(analyze(api)).resolves.toMatchObject({ outcome: "ran", result: reportResults.rhythm });
  });

  it.each([
    ["a tool not offered yet", 501, envelope("not_available"), { code: "not_available", retryable: true }],
    ["too few credits", 402, envelope("insufficient_credits", { cost: 1 }), { code: "insufficient_credits", retryable: false }],
    ["a piece of the wrong kind", 422, envelope("unsupported_kind"), { code: "unsupported_kind" }],
    [
      "a changed price, copying only the cap and reason",
      400,
      envelope("invalid_request", { reason: "price_changed", field: "quotedCost", rev: 4, line: 2 }),
      { code: "invalid_request", reason: "price_changed", field: null, rev: null, line: null },
    ],
  ])("refuses %s", async (_, status, body, expected) => {
    const { api } = apiWith({ status, body });
    expect(await rejectionOf(DeskApiError, analyze(api))).toMatchObject({ status, ...expected });
  });

  it.each<[string, Operation]>([
    ["a correction", (api) => api.setScansion(7, "fire", 2)],
    ["a form", (api) => api.setForm(7, "haiku")],
    ["a rhyme lookup", (api) => api.lookupRhymes("night")],
    ["a device page", (api) => api.getCraftDevice("anaphora")],
    ["a stored run", (api) => api.getRun(7, "r8Kq2xZ")],
  ])("copies only the cap and reason from the refusal of %s", async (_, call) => {
    const { api } = apiWith({ status: 429, body: envelope("rate_limited", { reason: "lookups", field: "word", rev: 2 }) });
    expect(await rejectionOf(DeskApiError, call(api))).toMatchObject({
      code: "rate_limited",
      reason: "lookups",
      field: null,
      rev: null,
    });
  });
});

describe("asking for an arc", () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it("waits at least 180000 ms, and takes a creation as its answer", async () => {
    vi.useFakeTimers();
    const { api, requests } = apiWith({ hang: true });
    const pending = rejectionOf(DeskApiError, api.requestArc());
    await vi.advanceTimersByTimeAsync(179999);
    expect(requests[0]?.signal.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await pending).toMatchObject({ code: "timeout" });

    vi.useRealTimers();
    const created = apiWith({ status: 201, body: { report: arcReport, outcome: "charged", charged: 3 } });
    await expect(created.api.requestArc()).resolves.toMatchObject({ outcome: "charged", charged: 3 });
  });
});

describe("tool arguments are checked before anything is sent", () => {
  const run =
    (toolKey: string, request: Partial<ToolRunRequest> = {}): Operation =>
    (api) =>
      api.runTool(7, toolKey as ToolKey, { runId, baseRev: 3, ...request });

  it.each<[string, Operation]>([
    ["a tool key outside the list", run("essay-rater")],
    ["a tool key in capitals", run("ANALYZE")],
    ["a tool key that climbs the path", run("../../account")],
    ["an empty tool key", run("")],
    ["a run for draft 0", (api) => api.runTool(0, "analyze", { runId, baseRev: 3 })],
    ["a run id of 7 characters", run("analyze", { runId: "run-001" })],
    ["a revision of -1", run("analyze", { baseRev: -1 })],
    ["an input the analysis does not take", run("analyze", { input: { formSlug: "haiku" } })],
    ["a report without its key", run("report", { input: {} })],
    ["a report outside the list", run("report", { input: { reportKey: "limericks" } })],
    ["a selection of 19 characters", run("passage-feedback", { input: { selectionText: "s".repeat(19) } })],
    ["a quoted cost of 3", run("poem-rater", { input: { quotedCost: 3 } })],
    ["a premise for the poem rater", run("poem-rater", { input: { premise: "A sea poem." } })],
    ["a short id of 5 characters", (api) => api.getRun(7, "abc12")],
    ["a short id with a slash", (api) => api.getRun(7, "abc/123")],
    ["a short id of 33 characters", (api) => api.getRun(7, "a".repeat(33))],
    ["past runs of draft 2147483648", (api) => api.getRuns(2147483648)],
    ["a device slug with a doubled hyphen", (api) => api.getCraftDevice("a--b")],
    ["a device slug in capitals", (api) => api.getCraftDevice("Anaphora")],
    ["a device slug that climbs the path", (api) => api.getCraftDevice("../account")],
    ["an empty device slug", (api) => api.getCraftDevice("")],
    ["a device slug given as a number", (api) => api.getCraftDevice(5 as unknown as string)],
    ["two words to rhyme", (api) => api.lookupRhymes("two words")],
    ["a rhyme for rhyme!", (api) => api.lookupRhymes("rhyme!")],
    ["a blank word to rhyme", (api) => api.lookupRhymes("   ")],
    ["a correction of a number", (api) => api.setScansion(7, "1999", 2)],
    ["a correction to 0 syllables", (api) => api.setScansion(7, "fire", 0)],
    ["a correction to 31 syllables", (api) => api.setScansion(7, "fire", 31)],
    ["a correction of draft 1.5", (api) => api.setScansion(1.5, "fire", 2)],
    ["a draft id given as text", (api) => api.call("restoreDraft", { params: { id: "7" } })],
    ["the transcript of draft 0", (api) => api.getWorkshopTranscript(0)],
    ["an arc report of id 1.5", (api) => api.getArcReport(1.5)],
  ])("%s", async (_, call) => {
    const { api, requests, failures } = apiWith();
    const error = await rejectionOf(DeskApiError, call(api));
    expect(error).toMatchObject({ code: "invalid_request", status: null });
    expect(requests).toEqual([]);
    expect(failures).toEqual([]);
  });
});
