// @vitest-environment node
import { describe, expect, it } from "vitest";
import { scaffoldsAnswerSchema } from "./forms";
import { analysisResultSchema, isWord, setScansionAnswerSchema, setScansionRequestSchema, wordSchema } from "./poemAnalysis";
import { analysedLine, analysisResult, scaffold } from "../toolRecordFixtures";

const valid = (value: unknown) => analysisResultSchema.safeParse(value).success;

describe("the word rule of corrections and rhyme lookups", () => {
  it.each([
    ["night", "night"],
    ["  Fire ", "Fire"],
    ["o'er", "o'er"],
    ["’tis", "’tis"],
    ["'tis", "'tis"],
    ["heav’n", "heav’n"],
    ["naïve", "naïve"],
    ["well-being", "well-being"],
    ["Ünter", "Ünter"],
    ["a".repeat(50), "a".repeat(50)],
    ["night\n", "night"],
  ])("accepts %j as %j", (text, word) => {
    expect(wordSchema.parse(text)).toBe(word);
  });

  it.each(["", "   ", "two words", "rhyme!", "1999", "-dash", "''tis", "x1", "a".repeat(51), 7])("refuses %j", (text) => {
    expect(isWord(text)).toBe(false);
  });
});

describe("analysis results", () => {
  it("accepts a result with a form's checks and the writer's overrides", () => {
    expect(analysisResultSchema.parse(analysisResult)).toEqual(analysisResult);
  });

  const line = (change: Record<string, unknown>) => ({
    ...analysisResult,
    analysis: { ...analysisResult.analysis, lines: [{ ...analysedLine, ...change }] },
  });
  const word = (change: Record<string, unknown>) => line({ words: [{ ...analysedLine.words[1], ...change }] });

  it.each([
    ["a word of 0 syllables with no stress", word({ word: "1999", syllables: 0, stress: "" }), true],
    ["a stress digit short of the syllables", word({ syllables: 3, stress: "10" }), false],
    ["a stress digit of 3", word({ stress: "13" }), false],
    ["a word without its unknown flag", word({ unknown: undefined }), false],
    ["a line at index -1", line({ index: -1 }), false],
    ["a line of 2.5 syllables", line({ syllables: 2.5 }), false],
    ["a line without a meter hint member", line({ meterHint: undefined }), false],
    ["a line with a meter hint", line({ meterHint: "iambic pentameter" }), true],
    ["no form and no checks", { ...analysisResult, formSlug: null, checks: null }, true],
    ["a form this desk does not know", { ...analysisResult, formSlug: "rondeau" }, true],
    ["no checks member", { ...analysisResult, checks: undefined }, false],
    ["a check passed maybe", { ...analysisResult, checks: [{ rule: "r", label: "l", passed: "maybe" }] }, false],
    [
      "a check observing a boolean",
      { ...analysisResult, checks: [{ rule: "r", label: "l", passed: true, observed: true }] },
      false,
    ],
    ["a bare check", { ...analysisResult, checks: [{ rule: "r", label: "l", passed: false }] }, true],
    ["no meter summary member", { ...analysisResult, analysis: { ...analysisResult.analysis, meterSummary: undefined } }, false],
    ["an override of 31 syllables", { ...analysisResult, overrides: { fire: { syllables: 31 } } }, false],
    ["an override of 0 syllables", { ...analysisResult, overrides: { fire: { syllables: 0 } } }, false],
    ["an override with an empty stress", { ...analysisResult, overrides: { fire: { syllables: 1, stress: "" } } }, false],
    [
      "an override stressed 31 times",
      { ...analysisResult, overrides: { fire: { syllables: 30, stress: "1".repeat(31) } } },
      false,
    ],
    ["an override keyed by 51 characters", { ...analysisResult, overrides: { ["a".repeat(51)]: { syllables: 2 } } }, false],
    ["an override keyed by nothing", { ...analysisResult, overrides: { "": { syllables: 2 } } }, false],
  ])("%s is valid: %s", (_, result, expected) => {
    expect(valid(result)).toBe(expected);
  });
});

describe("corrections", () => {
  it.each([
    [
      { word: " Fire ", syllables: 2 },
      { word: "Fire", syllables: 2 },
    ],
    [
      { word: "heaven", syllables: null },
      { word: "heaven", syllables: null },
    ],
    [
      { word: "o'er", syllables: 30 },
      { word: "o'er", syllables: 30 },
    ],
  ])("sends %j as %j", (request, sent) => {
    expect(setScansionRequestSchema.parse(request)).toEqual(sent);
  });

  it.each([
    ["0 syllables", { word: "fire", syllables: 0 }],
    ["31 syllables", { word: "fire", syllables: 31 }],
    ["2.5 syllables", { word: "fire", syllables: 2.5 }],
    ["no syllables member", { word: "fire" }],
    ["a number for a word", { word: "1999", syllables: 2 }],
    ["an unknown member", { word: "fire", syllables: 2, stress: "10" }],
  ])("refuses %s", (_, request) => {
    expect(setScansionRequestSchema.safeParse(request).success).toBe(false);
  });

  it("answers the overrides", () => {
    expect(setScansionAnswerSchema.safeParse({ overrides: {} }).success).toBe(true);
    expect(setScansionAnswerSchema.safeParse({ overrides: { fire: { syllables: 1.5 } } }).success).toBe(false);
  });
});

describe("scaffolds", () => {
  const answer = (change: Record<string, unknown>) => ({ scaffolds: [{ ...scaffold, ...change }] });

  it.each([
    ["a villanelle with its refrains", {}, true],
    ["a form without refrains", { slug: "haiku", refrains: null }, true],
    ["a sestina's rotation", { slug: "sestina", rotation: "sestina" }, true],
    ["another rotation", { rotation: "villanelle" }, false],
    ["a form outside the list", { slug: "rondeau" }, false],
    ["an empty name", { name: "" }, false],
    ["an empty blurb", { blurb: "" }, false],
    ["a refrain recurring at line 0", { refrains: [{ sourceLine: 1, repeatAt: [0] }] }, false],
    ["a refrain from line 0", { refrains: [{ sourceLine: 0, repeatAt: [6] }] }, false],
    ["no line template", { lineTemplate: undefined }, false],
  ])("%s is valid: %s", (_, change, expected) => {
    expect(scaffoldsAnswerSchema.safeParse(answer(change)).success).toBe(expected);
  });
});
