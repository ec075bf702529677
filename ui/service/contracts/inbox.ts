import { z } from "zod";
import { isJsonObject } from "../../sync/documentJson";
import { identifierSchema, timestampSchema, withoutUndefined } from "./scalars";

// The writer's inbox of notifications. Notifications of kinds the desk does
// not know are accepted as they come, so that the service can add kinds.

export const notificationKinds = [
  "publication_in_review",
  "publication_live",
  "publication_kept",
  "publication_removed",
  "report_received",
  "report_resolved",
  "strike",
  "standing_changed",
  "profile_cleared",
  "follow_new",
  "like_new",
  "reading_new",
  "reading_helpful",
  "comment_new",
  "comment_reply",
] as const;
export type NotificationKind = (typeof notificationKinds)[number];

export const inboxGroupSchema = z.enum(["updates", "readers"]);
export type InboxGroup = z.infer<typeof inboxGroupSchema>;

/** A value outside its set reads as absent instead of failing the payload. */
function lenient<T extends z.ZodType>(schema: T) {
  return schema.optional().catch(undefined);
}

const standingSchema = z.enum(["new", "trusted", "restricted", "suspended"]);

const commonPayload = {
  publicationId: identifierSchema.optional(),
  title: z.string().optional(),
  slug: z.string().optional(),
  readingId: identifierSchema.optional(),
  commentId: identifierSchema.optional(),
};

const payloads = {
  common: z.object(commonPayload),
  removed: z.object({ ...commonPayload, reason: z.string().optional() }),
  like: z.object({ ...commonPayload, count: z.int().min(0).optional() }),
  reportResolved: z
    .object({
      resolution: lenient(z.enum(["kept", "removed"])),
      target: lenient(z.enum(["comment", "reading"])),
      replyHidden: lenient(z.literal(true)),
      publicationTitle: z.string().optional(),
      slug: z.string().optional(),
      handle: z.string().optional(),
      reason: z.string().optional(),
    })
    .transform(withoutUndefined),
  strike: z.object({ reason: z.string().optional(), strikes: z.int().min(0).optional() }),
  standingChanged: z
    .object({ from: lenient(standingSchema), to: lenient(standingSchema), reason: z.string().optional() })
    .transform(withoutUndefined),
  profileCleared: z.object({ strike: z.boolean().optional() }),
  nothing: z.object({}),
};

const payloadOfKind: Record<NotificationKind, z.ZodType> = {
  publication_in_review: payloads.common,
  publication_live: payloads.common,
  publication_kept: payloads.common,
  publication_removed: payloads.removed,
  report_received: payloads.common,
  report_resolved: payloads.reportResolved,
  strike: payloads.strike,
  standing_changed: payloads.standingChanged,
  profile_cleared: payloads.profileCleared,
  follow_new: payloads.nothing,
  like_new: payloads.like,
  reading_new: payloads.common,
  reading_helpful: payloads.common,
  comment_new: payloads.common,
  comment_reply: payloads.common,
};

const actorSchema = z.object({ name: z.string().nullable(), handle: z.string() }).nullable();
const pieceSchema = z.object({ handle: z.string(), slug: z.string() }).nullable();

const notificationBase = {
  id: identifierSchema,
  createdAt: timestampSchema,
  readAt: timestampSchema.nullable(),
  actor: actorSchema,
};

/** A notification of a known kind: its payload must match the kind's. */
const knownNotificationSchema = z
  .object({
    ...notificationBase,
    targetType: z.string().max(40).nullable(),
    piece: pieceSchema,
    kind: z.enum(notificationKinds),
    payload: z.unknown(),
  })
  .transform((notification, context) => {
    const payload = payloadOfKind[notification.kind].safeParse(notification.payload);
    if (!payload.success || !isJsonObject(payload.data)) {
      context.addIssue({ code: "custom", message: `payload does not fit ${notification.kind}`, path: ["payload"] });
      return z.NEVER;
    }
    return { ...notification, payload: payload.data };
  });

const unknownKindNotificationSchema = z.object({
  ...notificationBase,
  targetType: z.string().max(40).nullable().optional(),
  piece: pieceSchema.optional(),
  kind: z.string().refine((kind) => !(notificationKinds as readonly string[]).includes(kind)),
  // Any object of named values; anything else reads as empty.
  payload: z.unknown().transform((value): Record<string, unknown> => (isJsonObject(value) ? value : {})),
});

export const notificationSchema = z.union([knownNotificationSchema, unknownKindNotificationSchema]);
export type Notification = z.infer<typeof notificationSchema>;

export const inboxListAnswerSchema = z.object({
  items: z.array(notificationSchema),
  nextBefore: identifierSchema.nullable(),
  unread: z.object({ total: z.int().min(0), updates: z.int().min(0), readers: z.int().min(0) }),
});
export type InboxListAnswer = z.infer<typeof inboxListAnswerSchema>;

export const inboxQuerySchema = z.strictObject({
  group: inboxGroupSchema.optional(),
  before: identifierSchema.optional(),
  limit: z.int().min(1).max(50).optional(),
});
export type InboxQuery = z.infer<typeof inboxQuerySchema>;

export const markInboxReadRequestSchema = z.union([
  z.strictObject({ ids: z.array(identifierSchema).min(1).max(100) }),
  z.strictObject({ all: z.literal(true), group: inboxGroupSchema.optional() }),
]);
export type MarkInboxReadRequest = z.infer<typeof markInboxReadRequestSchema>;

export const markInboxReadAnswerSchema = z.object({ ok: z.literal(true) });
export type MarkInboxReadAnswer = z.infer<typeof markInboxReadAnswerSchema>;
