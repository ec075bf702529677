import { z } from "zod";
import {
  documentSchema,
  identifierSchema,
  operationIdSchema,
  pieceKindSchema,
  revisionSchema,
  timestampSchema,
  titleSchema,
} from "./scalars";

// Drafts, their list rows and versions: the records of the draft routes and
// the bodies the desk sends on them.

/** A row of the draft list. */
export const draftSummarySchema = z.object({
  id: identifierSchema,
  kind: pieceKindSchema,
  title: titleSchema,
  rev: revisionSchema,
  projectId: identifierSchema.nullable(),
  archivedAt: timestampSchema.nullable(),
  deletedAt: timestampSchema.nullable().optional(),
  createdAt: timestampSchema,
  updatedAt: timestampSchema,
});
export type DraftSummary = z.infer<typeof draftSummarySchema>;

/** The server copy of one piece (`document` in answers). */
export const draftRecordSchema = draftSummarySchema.extend({
  ownerId: z.string().min(1),
  contentJson: documentSchema.nullable(),
  body: z.string(),
  formSlug: z.string().max(64).nullable(),
});
export type DraftRecord = z.infer<typeof draftRecordSchema>;

/** A draft in Trash. */
export const trashedDraftSchema = draftSummarySchema.extend({ deletedAt: timestampSchema });
export type TrashedDraft = z.infer<typeof trashedDraftSchema>;

/** A draft deleted forever since the list was last read. */
export const purgedEntrySchema = z.object({ id: identifierSchema, purgedAt: timestampSchema });
export type PurgedEntry = z.infer<typeof purgedEntrySchema>;

/**
 * `purged` of the draft list is read leniently: a value that is not an array
 * counts as absent, and a malformed entry is dropped on its own rather than
 * failing the answer. Absent reads as an empty list.
 */
const purgedListSchema = z.unknown().transform((value): PurgedEntry[] => {
  if (!Array.isArray(value)) return [];
  const entries: PurgedEntry[] = [];
  for (const entry of value) {
    const parsed = purgedEntrySchema.safeParse(entry);
    if (parsed.success) entries.push(parsed.data);
  }
  return entries;
});

/** The draft list is always asked for with the drafts in Trash. */
export const listDraftsQuerySchema = z.strictObject({ include: z.literal("trashed") });

export const draftListAnswerSchema = z.object({
  documents: z.array(draftSummarySchema),
  serverTime: timestampSchema,
  purged: purgedListSchema,
});
export type DraftListAnswer = z.infer<typeof draftListAnswerSchema>;

export const createDraftRequestSchema = z.strictObject({
  clientId: operationIdSchema,
  kind: pieceKindSchema,
  title: titleSchema.optional(),
  contentJson: documentSchema.optional(),
});
export type CreateDraftRequest = z.infer<typeof createDraftRequestSchema>;

/** `created` is false when a draft with this `clientId` already existed; the answer then describes it. */
export const createDraftAnswerSchema = z.object({
  document: draftRecordSchema,
  created: z.boolean(),
  createdRev: revisionSchema,
});
export type CreateDraftAnswer = z.infer<typeof createDraftAnswerSchema>;

export const saveDraftRequestSchema = z.strictObject({
  opId: operationIdSchema,
  baseRev: revisionSchema,
  contentJson: documentSchema,
  title: titleSchema.optional(),
});
export type SaveDraftRequest = z.infer<typeof saveDraftRequestSchema>;

/** "saved" and "noop" come with 200; "conflict" with 409 and the server's copy. */
export const saveDraftAnswerSchema = z.discriminatedUnion("outcome", [
  z.object({ outcome: z.literal("saved"), rev: revisionSchema, body: z.string().optional() }),
  z.object({ outcome: z.literal("noop"), rev: revisionSchema, body: z.string().optional() }),
  z.object({
    outcome: z.literal("conflict"),
    server: draftRecordSchema,
    conflictVersionId: identifierSchema.nullable(),
    preserved: z.boolean(),
  }),
]);
export type SaveDraftAnswer = z.infer<typeof saveDraftAnswerSchema>;

export const resolveDraftRequestSchema = z.discriminatedUnion("choice", [
  z.strictObject({
    choice: z.literal("keep_mine"),
    opId: operationIdSchema,
    contentJson: documentSchema,
    title: titleSchema.optional(),
  }),
  z.strictObject({ choice: z.literal("keep_server") }),
]);
export type ResolveDraftRequest = z.infer<typeof resolveDraftRequestSchema>;

export const resolveDraftAnswerSchema = z.object({
  document: draftRecordSchema,
  displacedVersionId: identifierSchema.nullable().optional(),
  appliedRev: revisionSchema,
});
export type ResolveDraftAnswer = z.infer<typeof resolveDraftAnswerSchema>;

export const archiveDraftRequestSchema = z.strictObject({ archived: z.boolean() });
export type ArchiveDraftRequest = z.infer<typeof archiveDraftRequestSchema>;

/** The answer of load, archive, move, restore and a new book piece. */
export const draftDocumentAnswerSchema = z.object({ document: draftRecordSchema });
export type DraftDocumentAnswer = z.infer<typeof draftDocumentAnswerSchema>;

export const versionOrigins = ["manual", "pre_run", "restore", "conflict", "displaced"] as const;

/** A saved state of a draft. */
export const versionRecordSchema = z.object({
  id: identifierSchema,
  versionNumber: z.int().min(1),
  origin: z.enum(versionOrigins),
  label: z.string().nullable(),
  title: titleSchema.nullable().optional(),
  bodyHash: z.string(),
  createdAt: timestampSchema,
});
export type VersionRecord = z.infer<typeof versionRecordSchema>;

export const versionDetailSchema = versionRecordSchema.extend({
  body: z.string(),
  contentJson: documentSchema.nullable(),
});
export type VersionDetail = z.infer<typeof versionDetailSchema>;

export const versionListAnswerSchema = z.object({
  versions: z.array(versionRecordSchema),
  capUsed: z.int().min(0).optional(),
  lockedCount: z.int().min(0),
});
export type VersionListAnswer = z.infer<typeof versionListAnswerSchema>;

export const versionAnswerSchema = z.object({ version: versionDetailSchema });
export type VersionAnswer = z.infer<typeof versionAnswerSchema>;

export const pinVersionRequestSchema = z.strictObject({ label: z.string().max(80).optional() });
export type PinVersionRequest = z.infer<typeof pinVersionRequestSchema>;

export const pinVersionAnswerSchema = z.object({ version: versionRecordSchema, created: z.boolean() });
export type PinVersionAnswer = z.infer<typeof pinVersionAnswerSchema>;

export const restoreVersionRequestSchema = z.strictObject({});

export const restoreVersionAnswerSchema = z.object({
  document: draftRecordSchema,
  restoredRev: revisionSchema,
  restoreVersionId: identifierSchema,
  displacedVersionId: identifierSchema.nullable(),
});
export type RestoreVersionAnswer = z.infer<typeof restoreVersionAnswerSchema>;

export const moveDraftRequestSchema = z.strictObject({ projectId: identifierSchema.nullable() });
export type MoveDraftRequest = z.infer<typeof moveDraftRequestSchema>;

/** Without `deletedAt` the piece is gone for good; with it, it went to Trash. */
export const deleteDraftAnswerSchema = z.object({
  deleted: z.literal(true),
  deletedAt: timestampSchema.optional(),
  rev: revisionSchema.optional(),
});
export type DeleteDraftAnswer = z.infer<typeof deleteDraftAnswerSchema>;

/** `expectedRev`: the revision the writer saw when asking to delete forever. */
export const purgeDraftQuerySchema = z.strictObject({ expectedRev: revisionSchema });

export const purgeAnswerSchema = z.object({ purged: z.literal(true) });
export type PurgeAnswer = z.infer<typeof purgeAnswerSchema>;
