import { z } from "zod";
import { timestampSchema } from "./scalars";

// The writing arc: a report the service writes from the writer's stored
// results across pieces, its price and eligibility, and the reports so far.

export const arcCurrencySchema = z.enum(["credits", "runs"]);
export type ArcCurrency = z.output<typeof arcCurrencySchema>;

const text = z.string().min(1);
const count = z.int().min(0);

export const arcEligibilitySchema = z.object({
  eligible: z.boolean(),
  /** Results of any kind, and scored results. */
  pieces: count,
  scoredPieces: count,
  needed: z.object({ scored: z.int().min(1), any: z.int().min(1) }),
  /** The period the results cover. */
  spanStart: timestampSchema.nullable(),
  spanEnd: timestampSchema.nullable(),
});

/** A stored result a pattern of the report rests on. */
export const arcCitationSchema = z.object({
  date: text,
  title: z.string(),
  /** The tool's display name. */
  tool: text,
  /** The result is still stored. */
  onFile: z.boolean(),
  toolKey: z.string().nullable(),
  shortId: z.string().nullable(),
});
export type ArcCitation = z.output<typeof arcCitationSchema>;

export const arcScoredCitationSchema = arcCitationSchema.extend({ score: z.number() });

export const arcAnalysisSchema = z.object({
  headline: text,
  recurring: z.array(z.object({ note: text, evidence: z.array(z.string()), cited: z.array(arcCitationSchema) })),
  moved: z.array(z.object({ dimension: text, from: arcScoredCitationSchema, to: arcScoredCitationSchema, reading: text })),
  dropped: z.array(z.object({ note: text, lastSeen: arcCitationSchema })),
  /** Markdown; may be empty. */
  conversations: z.string(),
  /** Markdown. */
  next: text,
  /** Movements left out because the results could not back them. */
  movedLeftOut: z.int().min(1).optional(),
});

export const arcReportSummarySchema = z.object({
  id: z.int().min(1),
  piecesCount: count,
  resultsCount: count,
  creditsCharged: count,
  spanStart: timestampSchema,
  spanEnd: timestampSchema,
  createdAt: timestampSchema,
});
export type ArcReportSummary = z.output<typeof arcReportSummarySchema>;

export const arcReportSchema = arcReportSummarySchema.extend({ analysis: arcAnalysisSchema });
export type ArcReport = z.output<typeof arcReportSchema>;

export const arcOverviewSchema = z.object({
  cost: count,
  currency: arcCurrencySchema,
  /** The balance now and after paying; null when unknown. */
  balance: z.object({ now: count.nullable(), after: count.nullable() }),
  eligibility: arcEligibilitySchema,
  /** Newest first. */
  reports: z.array(arcReportSummarySchema),
});
export type ArcOverview = z.output<typeof arcOverviewSchema>;

export const arcAskRequestSchema = z.strictObject({});

export const arcAskAnswerSchema = z.object({
  report: arcReportSchema,
  /** "replay": the same results had a report; "raced": another ask wrote it first. */
  outcome: z.enum(["charged", "replay", "raced"]),
  charged: count,
  refunded: count.default(0),
});
export type ArcAskAnswer = z.output<typeof arcAskAnswerSchema>;

export const arcReportAnswerSchema = z.object({ report: arcReportSchema });
export type ArcReportAnswer = z.output<typeof arcReportAnswerSchema>;
