import { NESTING_LIMIT, isJsonObject, type ParagraphJson } from "./documentJson";

/** What a scene break reads as in the text form. */
export const SCENE_BREAK_TEXT = "* * *";

/**
 * The plain text of a document: top-level blocks joined by line feeds, a hard
 * break as a line feed, a scene break as "* * *"; marks and heading levels are
 * dropped. Never fails: anything that is not a document reads as "".
 */
export function textOfDocument(value: unknown): string {
  if (!isJsonObject(value) || value.type !== "doc" || !Array.isArray(value.content)) return "";
  const blocks: string[] = [];
  for (const block of value.content) blocks.push(textOfNode(block, 1));
  return blocks.join("\n");
}

// Top-level blocks are at depth 1; anything below the nesting limit renders
// nothing, so a hostile or cyclic value cannot exhaust the stack.
function textOfNode(node: unknown, depth: number): string {
  if (depth > NESTING_LIMIT || !isJsonObject(node)) return "";
  switch (node.type) {
    case "hardBreak":
      return "\n";
    case "sceneBreak":
      return SCENE_BREAK_TEXT;
    case "text":
      return typeof node.text === "string" ? node.text : "";
  }
  if (!Array.isArray(node.content)) return "";
  let text = "";
  for (const child of node.content) text += textOfNode(child, depth + 1);
  return text;
}

/**
 * The document of a plain text: one paragraph per line (split on line feeds
 * only, so a carriage return stays a character of its line). A "* * *" line
 * stays text: scene breaks are made only in the editor.
 */
export function documentOfText(text: string): { type: "doc"; content: ParagraphJson[] } {
  return {
    type: "doc",
    content: text
      .split("\n")
      .map((line): ParagraphJson =>
        line === "" ? { type: "paragraph" } : { type: "paragraph", content: [{ type: "text", text: line }] },
      ),
  };
}
