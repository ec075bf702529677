import { z } from "zod";

// The eight craft reports the `report` tool runs: five computed ones that
// cost nothing, and three written by the reader that cost a credit. Each
// result names its report; a computed report the service declines is a
// result too (`ok` false with a note for the writer).

export const computedReportKeys = ["echoes", "rhythm", "pacing", "meter-wobble", "dialogue-tags"] as const;
export const aiReportKeys = ["cliched-rhymes", "abstract-concrete", "benchmark"] as const;
/** In the order the report rows show them. */
export const reportKeys = [...computedReportKeys, ...aiReportKeys] as const;
export type ComputedReportKey = (typeof computedReportKeys)[number];
export type AiReportKey = (typeof aiReportKeys)[number];
export type ReportKey = (typeof reportKeys)[number];

export const reportKeySchema = z.enum(reportKeys);

export function isReportKey(value: unknown): value is ReportKey {
  return (reportKeys as readonly unknown[]).includes(value);
}

const count = z.int().min(0);
const index = z.int().min(0);
const text = z.string().min(1);

export const echoesResultSchema = z.object({
  report: z.literal("echoes"),
  ok: z.literal(true),
  unit: z.enum(["line", "sentence"]),
  items: z.array(
    z.object({
      term: z.string(),
      type: z.enum(["word", "bigram"]),
      count,
      /** 0-based indices of the units the term occurs in. */
      units: z.array(index),
    }),
  ),
  wordCount: count,
  score: z.number(),
});

export const rhythmResultSchema = z.object({
  report: z.literal("rhythm"),
  ok: z.literal(true),
  unit: z.enum(["sentence", "line"]),
  /** Words per unit. */
  lengths: z.array(count),
  mean: z.number(),
  stdev: z.number(),
  verdict: z.enum(["even keel", "long swells", "staccato"]),
});

export const pacingResultSchema = z.object({
  report: z.literal("pacing"),
  ok: z.literal(true),
  unit: z.enum(["paragraph", "stanza"]),
  units: z.array(
    z.object({
      index,
      wordCount: count,
      dialogueRatio: z.number(),
      /** The unit's heaviness relative to the others. */
      weight: z.number().min(0).max(1),
    }),
  ),
});

export const dialogueTagsResultSchema = z.object({
  report: z.literal("dialogue-tags"),
  ok: z.literal(true),
  saidCount: count,
  alternativeCount: count,
  adverbAfterTagCount: count,
  densityPer1000Words: z.number(),
  instances: z.array(
    z.object({
      /** 0-based line of the text. */
      line: index,
      term: z.string(),
      type: z.enum(["neutral", "alternative"]),
      adverb: z.string().nullable(),
      context: z.string(),
    }),
  ),
});

export const meterWobbleResultSchema = z.object({
  report: z.literal("meter-wobble"),
  ok: z.literal(true),
  /** The prevailing meter, or null when none settles. */
  dominant: z.string().nullable(),
  /** Lines holding the dominant meter, of the lines judged. */
  conforming: count,
  total: count,
  wobbles: z.array(z.object({ index, text: z.string(), syllables: count, hint: z.string().nullable() })),
  note: z.string().nullable(),
});

/** A computed report the service declined to compute; its note is shown unchanged. */
export const computedReportRefusalSchema = z.object({
  report: z.enum(computedReportKeys),
  ok: z.literal(false),
  error: z.enum(["too-long", "empty", "wrong-kind"]),
  note: z.string(),
});

export const clichedRhymesResultSchema = z.object({
  report: z.literal("cliched-rhymes"),
  ok: z.literal(true),
  analysis: z.object({
    items: z.array(z.object({ pair: text, verdict: z.enum(["fresh", "worn", "cliche"]), note: z.string() })).max(60),
    summary: text,
  }),
});

export const abstractConcreteResultSchema = z.object({
  report: z.literal("abstract-concrete"),
  ok: z.literal(true),
  analysis: z.object({
    lines: z.array(z.object({ index, lean: z.enum(["abstract", "concrete", "mixed"]), note: z.string().optional() })).max(250),
    ratio: text,
    summary: text,
  }),
});

export const benchmarkResultSchema = z.object({
  report: z.literal("benchmark"),
  ok: z.literal(true),
  comparison: z.object({
    formKey: z.string(),
    sampleSize: count,
    rows: z.array(
      z.object({
        stat: z.string(),
        label: z.string(),
        draft: z.number(),
        p25: z.number(),
        p50: z.number(),
        p75: z.number(),
        mean: z.number(),
        position: z.enum(["below the middle half", "within the middle half", "above the middle half"]),
      }),
    ),
  }),
  narration: z.object({
    /** Paragraphs separated by blank lines. */
    reading: text,
    standouts: z.array(z.object({ stat: text, note: text })).max(6),
  }),
});

/** The result of any report run. */
export const reportResultSchema = z.union([
  computedReportRefusalSchema,
  z.discriminatedUnion("report", [
    echoesResultSchema,
    rhythmResultSchema,
    pacingResultSchema,
    dialogueTagsResultSchema,
    meterWobbleResultSchema,
    clichedRhymesResultSchema,
    abstractConcreteResultSchema,
    benchmarkResultSchema,
  ]),
]);
export type ReportResult = z.output<typeof reportResultSchema>;
export type ComputedReportRefusal = z.output<typeof computedReportRefusalSchema>;

/** The result a run of reportKey must answer: a result of another report fails. */
export function reportResultSchemaFor(reportKey: ReportKey): z.ZodType<ReportResult> {
  return reportResultSchema.refine((result) => result.report === reportKey, `expected the ${reportKey} report`);
}
