import type { JSONContent } from "@tiptap/core";
import { textOfDocument } from "../../../ui/sync";
import { seededRandom } from "../../../ui/sync/seededRandom";

// A story of plain prose with the odd bold or italic word, dialogue lines
// broken inside their paragraph and a chapter heading now and then: only what
// both editors can hold, so that they hold the same document.

const words = (
  "the tide came in over the flats while she waited by the harbour wall counting boats " +
  "that never turned toward the town and the light went from grey to copper to nothing " +
  "he said it would be an hour at most but the ferry had its own ideas about time"
).split(" ");

function sentence(random: () => number): string {
  const length = 6 + Math.floor(random() * 14);
  const picked: string[] = [];
  for (let i = 0; i < length; i++) picked.push(words[Math.floor(random() * words.length)]!);
  const text = picked.join(" ");
  return `${text[0]!.toUpperCase()}${text.slice(1)}.`;
}

function paragraph(random: () => number): JSONContent {
  const content: JSONContent[] = [];
  const sentences = 1 + Math.floor(random() * 4);
  for (let i = 0; i < sentences; i++) {
    const text = (i ? " " : "") + sentence(random);
    const roll = random();
    if (roll < 0.06) content.push({ type: "text", text, marks: [{ type: "italic" }] });
    else if (roll < 0.09) content.push({ type: "text", text, marks: [{ type: "bold" }] });
    else content.push({ type: "text", text });
    if (random() < 0.05) content.push({ type: "hardBreak" });
  }
  return { type: "paragraph", content };
}

/** A story whose text form is exactly `length` characters long. */
export function storyOfLength(length: number): JSONContent {
  const random = seededRandom(20_260);
  const blocks: JSONContent[] = [];
  let chapter = 1;
  let size = -1;
  while (size < length) {
    const block =
      blocks.length % 40 === 0
        ? { type: "heading", attrs: { level: 2 }, content: [{ type: "text", text: `Chapter ${chapter++}` }] }
        : paragraph(random);
    blocks.push(block);
    size += 1 + textOfDocument({ type: "doc", content: [block] }).length;
  }
  // Cut the last block's last text to land on the length exactly.
  const last = blocks[blocks.length - 1]!;
  const inline = last.content!;
  let over = size - length;
  while (over > 0) {
    const node = inline[inline.length - 1]!;
    if (node.type !== "text" || node.text!.length <= over) {
      over -= node.type === "text" ? node.text!.length : 1;
      inline.pop();
      continue;
    }
    node.text = node.text!.slice(0, node.text!.length - over);
    over = 0;
  }
  const story = { type: "doc", content: blocks };
  const made = textOfDocument(story).length;
  if (made !== length) throw new Error(`story of ${made} characters, not ${length}`);
  return story;
}
