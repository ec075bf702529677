// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { z } from "zod";
import {
  acrossChaptersMessage,
  reviewResultSchema,
  reviewResultSchemaFor,
  reviewToolKeys,
  storedRunSchema,
  type ReviewToolKey,
} from "./reviewVerdicts";
import { reviewResult, reviewVerdicts, storedRunOf } from "../toolRecordFixtures";

const accepts = (schema: z.ZodType, value: unknown) => schema.safeParse(value).success;
const messages = (schema: z.ZodType, value: unknown) => schema.safeParse(value).error?.issues.map((issue) => issue.message) ?? [];

/** The tool's result with some verdict members replaced (undefined removes one). */
function withVerdict(tool: ReviewToolKey, change: Record<string, unknown>) {
  const verdict: Record<string, unknown> = { ...reviewVerdicts[tool], ...change };
  for (const [key, value] of Object.entries(change)) if (value === undefined) delete verdict[key];
  return reviewResult(tool, verdict);
}

const many = <T>(count: number, item: T) => Array.from({ length: count }, () => item);

describe("review results are read by their tool", () => {
  it.each(reviewToolKeys)("a %s result is valid, alone and among all", (tool) => {
    expect(accepts(reviewResultSchemaFor(tool), reviewResult(tool))).toBe(true);
    expect(reviewResultSchema.parse(reviewResult(tool)).tool).toBe(tool);
  });

  it.each<[ReviewToolKey, ReviewToolKey]>([
    ["poem-rater", "poem-checker"],
    ["story-checker", "story-rater"],
    ["poem-analyzer", "story-analyzer"],
  ])("a %s result is not a %s result", (tool, other) => {
    expect(accepts(reviewResultSchemaFor(other), reviewResult(tool))).toBe(false);
  });

  it.each<[ReviewToolKey, ReviewToolKey]>([
    ["poem-checker", "poem-rater"],
    ["story-rater", "story-checker"],
    ["story-analyzer", "poem-analyzer"],
  ])("a result claiming %s with the verdict of %s fails", (tool, verdictOf) => {
    expect(accepts(reviewResultSchema, reviewResult(tool, reviewVerdicts[verdictOf]))).toBe(false);
  });

  it.each([
    ["a version number of null", { versionNumber: null }, true],
    ["a version number of 0", { versionNumber: 0 }, false],
    ["an empty short id", { shortId: "" }, false],
    ["no permalink path", { permalinkPath: undefined }, false],
    ["a tool outside the list", { tool: "essay-rater" }, false],
  ])("%s", (_, change, valid) => {
    expect(accepts(reviewResultSchema, { ...reviewResult("poem-rater"), ...change })).toBe(valid);
  });

  it.each([
    ["with its version and time", {}, true],
    ["without versionId", { versionId: undefined }, false],
    ["with a version id of 0", { versionId: 0 }, false],
    ["with a time without a zone", { createdAt: "2025-03-01T10:00:00" }, false],
  ])("a stored run %s", (_, change, valid) => {
    expect(accepts(storedRunSchema, { ...storedRunOf("story-checker"), ...change })).toBe(valid);
  });
});

describe("the poem rater's notes", () => {
  const parse = (change: Record<string, unknown>) =>
    reviewResultSchemaFor("poem-rater").safeParse(withVerdict("poem-rater", change));
  const verdictOf = (change: Record<string, unknown>) => {
    const parsed = parse(change);
    return parsed.success ? (parsed.data.verdict as Record<string, unknown>) : null;
  };

  it("reads a plain string as a note without an excerpt", () => {
    expect(verdictOf({ whatsWorking: ["The turn lands.", { note: "Sound.", excerpt: "salt" }] })?.whatsWorking).toEqual([
      { note: "The turn lands.", excerpt: null },
      { note: "Sound.", excerpt: "salt" },
    ]);
  });

  it("reads absent basics as none and keeps fixFirst absent", () => {
    const verdict = verdictOf({ basics: undefined });
    expect(verdict?.basics).toEqual([]);
    expect(verdict).not.toHaveProperty("fixFirst");
  });

  it.each([
    ["an empty plain note", { suggestions: [""] }, false],
    ["a note object without its excerpt", { suggestions: [{ note: "Cut." }] }, false],
    ["an empty note object", { suggestions: [{ note: "", excerpt: null }] }, false],
    ["10 basics", { basics: many(10, "x") }, true],
    ["11 basics", { basics: many(11, "x") }, false],
    ["11 notes to fix first", { fixFirst: many(11, "x") }, false],
    ["an overall score of 0 (declined)", { overallScore: 0 }, true],
    ["an overall score of 10", { overallScore: 10 }, true],
    ["an overall score of 10.5", { overallScore: 10.5 }, false],
    ["a rhythm score of -0.1", { scores: { imagery: 8, rhythm: -0.1, originality: 7, emotion: 8, craft: 7 } }, false],
    ["a score missing", { scores: { imagery: 8, rhythm: 6, originality: 7, emotion: 8 } }, false],
    ["a premise read", { premise: { advances: "partly", note: "Half there.", excerpt: null } }, true],
    ["a premise read of another kind", { premise: { advances: "maybe", note: "", excerpt: null } }, false],
    ["an empty encouragement", { encouragement: "" }, false],
  ])("%s is valid: %s", (_, change, valid) => {
    expect(parse(change).success).toBe(valid);
  });
});

describe("verdict bounds", () => {
  const issue = { line: 1, issue: "x", suggestion: "y" };
  const pair = { excerpt: "x", fix: "y" };
  it.each<[string, ReviewToolKey, Record<string, unknown>, boolean]>([
    ["20 grammar issues", "poem-checker", { grammarIssues: many(20, issue) }, true],
    ["21 grammar issues", "poem-checker", { grammarIssues: many(21, issue) }, false],
    ["an issue on line 0", "poem-checker", { grammarIssues: [{ ...issue, line: 0 }] }, false],
    ["an issue on line 1.5", "poem-checker", { meterNotes: [{ line: 1.5, observation: "x" }] }, false],
    ["a rhyme called weak", "poem-checker", { rhymeNotes: [{ lineA: 1, lineB: 2, status: "weak", note: "x" }] }, false],
    ["a weak line without a direction", "poem-checker", { weakLines: [{ line: 2, why: "Filler." }] }, true],
    ["a weak line with an empty direction", "poem-checker", { weakLines: [{ line: 2, why: "Filler.", direction: "" }] }, false],
    ["no form notes member", "poem-checker", { formNotes: undefined }, false],
    ["11 strengths", "poem-checker", { strengths: many(11, "x") }, false],
    ["no themes", "poem-analyzer", { themes: [] }, false],
    ["9 themes", "poem-analyzer", { themes: many(9, "x") }, false],
    ["2 questions", "poem-analyzer", { faq: many(2, { q: "q", a: "a" }) }, false],
    ["8 questions", "poem-analyzer", { faq: many(8, { q: "q", a: "a" }) }, true],
    ["9 questions", "poem-analyzer", { faq: many(9, { q: "q", a: "a" }) }, false],
    ["21 stanzas", "poem-analyzer", { lineByLine: many(21, { stanza: "1", gloss: "g" }) }, false],
    ["9 symbols", "poem-analyzer", { symbols: many(9, { symbol: "s", meaning: "m" }) }, false],
    ["25 grammar fixes", "story-checker", { grammar: many(25, pair) }, true],
    ["26 dialogue fixes", "story-checker", { dialogue: many(26, pair) }, false],
    ["a fix with an empty excerpt", "story-checker", { showVsTell: [{ excerpt: "", fix: "y" }] }, false],
    ["a pacing note written as a fix", "story-checker", { pacing: [pair] }, false],
    ["no plot", "story-analyzer", { plot: [] }, false],
    ["16 plot sections", "story-analyzer", { plot: many(16, { section: "s", gloss: "g" }) }, false],
    ["13 characters", "story-analyzer", { characters: many(13, { name: "n", role: "r", note: "x" }) }, false],
    ["11 devices", "story-analyzer", { devices: many(11, { device: "d", example: "e", effect: "f" }) }, false],
    ["an empty tone and style", "story-analyzer", { toneAndStyle: "" }, false],
    ["a dialogue score of 11", "story-rater", { scores: { ...reviewVerdicts["story-rater"].scores, dialogue: 11 } }, false],
    ["11 suggestions", "story-rater", { suggestions: many(11, "x") }, false],
    ["an empty suggestion", "story-rater", { suggestions: [""] }, false],
  ])("%s (%s) is valid: %s", (_, tool, change, valid) => {
    expect(accepts(reviewResultSchemaFor(tool), withVerdict(tool, change))).toBe(valid);
  });
});

describe("the story rater's optional reads", () => {
  const schema = reviewResultSchemaFor("story-rater");
  const earlier = { previousShortId: "s1x2y3", previousOverall: 5 };
  const item = { earlier: "Cut the prologue.", status: "addressed", note: "" };

  it.each([
    ["one question", "Where does the ferry go next?", []],
    ["a question of 300 characters", `${"w".repeat(299)}?`, []],
    ["no question mark", "Where does the ferry go next", [acrossChaptersMessage]],
    ["a question of 301 characters", `${"w".repeat(300)}?`, [acrossChaptersMessage]],
    ["an empty text", "", [acrossChaptersMessage]],
  ])("acrossChapters as %s", (_, acrossChapters, problems) => {
    expect(messages(schema, withVerdict("story-rater", { acrossChapters }))).toEqual(problems);
  });

  it.each([
    ["an aim read", { aimRead: { aim: "A ghost story.", verdict: "partly", notes: ["The ghost is late."] } }, true],
    ["an aim read with no notes", { aimRead: { aim: "A ghost story.", verdict: "lands", notes: [] } }, false],
    ["an aim read with 6 notes", { aimRead: { aim: "A ghost story.", verdict: "lands", notes: many(6, "n") } }, false],
    ["an aim read of another verdict", { aimRead: { aim: "A ghost story.", verdict: "misses", notes: ["n"] } }, false],
    ["an aim read unavailable", { aimRead: { aim: "A ghost story.", unavailable: true } }, true],
    ["an aim read unavailable false", { aimRead: { aim: "A ghost story.", unavailable: false } }, false],
    ["an aim read without its aim", { aimRead: { unavailable: true } }, false],
    ["a read since last", { sinceLast: { ...earlier, items: [item], disagreements: [] } }, true],
    [
      "a disagreement with textChanged null",
      {
        sinceLast: {
          ...earlier,
          previousSameRater: true,
          items: [],
          disagreements: [{ earlier: "x", now: "y", textChanged: null, note: "z" }],
        },
      },
      true,
    ],
    ["21 items since last", { sinceLast: { ...earlier, items: many(21, item), disagreements: [] } }, false],
    ["an item of another status", { sinceLast: { ...earlier, items: [{ ...item, status: "done" }], disagreements: [] } }, false],
    ["a read since last unavailable", { sinceLast: { ...earlier, unavailable: true } }, true],
    ["a previous overall of 12", { sinceLast: { ...earlier, previousOverall: 12, unavailable: true } }, false],
    ["read as a chapter", { readAsChapter: true }, true],
  ])("%s is valid: %s", (_, change, valid) => {
    expect(accepts(schema, withVerdict("story-rater", change))).toBe(valid);
  });
});
