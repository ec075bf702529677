// @vitest-environment node
import { describe, expect, it } from "vitest";
import { reportKeys, reportResultSchema, reportResultSchemaFor, type ReportKey } from "./craftReports";
import { reportRefusal, reportResults } from "../toolRecordFixtures";

const valid = (value: unknown) => reportResultSchema.safeParse(value).success;

/** The fixture of report with some members replaced. */
const changed = (report: ReportKey, change: Record<string, unknown>) => ({ ...reportResults[report], ...change });

const many = <T>(count: number, item: T) => Array.from({ length: count }, () => item);

describe("report results", () => {
  it.each(reportKeys)("a %s result is valid and read as that report", (report) => {
    expect(reportResultSchemaFor(report).parse(reportResults[report])).toMatchObject({ report });
  });

  it.each<[ReportKey, ReportKey]>([
    ["echoes", "rhythm"],
    ["meter-wobble", "dialogue-tags"],
    ["benchmark", "cliched-rhymes"],
  ])("a %s result is not accepted for %s", (report, asked) => {
    expect(reportResultSchemaFor(asked).safeParse(reportResults[report]).success).toBe(false);
  });

  it("reads a computed refusal as a result of the report asked for", () => {
    expect(reportResultSchemaFor("meter-wobble").parse(reportRefusal)).toEqual(reportRefusal);
    expect(reportResultSchemaFor("echoes").safeParse(reportRefusal).success).toBe(false);
  });

  it.each([
    ["each computed refusal", { error: "too-long" }, true],
    ["an empty text", { error: "empty", report: "echoes" }, true],
    ["an error outside the list", { error: "too-short" }, false],
    ["a refusal of an AI report", { report: "benchmark" }, false],
    ["a refusal without its note", { note: undefined }, false],
    ["a refusal claiming ok", { ok: true }, false],
  ])("%s is valid: %s", (_, change, expected) => {
    expect(valid({ ...reportRefusal, ...change })).toBe(expected);
  });

  it.each<[string, ReportKey, Record<string, unknown>, boolean]>([
    ["an echo in unit -1", "echoes", { items: [{ term: "tide", type: "word", count: 2, units: [-1] }] }, false],
    ["an echo of a trigram", "echoes", { items: [{ term: "a b c", type: "trigram", count: 2, units: [0] }] }, false],
    ["echoes by paragraph", "echoes", { unit: "paragraph" }, false],
    ["echoes without ok", "echoes", { ok: undefined }, false],
    ["no echoes", "echoes", { items: [] }, true],
    ["a negative word count", "echoes", { wordCount: -1 }, false],
    ["a rhythm of lines", "rhythm", { unit: "line" }, true],
    ["a length of 2.5 words", "rhythm", { lengths: [2.5] }, false],
    ["a choppy rhythm", "rhythm", { verdict: "choppy" }, false],
    ["a unit weighing 1.2", "pacing", { units: [{ index: 0, wordCount: 3, dialogueRatio: 0, weight: 1.2 }] }, false],
    ["a unit weighing -0.1", "pacing", { units: [{ index: 0, wordCount: 3, dialogueRatio: 0, weight: -0.1 }] }, false],
    ["pacing by paragraph", "pacing", { unit: "paragraph" }, true],
    ["pacing by line", "pacing", { unit: "line" }, false],
    [
      "a tag without an adverb",
      "dialogue-tags",
      { instances: [{ line: 3, term: "said", type: "neutral", adverb: null, context: "he said" }] },
      true,
    ],
    [
      "a tag on line -1",
      "dialogue-tags",
      { instances: [{ line: -1, term: "said", type: "neutral", adverb: null, context: "" }] },
      false,
    ],
    [
      "a tag missing its adverb member",
      "dialogue-tags",
      { instances: [{ line: 0, term: "said", type: "neutral", context: "" }] },
      false,
    ],
    ["a fractional said count", "dialogue-tags", { saidCount: 1.5 }, false],
    ["no dominant meter", "meter-wobble", { dominant: null, conforming: 0, wobbles: [], note: "No settled meter." }, true],
    ["a wobble without a hint member", "meter-wobble", { wobbles: [{ index: 1, text: "x", syllables: 3 }] }, false],
    [
      "60 rhyme pairs",
      "cliched-rhymes",
      { analysis: { items: many(60, { pair: "a / b", verdict: "fresh", note: "" }), summary: "s" } },
      true,
    ],
    [
      "61 rhyme pairs",
      "cliched-rhymes",
      { analysis: { items: many(61, { pair: "a / b", verdict: "fresh", note: "" }), summary: "s" } },
      false,
    ],
    [
      "a tired pair",
      "cliched-rhymes",
      { analysis: { items: [{ pair: "a / b", verdict: "tired", note: "" }], summary: "s" } },
      false,
    ],
    ["an empty summary", "cliched-rhymes", { analysis: { items: [], summary: "" } }, false],
    [
      "250 leaning lines",
      "abstract-concrete",
      { analysis: { lines: many(250, { index: 0, lean: "mixed" }), ratio: "1:1", summary: "s" } },
      true,
    ],
    [
      "251 leaning lines",
      "abstract-concrete",
      { analysis: { lines: many(251, { index: 0, lean: "mixed" }), ratio: "1:1", summary: "s" } },
      false,
    ],
    ["an empty ratio", "abstract-concrete", { analysis: { lines: [], ratio: "", summary: "s" } }, false],
    ["7 standouts", "benchmark", { narration: { reading: "r", standouts: many(7, { stat: "s", note: "n" }) } }, false],
    ["an empty reading", "benchmark", { narration: { reading: "", standouts: [] } }, false],
    [
      "a row outside the positions",
      "benchmark",
      {
        comparison: {
          ...reportResults.benchmark.comparison,
          rows: [{ ...reportResults.benchmark.comparison.rows[0], position: "in the middle" }],
        },
      },
      false,
    ],
  ])("%s (%s) is valid: %s", (_, report, change, expected) => {
    expect(valid(changed(report, change))).toBe(expected);
  });
});
