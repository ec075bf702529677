// @vitest-environment node
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { documentOfText } from "../sync/textForm";
import { craftCollectionKeys } from "./contracts/craft";
import { computedReportKeys, type ComputedReportKey, type ReportKey } from "./contracts/craftReports";
import { formSlugs } from "./contracts/forms";
import type { AnalysisResult } from "./contracts/poemAnalysis";
import { toolResultSchema, type ToolKey, type ToolRunRan } from "./contracts/toolRuns";
import { createDeskApi, type DeskApi } from "./deskApi";
import { DeskApiError } from "./errors";
import { rejectionOf } from "./fakeRequestFunction";
import { createHttpTransport, type HttpTransport } from "./httpTransport";
import { nodeRequest, serverBuilt, startSignedInService, type RunningService } from "./serviceProcess.mjs";
import { isServicePagePath } from "./servicePages";

// The writing tools against the real service: every answer must pass the
// desk's contracts, and each tool must read the piece it is given. Runs only
// where the service has been built.

const suiteName = serverBuilt
  ? "the writing tools' contracts against kovani-server"
  : "the writing tools' contracts against kovani-server (skipped: build/bin/kovani-server is not built; run make build)";

const sonnetLines = [
  "Shall I compare thee to a summer's day?",
  "Thou art more lovely and more temperate:",
  "Rough winds do shake the darling buds of May,",
  "And summer's lease hath all too short a date;",
];

const story = [
  '"Wait," she whispered softly. "The ferry is late again."',
  "",
  "He said nothing. The river ran on, brown and slow, past the empty landing.",
].join("\n");

const newRunId = () => `run-${crypto.randomUUID()}`;

describe.skipIf(!serverBuilt)(suiteName, () => {
  let service: RunningService | null = null;
  let api: DeskApi;
  let transport: HttpTransport;
  let poemId = 0;
  let storyId = 0;

  beforeAll(async () => {
    service = await startSignedInService();
    const { origin, token } = service;
    api = createDeskApi({ baseUrl: origin, getToken: () => token, fetchImpl: nodeRequest });
    transport = createHttpTransport({ baseUrl: origin, getToken: () => token, fetchImpl: nodeRequest });
    const poem = await transport.create({
      clientId: "tools-poem-1",
      kind: "poem",
      title: "Sonnet 18",
      contentJson: documentOfText(sonnetLines.join("\n")),
    });
    poemId = poem.document.id;
    const prose = await transport.create({
      clientId: "tools-story-1",
      kind: "story",
      title: "The ferry",
      contentJson: documentOfText(story),
    });
    storyId = prose.document.id;
  }, 30000);

  afterAll(() => service?.stop());

  const revisionOf = async (draftId: number) => (await transport.load(draftId)).document.rev;

  /** A run at the draft's current revision, which must have ran. */
  async function ran(draftId: number, toolKey: ToolKey, input: Record<string, unknown> = {}, runId = newRunId()) {
    const outcome = await api.runTool(draftId, toolKey, { runId, baseRev: await revisionOf(draftId), input });
    if (outcome.outcome !== "ran") throw new Error(`${toolKey} answered stale at the current revision`);
    return outcome;
  }

  const analysisOf = (outcome: ToolRunRan) => toolResultSchema("analyze").parse(outcome.result) as AnalysisResult;
  const wordOf = (analysis: AnalysisResult, line: number, word: string) =>
    analysis.analysis.lines[line]?.words.find((entry) => entry.word.toLowerCase() === word);

  const credits = async () => (await api.getAccount()).credits.remaining;

  it("names the craft help and the computed reports among the account's capabilities", async () => {
    const { apiCapabilities } = await api.getAccount();
    expect(apiCapabilities).toEqual(expect.arrayContaining(["craft", "reports"]));
  });

  it("analyses a poem line by line, for free", async () => {
    const outcome = await ran(poemId, "analyze");
    expect(outcome).toMatchObject({ cost: 0 });
    const { analysis, formSlug, checks } = analysisOf(outcome);
    expect(analysis.lines.map((line) => [line.index, line.text, line.syllables])).toEqual(
      sonnetLines.map((text, index) => [index, text, 10]),
    );
    const letters = analysis.lines.map((line) => line.rhymeLetter);
    // day / May
    expect(letters[0]).not.toBeNull();
    expect(letters[2]).toBe(letters[0]);
    expect(formSlug).toBeNull();
    expect(checks).toBeNull();
  });

  it("answers a repeated run id with the recorded run, and the same text with a stored result", async () => {
    const runId = newRunId();
    const first = await ran(poemId, "analyze", {}, runId);
    const replay = await ran(poemId, "analyze", {}, runId);
    expect(replay).toMatchObject({ runId, cost: 0, result: first.result });

    const again = await ran(poemId, "analyze");
    expect(again).toMatchObject({ cached: true, cost: 0, result: first.result });
  });

  it("answers a run at another revision with the server's copy", async () => {
    const rev = await revisionOf(poemId);
    const outcome = await api.runTool(poemId, "analyze", { runId: newRunId(), baseRev: rev + 1, input: {} });
    expect(outcome).toMatchObject({ outcome: "stale", server: { id: poemId, rev, kind: "poem" } });
  });

  it("refuses to analyse a story, and a poem over the analysis cap", async () => {
    const storyRun = api.runTool(storyId, "analyze", { runId: newRunId(), baseRev: await revisionOf(storyId) });
    expect(await rejectionOf(DeskApiError, storyRun)).toMatchObject({ code: "unsupported_kind" });

    const long = await transport.create({
      clientId: "tools-poem-long",
      kind: "poem",
      contentJson: documentOfText(Array.from({ length: 201 }, () => "la la").join("\n")),
    });
    const longRun = api.runTool(long.document.id, "analyze", { runId: newRunId(), baseRev: long.document.rev });
    expect(await rejectionOf(DeskApiError, longRun)).toMatchObject({ code: "payload_too_large", status: 413 });
  });

  describe("the computed reports", () => {
    const wrongKind: Record<"poem" | "story", ComputedReportKey> = { poem: "dialogue-tags", story: "meter-wobble" };
    const cases = (["poem", "story"] as const).flatMap((kind) => computedReportKeys.map((report) => [kind, report] as const));

    it.each(cases)("runs on a %s: %s", async (kind, report) => {
      const before = await credits();
      const outcome = await ran(kind === "poem" ? poemId : storyId, "report", { reportKey: report });
      const result = toolResultSchema("report", report).parse(outcome.result) as Record<string, unknown>;
      expect(outcome.cost).toBe(0);
      expect(await credits()).toBe(before);
      if (report === wrongKind[kind]) expect(result).toMatchObject({ report, ok: false, error: "wrong-kind" });
      else expect(result).toMatchObject({ report, ok: true });
    });

    it("finds the story's tag", async () => {
      const outcome = await ran(storyId, "report", { reportKey: "dialogue-tags" });
      const result = toolResultSchema("report", "dialogue-tags").parse(outcome.result);
      expect(result).toMatchObject({
        instances: expect.arrayContaining([expect.objectContaining({ line: 0, term: "whispered", type: "alternative" })]),
      });
    });
  });

  it("applies a correction to the next analysis, and forgets it once removed", async () => {
    const set = await api.setScansion(poemId, "Lovely", 3);
    expect(Object.values(set.overrides)).toContainEqual(expect.objectContaining({ syllables: 3 }));
    const corrected = analysisOf(await ran(poemId, "analyze"));
    expect(wordOf(corrected, 1, "lovely")).toMatchObject({ syllables: 3, overridden: true });
    expect(corrected.analysis.lines[1]?.syllables).toBe(11);
    expect(Object.values(corrected.overrides)).toContainEqual(expect.objectContaining({ syllables: 3 }));

    expect((await api.setScansion(poemId, "lovely", null)).overrides).toEqual({});
    const restored = analysisOf(await ran(poemId, "analyze"));
    expect(wordOf(restored, 1, "lovely")).toMatchObject({ syllables: 2, overridden: false });
  });

  it("checks the chosen form in the next analysis", async () => {
    await api.setForm(poemId, "villanelle");
    const { formSlug, checks } = analysisOf(await ran(poemId, "analyze"));
    expect(formSlug).toBe("villanelle");
    // Four lines are far from a villanelle's nineteen.
    expect(checks?.some((check) => check.passed === false)).toBe(true);
    await api.setForm(poemId, null);
    expect(analysisOf(await ran(poemId, "analyze")).checks).toBeNull();
  });

  it("lists the eight forms with their frames", async () => {
    const { scaffolds } = await api.getScaffolds();
    expect(scaffolds.map((scaffold) => scaffold.slug)).toEqual([...formSlugs]);
    const lengths = Object.fromEntries(scaffolds.map((scaffold) => [scaffold.slug, scaffold.lineTemplate.length]));
    expect(lengths).toMatchObject({
      "sonnet-shakespearean": 14,
      "sonnet-petrarchan": 14,
      villanelle: 19,
      sestina: 39,
      haiku: 3,
      limerick: 5,
    });
    const villanelle = scaffolds.find((scaffold) => scaffold.slug === "villanelle");
    expect(villanelle?.refrains).toEqual([
      { sourceLine: 1, repeatAt: [6, 12, 18] },
      { sourceLine: 3, repeatAt: [9, 15, 19] },
    ]);
    expect(scaffolds.find((scaffold) => scaffold.slug === "sestina")?.rotation).toBe("sestina");
  });

  it("finds rhymes for a word", async () => {
    const answer = await api.lookupRhymes("night");
    expect(answer.word).toBe("night");
    expect(answer.perfect).toContain("light");
    expect(answer.perfect).not.toContain("night");
  });

  it("reads the device library and a device's page", async () => {
    const { collections } = await api.getCraftCollections();
    expect(collections.map((collection) => collection.key)).toEqual([...craftCollectionKeys]);
    const devices = collections.flatMap((collection) => collection.devices);
    expect(devices.length).toBeGreaterThanOrEqual(30);
    expect(new Set(devices.map((device) => device.slug)).size).toBe(devices.length);
    expect(devices.filter((device) => !isServicePagePath(device.path))).toEqual([]);

    const [first] = devices;
    if (first === undefined) throw new Error("the library has no devices");
    const page = await api.getCraftDevice(first.slug);
    expect(page).toMatchObject({ slug: first.slug, name: first.name, path: first.path });
    expect(page.examples.length).toBeGreaterThan(0);

    expect(await rejectionOf(DeskApiError, api.getCraftDevice("no-such-device"))).toMatchObject({ code: "not_found" });
  });

  it.each<[string, "poem" | "story", ToolKey, Record<string, unknown>]>([
    ["the poem rater", "poem", "poem-rater", {}],
    ["the story checker", "story", "story-checker", {}],
    ["read-aloud", "poem", "read-aloud", {}],
    ["a passage note", "poem", "passage-feedback", { selectionText: sonnetLines[0] }],
    ["an AI report", "poem", "report", { reportKey: "cliched-rhymes" satisfies ReportKey }],
  ])("refuses %s, not offered yet, charging nothing", async (_, kind, toolKey, input) => {
    const draftId = kind === "poem" ? poemId : storyId;
    const before = await credits();
    const run = api.runTool(draftId, toolKey, { runId: newRunId(), baseRev: await revisionOf(draftId), input });
    expect(await rejectionOf(DeskApiError, run)).toMatchObject({ code: "not_available", status: 501 });
    expect(await credits()).toBe(before);
  });

  it("does not name the review tools' capability while they are not offered", async () => {
    expect((await api.getAccount()).apiCapabilities).not.toContain("submit_review");
  });

  it("lists the piece's past runs and refuses a run it does not hold", async () => {
    const { runs } = await api.getRuns(poemId);
    expect(Array.isArray(runs)).toBe(true);
    expect(await rejectionOf(DeskApiError, api.getRun(poemId, "nosuchrun1"))).toMatchObject({ code: "not_found" });
  });
});
