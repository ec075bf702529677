import { z } from "zod";
import { documentJsonSchema } from "../../sync/documentJson";

// The scalar types every record and request of the Desk API is built from.

/** The largest identifier or revision the service hands out. */
export const MAX_SERVICE_INTEGER = 2147483647;

/** Service id of a draft, book, version, report or notification. */
export const identifierSchema = z.int().min(1).max(MAX_SERVICE_INTEGER);
/** A draft's revision counter. */
export const revisionSchema = z.int().min(0).max(MAX_SERVICE_INTEGER);
/** `clientId`, `opId` and run ids. */
export const operationIdSchema = z.string().regex(/^[A-Za-z0-9_-]{8,64}$/);
/** An ISO 8601 date and time that names its zone ("Z" or an offset). */
export const timestampSchema = z.iso.datetime({ offset: true });
export const daySchema = z.string().regex(/^\d{4}-\d{2}-\d{2}$/);
export const pieceKindSchema = z.enum(["poem", "story"]);
export const bookKindSchema = z.enum(["poem_collection", "story"]);
/** The document JSON of a piece; members beside `type` and `content` pass through. */
export const documentSchema = documentJsonSchema;
/** A title as stored: at most 200 characters, possibly empty. */
export const titleSchema = z.string().max(200);

export function isIdentifier(value: unknown): value is number {
  return identifierSchema.safeParse(value).success;
}

export function isRevision(value: unknown): value is number {
  return revisionSchema.safeParse(value).success;
}

/** A copy without the members whose value is undefined (members read as absent). */
export function withoutUndefined<T extends object>(value: T): T {
  const copy: Record<string, unknown> = {};
  for (const [key, member] of Object.entries(value)) {
    if (member !== undefined) copy[key] = member;
  }
  return copy as T;
}
