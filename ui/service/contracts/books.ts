import { z } from "zod";
import { bookKindSchema, identifierSchema, timestampSchema, titleSchema } from "./scalars";
import { draftRecordSchema, draftSummarySchema, trashedDraftSchema } from "./drafts";

// Books (`project` on the wire), the pieces filed in them, and Trash.

/** A book (`project` in answers). */
export const bookRecordSchema = z.object({
  id: identifierSchema,
  kind: bookKindSchema,
  title: titleSchema,
  description: z.string().max(2000),
  archivedAt: timestampSchema.nullable(),
  deletedAt: timestampSchema.nullable().optional(),
  createdAt: timestampSchema,
  updatedAt: timestampSchema,
  pieceCount: z.int().min(0),
});
export type BookRecord = z.infer<typeof bookRecordSchema>;

/** A draft inside a book, with its place in the book's order. */
export const bookPieceSchema = draftSummarySchema.extend({
  position: z.int().min(0),
  versionCount: z.int().min(0),
});
export type BookPiece = z.infer<typeof bookPieceSchema>;

export const trashedBookSchema = bookRecordSchema.extend({ deletedAt: timestampSchema });
export type TrashedBook = z.infer<typeof trashedBookSchema>;

export const bookListAnswerSchema = z.object({
  active: z.array(bookRecordSchema),
  archived: z.array(bookRecordSchema),
});
export type BookListAnswer = z.infer<typeof bookListAnswerSchema>;

export const createBookRequestSchema = z.strictObject({
  kind: bookKindSchema,
  title: titleSchema.optional(),
  withFirstChapter: z.boolean(),
});
export type CreateBookRequest = z.infer<typeof createBookRequestSchema>;

export const createBookAnswerSchema = z.object({
  project: bookRecordSchema,
  firstPiece: z.object({ piece: bookPieceSchema, document: draftRecordSchema }).optional(),
});
export type CreateBookAnswer = z.infer<typeof createBookAnswerSchema>;

export const bookAnswerSchema = z.object({ project: bookRecordSchema, pieces: z.array(bookPieceSchema) });
export type BookAnswer = z.infer<typeof bookAnswerSchema>;

export const updateBookRequestSchema = z
  .strictObject({
    title: titleSchema.optional(),
    description: z.string().max(2000).optional(),
  })
  .refine((request) => request.title !== undefined || request.description !== undefined, {
    message: "Nothing to update.",
  });
export type UpdateBookRequest = z.infer<typeof updateBookRequestSchema>;

/** The answer of update and archive. */
export const bookOnlyAnswerSchema = z.object({ project: bookRecordSchema });
export type BookOnlyAnswer = z.infer<typeof bookOnlyAnswerSchema>;

export const archiveBookRequestSchema = z.strictObject({ archived: z.boolean() });
export type ArchiveBookRequest = z.infer<typeof archiveBookRequestSchema>;

/**
 * With `deletedAt` and `trashedDraftIds` the book went to Trash with those
 * pieces; without them it is gone and its pieces stay as loose drafts.
 */
export const deleteBookAnswerSchema = z.object({
  deleted: z.literal(true),
  detachedPieces: z.int().min(0),
  deletedAt: timestampSchema.optional(),
  trashedDraftIds: z.array(identifierSchema).optional(),
});
export type DeleteBookAnswer = z.infer<typeof deleteBookAnswerSchema>;

export const restoreBookAnswerSchema = z.object({
  project: bookRecordSchema,
  restoredDraftIds: z.array(identifierSchema),
});
export type RestoreBookAnswer = z.infer<typeof restoreBookAnswerSchema>;

export const purgeBookAnswerSchema = z.object({
  purged: z.literal(true),
  purgedPieces: z.int().min(0),
  purgedDraftIds: z.array(identifierSchema),
});
export type PurgeBookAnswer = z.infer<typeof purgeBookAnswerSchema>;

export const createBookPieceRequestSchema = z.strictObject({ title: titleSchema.optional() });
export type CreateBookPieceRequest = z.infer<typeof createBookPieceRequestSchema>;

export const reorderBookRequestSchema = z.strictObject({
  orderedDraftIds: z.array(identifierSchema).min(1).max(500),
});
export type ReorderBookRequest = z.infer<typeof reorderBookRequestSchema>;

export const bookPiecesAnswerSchema = z.object({ pieces: z.array(bookPieceSchema) });
export type BookPiecesAnswer = z.infer<typeof bookPiecesAnswerSchema>;

export const trashAnswerSchema = z.object({
  drafts: z.array(trashedDraftSchema),
  projects: z.array(trashedBookSchema),
});
export type TrashAnswer = z.infer<typeof trashAnswerSchema>;
