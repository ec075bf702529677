import { z } from "zod";
import { identifierSchema, timestampSchema } from "./scalars";

// The results of the six review tools: what they share, and each tool's
// verdict. A result is read by its `tool` member, so a verdict is always
// checked against the schema of the tool that claims it.

export const reviewToolKeys = [
  "poem-rater",
  "poem-checker",
  "poem-analyzer",
  "story-rater",
  "story-checker",
  "story-analyzer",
] as const;
export type ReviewToolKey = (typeof reviewToolKeys)[number];

export function isReviewToolKey(value: unknown): value is ReviewToolKey {
  return (reviewToolKeys as readonly unknown[]).includes(value);
}

const text = z.string().min(1);

/** 0 to 10; an overall score of 0 means the rater declined to rate the piece. */
export const scoreSchema = z.number().min(0).max(10);

/** A note of the poem rater; a plain string is that note without an excerpt. */
export const raterNoteSchema = z.union([
  z.object({ note: text, excerpt: z.string().nullable() }),
  text.transform((note) => ({ note, excerpt: null })),
]);
export type RaterNote = z.output<typeof raterNoteSchema>;

const notes = z.array(raterNoteSchema).max(10);
const lineNumber = z.int().min(1);

export const poemRaterVerdictSchema = z.object({
  overallScore: scoreSchema,
  scores: z.object({
    imagery: scoreSchema,
    rhythm: scoreSchema,
    originality: scoreSchema,
    emotion: scoreSchema,
    craft: scoreSchema,
  }),
  basics: notes.default([]),
  fixFirst: notes.optional(),
  whatsWorking: notes,
  suggestions: notes,
  premise: z
    .object({
      advances: z.enum(["yes", "partly", "no", "none"]),
      note: z.string(),
      excerpt: z.string().nullable(),
    })
    .optional(),
  oneLineVerdict: text,
  encouragement: text,
});

export const poemCheckerVerdictSchema = z.object({
  overallVerdict: text,
  grammarIssues: z.array(z.object({ line: lineNumber, issue: text, suggestion: text })).max(20),
  spellingIssues: z.array(z.object({ word: text, line: lineNumber, suggestion: text })).max(20),
  rhymeNotes: z
    .array(
      z.object({
        lineA: lineNumber,
        lineB: lineNumber,
        status: z.enum(["strong", "slant", "forced", "missing"]),
        note: text,
      }),
    )
    .max(20),
  meterNotes: z.array(z.object({ line: lineNumber, observation: text })).max(20),
  weakLines: z.array(z.object({ line: lineNumber, why: text, direction: text.optional() })).max(20),
  strengths: z.array(text).max(10),
  formNotes: z.string().nullable(),
});

const questions = z
  .array(z.object({ q: z.string(), a: z.string() }))
  .min(3)
  .max(8);
const themes = z.array(z.string()).min(1).max(8);

export const poemAnalyzerVerdictSchema = z.object({
  summary: text,
  tone: text,
  context: text,
  themes,
  lineByLine: z
    .array(z.object({ stanza: z.string(), gloss: z.string() }))
    .min(1)
    .max(20),
  symbols: z.array(z.object({ symbol: z.string(), meaning: z.string() })).max(8),
  faq: questions,
});

export const acrossChaptersMessage = "acrossChapters must be one question";

const earlierRead = {
  previousShortId: text,
  previousOverall: scoreSchema,
  previousSameRater: z.boolean().optional(),
};

export const storyRaterVerdictSchema = z.object({
  overallScore: scoreSchema,
  scores: z.object({
    prose: scoreSchema,
    character: scoreSchema,
    plot: scoreSchema,
    originality: scoreSchema,
    emotion: scoreSchema,
    dialogue: scoreSchema,
  }),
  fixFirst: z.array(text).max(10).optional(),
  whatsWorking: z.array(text).max(10),
  suggestions: z.array(text).max(10),
  oneLineVerdict: text,
  encouragement: text,
  aimRead: z
    .union([
      z.object({ aim: text, verdict: z.enum(["lands", "partly", "not-yet"]), notes: z.array(text).min(1).max(5) }),
      z.object({ aim: text, unavailable: z.literal(true) }),
    ])
    .optional(),
  sinceLast: z
    .union([
      z.object({
        ...earlierRead,
        items: z
          .array(
            z.object({ earlier: text, status: z.enum(["addressed", "partly", "not-yet", "not-assessed"]), note: z.string() }),
          )
          .max(20),
        disagreements: z.array(z.object({ earlier: text, now: text, textChanged: z.boolean().nullable(), note: text })).max(10),
      }),
      z.object({ ...earlierRead, unavailable: z.literal(true) }),
    ])
    .optional(),
  readAsChapter: z.boolean().optional(),
  acrossChapters: z
    .string()
    .refine((question) => question.length >= 1 && question.length <= 300 && question.endsWith("?"), acrossChaptersMessage)
    .optional(),
});

const excerptFixes = z.array(z.object({ excerpt: text, fix: text })).max(25);
const excerptNotes = z.array(z.object({ excerpt: text, note: text })).max(25);

export const storyCheckerVerdictSchema = z.object({
  overallVerdict: text,
  grammar: excerptFixes,
  weakSentences: excerptFixes,
  showVsTell: excerptFixes,
  dialogue: excerptFixes,
  pacing: excerptNotes,
  pov: excerptNotes,
  strengths: z.array(text).max(10),
});

export const storyAnalyzerVerdictSchema = z.object({
  summary: text,
  pov: text,
  toneAndStyle: text,
  themes,
  characters: z.array(z.object({ name: z.string(), role: z.string(), note: z.string() })).max(12),
  plot: z
    .array(z.object({ section: z.string(), gloss: z.string() }))
    .min(1)
    .max(15),
  devices: z.array(z.object({ device: z.string(), example: z.string(), effect: z.string() })).max(10),
  faq: questions,
});

export const reviewVerdictSchemas = {
  "poem-rater": poemRaterVerdictSchema,
  "poem-checker": poemCheckerVerdictSchema,
  "poem-analyzer": poemAnalyzerVerdictSchema,
  "story-rater": storyRaterVerdictSchema,
  "story-checker": storyCheckerVerdictSchema,
  "story-analyzer": storyAnalyzerVerdictSchema,
} as const satisfies Record<ReviewToolKey, z.ZodType>;

const resultMembers = {
  /** The stored run's public identifier. */
  shortId: text,
  /** The version of the draft kept for this run. */
  versionNumber: z.int().min(1).nullable(),
  /** Received, not shown. */
  permalinkPath: text,
};

const storedMembers = { versionId: identifierSchema, createdAt: timestampSchema };

/** The result of one review tool: the shared members, any extra ones, and that tool's verdict. */
function reviewResultOf<K extends ReviewToolKey, E extends z.core.$ZodShape>(tool: K, extra: E) {
  return z.object({ tool: z.literal(tool), ...resultMembers, ...extra, verdict: reviewVerdictSchemas[tool] });
}

function reviewResultUnion<E extends z.core.$ZodShape>(extra: E) {
  return z.discriminatedUnion("tool", [
    reviewResultOf("poem-rater", extra),
    reviewResultOf("poem-checker", extra),
    reviewResultOf("poem-analyzer", extra),
    reviewResultOf("story-rater", extra),
    reviewResultOf("story-checker", extra),
    reviewResultOf("story-analyzer", extra),
  ]);
}

/** Any review result, read by its `tool`. */
export const reviewResultSchema = reviewResultUnion({});
export type ReviewResult = z.output<typeof reviewResultSchema>;
export type ReviewVerdict<K extends ReviewToolKey> = z.output<(typeof reviewVerdictSchemas)[K]>;

/** A stored run, opened from the past runs: its review result with the version it read and when. */
export const storedRunSchema = reviewResultUnion(storedMembers);
export type StoredRun = z.output<typeof storedRunSchema>;

/** The result a run of tool must answer: a result claiming another tool fails. */
export function reviewResultSchemaFor(tool: ReviewToolKey): z.ZodType<ReviewResult> {
  const option = reviewResultSchema.options.find((candidate) => candidate.shape.tool.value === tool);
  if (option === undefined) throw new Error(`no review result for ${tool}`);
  return option as z.ZodType<ReviewResult>;
}
