import { z } from "zod";

// The document JSON of a piece (`contentJson`): the editor's own format, kept
// on the device and sent to the service as it is.

export type MarkJson = { type: "bold" } | { type: "italic" };

export type TextJson = { type: "text"; text: string; marks?: MarkJson[] };
export type HardBreakJson = { type: "hardBreak" };
export type InlineJson = TextJson | HardBreakJson;

/** An empty paragraph has no `content` key. */
export type ParagraphJson = { type: "paragraph"; content?: InlineJson[] };
/** Stories only. */
export type HeadingJson = { type: "heading"; attrs: { level: 2 | 3 }; content?: InlineJson[] };
export type SceneBreakJson = { type: "sceneBreak" };
export type BlockJson = ParagraphJson | HeadingJson | SceneBreakJson;

/**
 * A document as every reader sees it: only the top node is checked. Its
 * entries are left to the editor schema, and further keys on the top node are
 * kept.
 */
export type DocumentJson = { type: "doc"; content: unknown[]; [key: string]: unknown };

export const MAX_TOP_LEVEL_BLOCKS = 8000;

/**
 * How deep a document's values may nest before readers give up on them: the
 * text form renders nothing below it and equality answers false.
 */
export const NESTING_LIMIT = 64;

/** The contract on a document read from the service or the desk store. */
export const documentJsonSchema = z.looseObject({
  type: z.literal("doc"),
  content: z.array(z.unknown()).max(MAX_TOP_LEVEL_BLOCKS),
});

export function isDocumentJson(value: unknown): value is DocumentJson {
  return documentJsonSchema.safeParse(value).success;
}

/** A non-null object that is not an array: the shape of every JSON node. */
export function isJsonObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}
