import { z } from "zod";
import { draftRecordSchema } from "../service/contracts/drafts";
import { identifierSchema, operationIdSchema, revisionSchema, timestampSchema, titleSchema } from "../service/contracts/scalars";
import { serviceErrorCodes, transportErrorKinds } from "../service/errors";
import { documentJsonSchema } from "./documentJson";

// The records the desk store keeps: one stored document per piece and the
// queue of operations the service has not confirmed. Each entry is checked
// against these schemas when a file is opened; unknown members are accepted
// and kept as they are.

/** The device's id of a piece. */
export const localIdSchema = z.string().min(1).max(64);

export const syncStates = ["synced", "pending", "syncing", "conflict", "error"] as const;
export type SyncState = (typeof syncStates)[number];

const pieceKindSchema = z.enum(["poem", "story"]);

/** Two versions of a piece standing side by side until the writer chooses. */
export const conflictRecordSchema = z.object({
  server: draftRecordSchema,
  mine: z.object({ contentJson: documentJsonSchema, title: titleSchema, editedAt: timestampSchema }),
  /** The service kept the device's version as a conflict version. */
  preserved: z.boolean(),
  conflictVersionId: identifierSchema.nullable(),
  blocked: z.literal("unpreserved_local").nullable().optional(),
  detectedAt: timestampSchema,
});
export type ConflictRecord = z.infer<typeof conflictRecordSchema>;

/** The last refusal that stopped sending a piece. */
export const lastErrorSchema = z.object({
  kind: z.enum(transportErrorKinds),
  status: z.int().min(0).max(599).nullable().optional(),
  code: z.enum(serviceErrorCodes).nullable().optional(),
  at: timestampSchema,
});
export type LastError = z.infer<typeof lastErrorSchema>;

/** The device copy of one piece. Optional members read as null when absent. */
export const storedDocumentSchema = z.object({
  /** Null until the service has created the piece. */
  id: identifierSchema.nullable(),
  /** Equals the document's key in the file. */
  localId: localIdSchema,
  kind: pieceKindSchema,
  /** Normalised title. */
  title: titleSchema,
  contentJson: documentJsonSchema,
  /** The service's plain text of the last confirmed version; not recomputed on local edits. */
  body: z.string(),
  serverRev: revisionSchema.nullable(),
  dirty: z.boolean(),
  syncState: z.enum(syncStates),
  conflict: conflictRecordSchema.nullable(),
  projectId: identifierSchema.nullable(),
  formSlug: z.string().max(64).nullable(),
  archivedAt: timestampSchema.nullable(),
  deletedAt: timestampSchema.nullable().optional(),
  filingUpdatedAt: timestampSchema.nullable().optional(),
  serverGoneAt: timestampSchema.nullable().optional(),
  /** A keep-as-new in progress: the localId of the new piece. */
  keptAs: localIdSchema.nullable().optional(),
  adoptedRev: revisionSchema.nullable().optional(),
  pendingBaseRev: revisionSchema.nullable().optional(),
  editedAt: timestampSchema,
  updatedAt: timestampSchema,
  lastError: lastErrorSchema.nullable(),
});
export type StoredDocument = z.infer<typeof storedDocumentSchema>;

export const pendingOpTypes = ["create", "save", "resolve", "archive"] as const;
export type PendingOpType = (typeof pendingOpTypes)[number];

export const pendingOpPayloadSchema = z.discriminatedUnion("type", [
  z.object({ type: z.literal("create"), kind: pieceKindSchema, title: titleSchema, contentJson: documentJsonSchema }),
  z.object({ type: z.literal("save"), contentJson: documentJsonSchema, title: titleSchema }),
  z.object({
    type: z.literal("resolve"),
    choice: z.enum(["keep_mine", "keep_server"]),
    contentJson: documentJsonSchema,
    title: titleSchema,
  }),
  z.object({ type: z.literal("archive"), archived: z.boolean() }),
]);
export type PendingOpPayload = z.infer<typeof pendingOpPayloadSchema>;

/** One queued operation; its payload is of its own type. */
export const pendingOpSchema = z
  .object({
    /** Equals the operation's key in the file; a create uses the piece's localId. */
    opId: operationIdSchema,
    localId: localIdSchema,
    type: z.enum(pendingOpTypes),
    /** Filled in when a save or resolve is first sent. */
    baseRev: revisionSchema.nullable(),
    createdAt: timestampSchema,
    attempts: z.int().min(0),
    /** Its place in the queue. */
    seq: z.int().min(0),
    payload: pendingOpPayloadSchema,
  })
  .refine((op) => op.payload.type === op.type, { message: "payload of another type" });
export type PendingOp = z.infer<typeof pendingOpSchema>;
