import { z } from "zod";
import { reportKeySchema, reportResultSchemaFor, type ReportKey } from "./craftReports";
import { draftRecordSchema } from "./drafts";
import { analysisResultSchema } from "./poemAnalysis";
import { isReviewToolKey, reviewResultSchemaFor, reviewToolKeys } from "./reviewVerdicts";
import { identifierSchema, operationIdSchema, revisionSchema, timestampSchema } from "./scalars";

// Tool runs on a stored piece: the tools and what each accepts, the run
// request and its two answers, the results that are not a review's or a
// report's, and the piece's past runs.

export const toolKeys = ["passage-feedback", "report", ...reviewToolKeys, "read-aloud", "analyze", "arc"] as const;
export type ToolKey = (typeof toolKeys)[number];

export const toolKeySchema = z.enum(toolKeys);

export function isToolKey(value: unknown): value is ToolKey {
  return (toolKeys as readonly unknown[]).includes(value);
}

/** A stored run's public identifier, as a path accepts it. */
export const shortIdSchema = z.string().regex(/^[A-Za-z0-9_-]{6,32}$/);

export function isShortId(value: unknown): value is string {
  return shortIdSchema.safeParse(value).success;
}

const reviewInput = {
  /** Sent only when quoting is on. */
  quotedCost: z.union([z.literal(1), z.literal(2)]).optional(),
  /** Sent only when the writer confirms after a `not_poem_like` refusal. */
  confirmNotPoem: z.literal(true).optional(),
};

const noInput = z.strictObject({});

/** What each tool accepts as `input`; nothing else may be sent. */
export const toolInputSchemas = {
  "passage-feedback": z.strictObject({ selectionText: z.string().min(20).max(5000) }),
  report: z.strictObject({ reportKey: reportKeySchema }),
  "poem-rater": z.strictObject(reviewInput),
  "poem-checker": z.strictObject(reviewInput),
  "poem-analyzer": z.strictObject(reviewInput),
  // The writer's aim, trimmed; sent only when quoting is on and it is not empty.
  "story-rater": z.strictObject({ ...reviewInput, premise: z.string().trim().min(1).max(500).optional() }),
  "story-checker": z.strictObject(reviewInput),
  "story-analyzer": z.strictObject(reviewInput),
  "read-aloud": noInput,
  analyze: noInput,
  arc: noInput,
} as const satisfies Record<ToolKey, z.ZodType>;
export type ToolInput<K extends ToolKey> = z.input<(typeof toolInputSchemas)[K]>;

/**
 * The body of a run. The input is an object here; its members are checked
 * against the tool's own schema (toolInputSchemas) before the request leaves.
 */
export const toolRunRequestSchema = z.strictObject({
  /** One per run, kept for every retry of it, so the service can tell a retry from a new run. */
  runId: operationIdSchema,
  /** The server revision the desk last synced. */
  baseRev: revisionSchema,
  input: z.record(z.string(), z.unknown()).default({}),
});
export type ToolRunRequest = z.input<typeof toolRunRequestSchema>;

/**
 * A run that ran. `result` is checked later by the tool's own schema
 * (toolResultSchema): credits may have been charged for a result this
 * version cannot read, and the run reports that on its own.
 */
export const toolRunRanSchema = z
  .object({
    runId: operationIdSchema,
    /** The service served a stored result of this tool for this text. */
    cached: z.boolean(),
    /** Credits charged by this run; 0 for a replay or a free tool. */
    cost: z.int().min(0),
    result: z.looseObject({}),
    preRunVersionId: identifierSchema.nullable().optional(),
  })
  .transform((ran) => ({ outcome: "ran" as const, ...ran }));

/** 409: the service's copy is at another revision than `baseRev`. */
export const toolRunStaleSchema = z.object({ outcome: z.literal("stale"), server: draftRecordSchema });

export type ToolRunRan = z.output<typeof toolRunRanSchema>;
export type ToolRunStale = z.output<typeof toolRunStaleSchema>;
export type ToolRunOutcome = ToolRunRan | ToolRunStale;

/** The result of a passage note; with `integrity` the service declined to critique and gives only the role. */
export const passageNoteResultSchema = z.object({
  observations: z.array(z.string().min(1)).max(8),
  suggestions: z.array(z.string().min(1)).max(8),
  passageRole: z.string().min(1),
  integrity: z.boolean(),
});
export type PassageNoteResult = z.output<typeof passageNoteResultSchema>;

/** The result of read-aloud; the recording is fetched on its own route. */
export const readAloudResultSchema = z.object({
  durationSec: z.number().min(0),
  /** The text it read. */
  bodyHash: z.string().min(1),
});
export type ReadAloudResult = z.output<typeof readAloudResultSchema>;

/**
 * The schema a run's result must pass: a review's by its tool, a report's by
 * the report asked for. The arc has routes of its own and no run result here.
 */
export function toolResultSchema(toolKey: Exclude<ToolKey, "report" | "arc">): z.ZodType;
export function toolResultSchema(toolKey: "report", reportKey: ReportKey): z.ZodType;
export function toolResultSchema(toolKey: Exclude<ToolKey, "arc">, reportKey?: ReportKey): z.ZodType {
  if (isReviewToolKey(toolKey)) return reviewResultSchemaFor(toolKey);
  switch (toolKey) {
    case "report":
      if (reportKey === undefined) throw new Error("a report result needs its report key");
      return reportResultSchemaFor(reportKey);
    case "passage-feedback":
      return passageNoteResultSchema;
    case "read-aloud":
      return readAloudResultSchema;
    case "analyze":
      return analysisResultSchema;
  }
}

/** The tools whose runs are kept as past runs. */
export const pastRunToolKeys = [...reviewToolKeys, "passage-feedback"] as const;

export const pastRunSchema = z.object({
  tool: z.enum(pastRunToolKeys),
  shortId: z.string().nullable(),
  permalinkPath: z.string().nullable(),
  versionId: identifierSchema,
  versionNumber: z.int().min(1),
  createdAt: timestampSchema,
  score: z.number().min(0).max(10).nullable(),
  issueCount: z.int().min(0).nullable(),
});
export type PastRun = z.output<typeof pastRunSchema>;

export const pastRunsAnswerSchema = z.object({ runs: z.array(pastRunSchema) });
export type PastRunsAnswer = z.output<typeof pastRunsAnswerSchema>;
