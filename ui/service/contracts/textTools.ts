import { z } from "zod";
import { operationIdSchema } from "./scalars";

// Requests of the service's text tools, which judge a text sent in the body
// rather than a stored draft. No view of the desk sends them.

export const textToolKeys = ["story-rater", "story-checker", "story-analyzer"] as const;
export type TextToolKey = (typeof textToolKeys)[number];

/** Twice each tool's length limit: the text may be that long before the service cuts it. */
const textMaxLength: Record<TextToolKey, number> = {
  "story-rater": 120000,
  "story-checker": 120000,
  "story-analyzer": 60000,
};

const charactersMessage = "no NUL or unpaired surrogate characters";

/** Whether text has a NUL or a surrogate half without its partner. */
function hasBadCharacters(text: string): boolean {
  for (let at = 0; at < text.length; at++) {
    const unit = text.charCodeAt(at);
    if (unit === 0) return true;
    if (unit >= 0xd800 && unit <= 0xdbff) {
      const next = text.charCodeAt(at + 1);
      if (!(next >= 0xdc00 && next <= 0xdfff)) return true;
      at++;
    } else if (unit >= 0xdc00 && unit <= 0xdfff) {
      return true;
    }
  }
  return false;
}

const cleanText = (schema: z.ZodString) => schema.refine((text) => !hasBadCharacters(text), charactersMessage);

/** A title or author name: at most 200 characters once trimmed. */
const shortLabel = cleanText(z.string().max(4000)).refine((text) => text.trim().length <= 200, "at most 200 characters");

const aimSchema = cleanText(z.string().max(4000)).refine(
  (text) => text.replace(/\r\n?/g, "\n").trim().length <= 500,
  "at most 500 characters",
);

function baseRequest(toolKey: TextToolKey) {
  return {
    runId: operationIdSchema,
    text: cleanText(z.string().min(1).max(textMaxLength[toolKey])),
    quotedCost: z.union([z.literal(1), z.literal(2)]),
    title: shortLabel.optional(),
    author: shortLabel.optional(),
  };
}

/** The strict request of one text tool. */
export function textRunRequestSchema(toolKey: TextToolKey) {
  if (toolKey === "story-rater") {
    return z.strictObject({
      ...baseRequest(toolKey),
      aim: aimSchema.optional(),
      isChapter: z.boolean(),
      previousShortId: z.string().min(1).max(32).nullable(),
    });
  }
  return z.strictObject(baseRequest(toolKey));
}
export type TextRunRequest = z.infer<ReturnType<typeof textRunRequestSchema>>;

export function isTextToolKey(value: unknown): value is TextToolKey {
  return (textToolKeys as readonly unknown[]).includes(value);
}

/** `textRuns` tells whether the service offers text runs at all. */
export const toolsStatusAnswerSchema = z.object({ textRuns: z.boolean() });
export type ToolsStatusAnswer = z.infer<typeof toolsStatusAnswerSchema>;
