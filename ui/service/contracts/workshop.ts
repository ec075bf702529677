import { z } from "zod";
import { identifierSchema, revisionSchema, timestampSchema } from "./scalars";

// The workshop conversation about a piece: its stored transcript, clearing
// it, and the streamed reply's request, events and refusal.

/** In a transcript: 0 (included) or 1 credit; any other value reads as unknown. */
const nextMessageCost = z.unknown().transform((value): 0 | 1 | undefined => (value === 0 || value === 1 ? value : undefined));

export const workshopMessageSchema = z.object({
  id: identifierSchema,
  role: z.enum(["user", "assistant"]),
  content: z.string(),
  /** The draft's server revision the reply was written about. */
  draftRev: revisionSchema.nullable(),
  createdAt: timestampSchema,
});
export type WorkshopMessage = z.output<typeof workshopMessageSchema>;

export const workshopTranscriptSchema = z.object({
  draftId: identifierSchema,
  /** Oldest first. */
  messages: z.array(workshopMessageSchema),
  /** Received, not shown. */
  truncated: z.boolean(),
  nextMessageCost,
});
export type WorkshopTranscript = z.output<typeof workshopTranscriptSchema>;

export const clearWorkshopAnswerSchema = z.object({ draftId: identifierSchema, cleared: z.int().min(0) });
export type ClearWorkshopAnswer = z.output<typeof clearWorkshopAnswerSchema>;

/** The body of a message sent to the reply stream; the message is trimmed. */
export const workshopStreamRequestSchema = z.strictObject({
  target: z.literal("workshop"),
  draftId: identifierSchema,
  message: z.string().trim().min(1).max(2000),
});
export type WorkshopStreamRequest = z.input<typeof workshopStreamRequestSchema>;

/** One frame of the reply stream, as the event-stream reader hands it over. */
export const workshopStreamEventSchema = z.discriminatedUnion("event", [
  z.object({ event: z.literal("delta"), data: z.object({ text: z.string() }) }),
  z.object({
    event: z.literal("done"),
    data: z.object({ reply: z.string(), nextMessageCost: z.union([z.literal(0), z.literal(1)]).optional() }),
  }),
  z.object({ event: z.literal("error"), data: z.object({ message: z.string() }) }),
]);
export type WorkshopStreamEvent = z.output<typeof workshopStreamEventSchema>;

export const workshopStreamRefusals = [
  "unauthorized",
  "forbidden",
  "unsupported_media_type",
  "bad_request",
  "too_large",
  "auth",
  "not_found",
  "invalid",
  "limit",
  "rate_limited",
  "in_flight",
  "server_error",
] as const;

/** The body of a refused stream request (not the Desk API's envelope). */
export const workshopStreamRefusalSchema = z.object({
  error: z.enum(workshopStreamRefusals),
  message: z.string().optional(),
});
export type WorkshopStreamRefusal = z.output<typeof workshopStreamRefusalSchema>;
