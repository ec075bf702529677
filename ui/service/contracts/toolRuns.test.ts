// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { z } from "zod";
import {
  isShortId,
  pastRunsAnswerSchema,
  toolInputSchemas,
  toolResultSchema,
  toolRunRanSchema,
  toolRunRequestSchema,
  toolRunStaleSchema,
  type ToolKey,
} from "./toolRuns";
import { at, draftRecord } from "../recordFixtures";
import { analysisResult, passageNote, readAloud, reportResults, reviewResult } from "../toolRecordFixtures";

const accepts = (schema: z.ZodType, value: unknown) => schema.safeParse(value).success;

describe("run requests", () => {
  it.each([
    ["a run with its input", { runId: "run-00000001", baseRev: 0, input: { reportKey: "echoes" } }, true],
    ["a run at the largest revision", { runId: "run-00000001", baseRev: 2147483647, input: {} }, true],
    ["a run id of 7 characters", { runId: "run-001", baseRev: 3, input: {} }, false],
    ["a run id with a space", { runId: "run 00000001", baseRev: 3, input: {} }, false],
    ["a revision of -1", { runId: "run-00000001", baseRev: -1, input: {} }, false],
    ["a revision of 1.5", { runId: "run-00000001", baseRev: 1.5, input: {} }, false],
    ["no revision", { runId: "run-00000001", input: {} }, false],
    ["an input that is a list", { runId: "run-00000001", baseRev: 3, input: [] }, false],
    ["an unknown member", { runId: "run-00000001", baseRev: 3, input: {}, text: "Hi" }, false],
  ])("%s is valid: %s", (_, request, expected) => {
    expect(accepts(toolRunRequestSchema, request)).toBe(expected);
  });

  it("sends an empty input when none is given", () => {
    expect(toolRunRequestSchema.parse({ runId: "run-00000001", baseRev: 3 })).toEqual({
      runId: "run-00000001",
      baseRev: 3,
      input: {},
    });
  });
});

describe("each tool's input", () => {
  it.each<[ToolKey, unknown, boolean]>([
    ["analyze", {}, true],
    ["analyze", { formSlug: "haiku" }, false],
    ["read-aloud", {}, true],
    ["read-aloud", { voice: "low" }, false],
    ["arc", {}, true],
    ["report", { reportKey: "echoes" }, true],
    ["report", { reportKey: "benchmark" }, true],
    ["report", { reportKey: "limericks" }, false],
    ["report", {}, false],
    ["passage-feedback", { selectionText: "s".repeat(19) }, false],
    ["passage-feedback", { selectionText: "s".repeat(20) }, true],
    ["passage-feedback", { selectionText: "s".repeat(5000) }, true],
    ["passage-feedback", { selectionText: "s".repeat(5001) }, false],
    ["poem-rater", {}, true],
    ["poem-rater", { quotedCost: 1, confirmNotPoem: true }, true],
    ["poem-checker", { quotedCost: 3 }, false],
    ["poem-analyzer", { confirmNotPoem: false }, false],
    ["poem-rater", { premise: "A sea poem." }, false],
    ["story-checker", { premise: "A ghost story." }, false],
    ["story-rater", { quotedCost: 2, premise: "A ghost story." }, true],
    ["story-rater", { premise: "   " }, false],
    ["story-rater", { premise: "p".repeat(501) }, false],
    ["story-rater", { premise: ` ${"p".repeat(500)} ` }, true],
  ])("%s with %j is valid: %s", (tool, input, expected) => {
    expect(accepts(toolInputSchemas[tool], input)).toBe(expected);
  });

  it("trims the story rater's premise", () => {
    expect(toolInputSchemas["story-rater"].parse({ premise: "  A ghost story. " })).toEqual({ premise: "A ghost story." });
  });
});

describe("run answers", () => {
  const ran = { runId: "run-00000001", cached: false, cost: 0, result: { any: "thing" } };

  it("reads a run that ran as the ran outcome, its result unread", () => {
    expect(toolRunRanSchema.parse({ ...ran, preRunVersionId: null })).toEqual({
      outcome: "ran",
      ...ran,
      preRunVersionId: null,
    });
  });

  it.each([
    ["a version kept before the run", { preRunVersionId: 9 }, true],
    ["a version id of 0", { preRunVersionId: 0 }, false],
    ["a charge of 2", { cost: 2 }, true],
    ["a charge of -1", { cost: -1 }, false],
    ["a charge of 0.5", { cost: 0.5 }, false],
    ["no result", { result: undefined }, false],
    ["a result that is a list", { result: [] }, false],
    ["a result that is text", { result: "ok" }, false],
    ["no cached member", { cached: undefined }, false],
  ])("%s is valid: %s", (_, change, expected) => {
    expect(accepts(toolRunRanSchema, { ...ran, ...change })).toBe(expected);
  });

  it.each([
    ["the server's copy", { outcome: "stale", server: draftRecord }, true],
    ["no copy", { outcome: "stale" }, false],
    ["another outcome", { outcome: "conflict", server: draftRecord }, false],
  ])("a stale answer with %s is valid: %s", (_, answer, expected) => {
    expect(accepts(toolRunStaleSchema, answer)).toBe(expected);
  });
});

describe("run results are read by the tool that ran", () => {
  it.each<[string, z.ZodType, unknown, boolean]>([
    ["analyze", toolResultSchema("analyze"), analysisResult, true],
    ["analyze given a passage note", toolResultSchema("analyze"), passageNote, false],
    ["passage-feedback", toolResultSchema("passage-feedback"), passageNote, true],
    [
      "passage-feedback with 9 observations",
      toolResultSchema("passage-feedback"),
      { ...passageNote, observations: Array(9).fill("o") },
      false,
    ],
    ["passage-feedback without a role", toolResultSchema("passage-feedback"), { ...passageNote, passageRole: "" }, false],
    [
      "passage-feedback declined",
      toolResultSchema("passage-feedback"),
      { ...passageNote, observations: [], integrity: true },
      true,
    ],
    ["read-aloud", toolResultSchema("read-aloud"), readAloud, true],
    ["read-aloud of -1 seconds", toolResultSchema("read-aloud"), { ...readAloud, durationSec: -1 }, false],
    ["read-aloud without its text's hash", toolResultSchema("read-aloud"), { ...readAloud, bodyHash: "" }, false],
    ["the echoes report", toolResultSchema("report", "echoes"), reportResults.echoes, true],
    ["the echoes report asked as rhythm", toolResultSchema("report", "rhythm"), reportResults.echoes, false],
    ["poem-rater", toolResultSchema("poem-rater"), reviewResult("poem-rater"), true],
    ["poem-rater given a checker's result", toolResultSchema("poem-rater"), reviewResult("poem-checker"), false],
  ])("%s is valid: %s", (_, schema, result, expected) => {
    expect(accepts(schema, result)).toBe(expected);
  });
});

describe("past runs", () => {
  const run = {
    tool: "poem-rater",
    shortId: "r8Kq2xZ",
    permalinkPath: "/runs/r8Kq2xZ/",
    versionId: 12,
    versionNumber: 3,
    createdAt: at,
    score: 7.5,
    issueCount: null,
  };

  it.each([
    ["a rating", {}, true],
    [
      "a passage note without a link",
      { tool: "passage-feedback", shortId: null, permalinkPath: null, score: null, issueCount: 2 },
      true,
    ],
    ["an analysis", { tool: "analyze" }, false],
    ["a score of 11", { score: 11 }, false],
    ["an issue count of -1", { issueCount: -1 }, false],
    ["version number 0", { versionNumber: 0 }, false],
    ["a time with an offset", { createdAt: "2025-03-01T12:00:00+02:00" }, true],
    ["a time without a zone", { createdAt: "2025-03-01T12:00:00" }, false],
  ])("%s is valid: %s", (_, change, expected) => {
    expect(accepts(pastRunsAnswerSchema, { runs: [{ ...run, ...change }] })).toBe(expected);
  });

  it.each([
    ["abc123", true],
    ["abc12", false],
    ["a".repeat(32), true],
    ["a".repeat(33), false],
    ["abc_-9Z", true],
    ["abc/123", false],
    ["abc 123", false],
  ])("short id %j is valid: %s", (shortId, expected) => {
    expect(isShortId(shortId)).toBe(expected);
  });
});
