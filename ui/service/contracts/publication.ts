import { z } from "zod";
import { identifierSchema, revisionSchema, timestampSchema } from "./scalars";

// Publishing a piece on the service. No view of the desk calls these routes;
// the client offers them with their contracts.

export const visibilitySchema = z.enum(["public", "unlisted"]);
export const publicationStateSchema = z.enum(["private", "in_review", "live", "unlisted", "withdrawn", "removed", "trashed"]);
export const authorStandingSchema = z.enum(["new", "trusted", "restricted", "suspended"]);
export const reviewReasonSchema = z.enum(["new_author", "restricted", "overlap", "manual", "site_hold"]);
export const publicationSlugSchema = z.string().regex(/^[a-z0-9-]{3,80}$/);

export const themeSchema = z.object({ id: z.int().positive(), slug: z.string(), name: z.string() });
export type Theme = z.infer<typeof themeSchema>;

export const publishRequestSchema = z.strictObject({
  expectedRev: revisionSchema,
  attestationVersion: z.int().min(1),
  attested: z.boolean(),
  visibility: visibilitySchema,
  themeIds: z.array(identifierSchema).max(3),
  description: z.string().max(200).optional(),
  epigraph: z.string().max(400).optional(),
  mature: z.boolean().optional(),
  slug: publicationSlugSchema.optional(),
});
export type PublishRequest = z.infer<typeof publishRequestSchema>;

export const publicationDetailsRequestSchema = z.strictObject({
  visibility: visibilitySchema.optional(),
  themeIds: z.array(identifierSchema).max(3).optional(),
  description: z.string().max(200).nullable().optional(),
  epigraph: z.string().max(400).nullable().optional(),
  mature: z.boolean().optional(),
  slug: publicationSlugSchema.optional(),
});
export type PublicationDetailsRequest = z.infer<typeof publicationDetailsRequestSchema>;

export const publicationRecordSchema = z.object({
  state: publicationStateSchema,
  standing: authorStandingSchema,
  handle: z
    .string()
    .regex(/^[a-z0-9-]{3,20}$/)
    .nullable()
    .optional(),
  publicationId: identifierSchema.nullable(),
  slug: z.string().nullable(),
  slugLocked: z.boolean(),
  url: z.string().nullable(),
  versionNumber: z.int().positive().nullable(),
  rev: revisionSchema,
  draftMovedOn: z.boolean(),
  reviewReason: reviewReasonSchema.nullable(),
  reportedAt: timestampSchema.nullable(),
  firstPublishedAt: timestampSchema.nullable(),
  publishedAt: timestampSchema.nullable(),
  withdrawnAt: timestampSchema.nullable(),
  themes: z.array(themeSchema),
  description: z.string().nullable(),
  epigraph: z.string().nullable(),
  mature: z.boolean(),
  publishing: z.enum(["off", "review", "on"]).optional(),
  attestation: z.object({ version: z.int().min(1), text: z.string() }).optional(),
});
export type PublicationRecord = z.infer<typeof publicationRecordSchema>;

export const themeSearchAnswerSchema = z.object({ themes: z.array(themeSchema) });
export type ThemeSearchAnswer = z.infer<typeof themeSearchAnswerSchema>;

/** The longest theme search the client sends, after trimming. */
export const THEME_QUERY_MAX_LENGTH = 80;

/** The theme search's query: the trimmed text, never blank (a blank search asks nothing). */
export const themeSearchQuerySchema = z.strictObject({ q: z.string().min(1).max(THEME_QUERY_MAX_LENGTH) });
