import { z } from "zod";

// The poem analysis (the result of the free `analyze` tool) and the
// writer's syllable corrections that every later analysis applies.

/**
 * One word as a writer types it: an optional leading apostrophe (straight or
 * curly), a letter, then letters, apostrophes and hyphens. Letters in the
 * Unicode sense, so "o'er", "’tis" and "naïve" are words and "1999" is not.
 */
const wordPattern = /^['\u2019]?\p{L}[\p{L}'\u2019-]*$/u;

export const wordRuleMessage = "one word: letters, apostrophes and hyphens";

/** A word of a correction or a rhyme lookup, trimmed before it is checked. */
export const wordSchema = z.string().trim().min(1).max(50).regex(wordPattern, wordRuleMessage);

/** Whether text, once trimmed, is a word by the rule above. */
export function isWord(text: unknown): text is string {
  return wordSchema.safeParse(text).success;
}

/** One digit per syllable: 0 unstressed, 1 primary, 2 secondary. */
const stressPattern = /^[012]*$/;

export const overrideSchema = z.object({
  syllables: z.int().min(1).max(30),
  stress: z.string().min(1).max(30).regex(stressPattern).optional(),
});

/** The writer's corrections, keyed by word. */
export const overridesSchema = z.record(z.string().min(1).max(50), overrideSchema);
export type Overrides = z.output<typeof overridesSchema>;

export const analysedWordSchema = z
  .object({
    word: z.string(),
    syllables: z.int().min(0),
    stress: z.string().regex(stressPattern),
    /** Not in the service's dictionary. */
    unknown: z.boolean(),
    /** The writer corrected it. */
    overridden: z.boolean(),
  })
  .refine((word) => word.stress.length === word.syllables, "one stress digit per syllable");
export type AnalysedWord = z.output<typeof analysedWordSchema>;

export const analysedLineSchema = z.object({
  /** 0-based line of the poem's text. */
  index: z.int().min(0),
  text: z.string(),
  syllables: z.int().min(0),
  words: z.array(analysedWordSchema),
  pattern: z.string(),
  /** For example "iambic pentameter". */
  meterHint: z.string().nullable(),
  rhymeLetter: z.string().nullable(),
  endWord: z.string().nullable(),
});
export type AnalysedLine = z.output<typeof analysedLineSchema>;

/** One rule of the chosen form's checklist; "approx" is close but not met. */
export const formCheckSchema = z.object({
  rule: z.string(),
  label: z.string(),
  passed: z.union([z.boolean(), z.literal("approx")]),
  observed: z.union([z.string(), z.number()]).optional(),
  expected: z.union([z.string(), z.number()]).optional(),
  note: z.string().optional(),
});
export type FormCheck = z.output<typeof formCheckSchema>;

export const analysisResultSchema = z.object({
  analysis: z.object({
    lines: z.array(analysedLineSchema),
    meterSummary: z.string().nullable(),
    rhymeScheme: z.string().nullable(),
  }),
  // Any slug the service names: one this desk does not know shows as a bare
  // choice instead of failing the whole analysis.
  formSlug: z.string().min(1).max(64).nullable(),
  /** Null when no form is chosen. */
  checks: z.array(formCheckSchema).nullable(),
  overrides: overridesSchema,
});
export type AnalysisResult = z.output<typeof analysisResultSchema>;

/** A correction; null syllables removes it. */
export const setScansionRequestSchema = z.strictObject({
  word: wordSchema,
  syllables: z.int().min(1).max(30).nullable(),
});
export type SetScansionRequest = z.input<typeof setScansionRequestSchema>;

export const setScansionAnswerSchema = z.object({ overrides: overridesSchema });
export type SetScansionAnswer = z.output<typeof setScansionAnswerSchema>;
