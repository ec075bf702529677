import { Extension } from "@tiptap/core";
import type { CharacterCountStorage } from "@tiptap/extensions";
import type { Node as ProseMirrorNode } from "@tiptap/pm/model";
import { Plugin, PluginKey, type Transaction } from "@tiptap/pm/state";
import { MAX_TOP_LEVEL_BLOCKS, SCENE_BREAK_TEXT, wordCount } from "../../sync";

// Counts are kept per block and per document. Nodes never change, and a
// keystroke replaces only the blocks it touches, so the count of a document
// after a transaction is the count before it, less the blocks each step
// replaced, plus the blocks it put in their place.
const blockCounts = new WeakMap<ProseMirrorNode, number>();
const documentCounts = new WeakMap<ProseMirrorNode, number>();

/**
 * The character count of a document node, equal to the length of its text
 * form: one per boundary between top-level blocks, a hard break 1, a scene
 * break 5, text its length in UTF-16 code units.
 */
export function countCharacters(doc: ProseMirrorNode): number {
  let count = documentCounts.get(doc);
  if (count !== undefined) return count;
  count = Math.max(0, doc.childCount - 1) + blocksCharacters(doc, 0, doc.childCount);
  documentCounts.set(doc, count);
  return count;
}

/** The count of the document a transaction makes, from the count of the one it started from. */
export function countCharactersAfter(tr: Transaction): number {
  const known = documentCounts.get(tr.doc);
  if (known !== undefined) return known;
  let count = countCharacters(tr.before);
  tr.mapping.maps.forEach((map, index) => {
    // Mark and attribute steps have no ranges, and change no text.
    let from = Number.POSITIVE_INFINITY;
    let to = -1;
    let newFrom = Number.POSITIVE_INFINITY;
    let newTo = -1;
    map.forEach((oldStart, oldEnd, newStart, newEnd) => {
      from = Math.min(from, oldStart);
      to = Math.max(to, oldEnd);
      newFrom = Math.min(newFrom, newStart);
      newTo = Math.max(newTo, newEnd);
    });
    if (to < 0) return;
    const before = tr.docs[index]!;
    const after = tr.docs[index + 1] ?? tr.doc;
    // The blocks the step touched, before and after it. Each counts one more
    // for its boundary, so that the sums also carry the change in the number
    // of blocks.
    const first = before.resolve(from).index(0);
    const replacedEnd = before.resolve(to).indexAfter(0);
    const newFirst = after.resolve(newFrom).index(0);
    const placedEnd = after.resolve(newTo).indexAfter(0);
    count += blocksCharacters(after, newFirst, placedEnd) + (placedEnd - newFirst);
    count -= blocksCharacters(before, first, replacedEnd) + (replacedEnd - first);
  });
  documentCounts.set(tr.doc, count);
  return count;
}

function blocksCharacters(doc: ProseMirrorNode, start: number, end: number): number {
  let count = 0;
  for (let i = start; i < end; i++) count += blockCharacters(doc.child(i));
  return count;
}

function blockCharacters(block: ProseMirrorNode): number {
  let count = blockCounts.get(block);
  if (count === undefined) {
    count = nodeCharacters(block);
    blockCounts.set(block, count);
  }
  return count;
}

function nodeCharacters(node: ProseMirrorNode): number {
  if (node.isText) return node.text?.length ?? 0;
  switch (node.type.name) {
    case "hardBreak":
      return 1;
    case "sceneBreak":
      return SCENE_BREAK_TEXT.length;
  }
  let count = 0;
  for (let i = 0; i < node.childCount; i++) count += nodeCharacters(node.child(i));
  return count;
}

/** The text form of a document node, as the desk store would hold it. */
export function textOfNode(doc: ProseMirrorNode): string {
  return doc.textBetween(0, doc.content.size, "\n", (leaf) =>
    leaf.type.name === "sceneBreak" ? SCENE_BREAK_TEXT : leaf.type.name === "hardBreak" ? "\n" : "",
  );
}

export interface CharacterLimitOptions {
  /** The length limit of the piece (see lengthLimit). */
  limit: number;
}

export const characterCountKey = new PluginKey("characterCount");

/**
 * The piece's character count, read as `editor.storage.characterCount`, and
 * the length limit. A change that would take the count above the limit is
 * refused whole (a paste is not cut to fit), unless it does not raise the
 * count: a piece already over the limit can always be shortened.
 *
 * The number of top-level blocks is bounded the same way, since a document
 * with more of them than the document contract allows could no longer be
 * loaded from the desk store or saved to the service.
 */
export const CharacterLimit = Extension.create<CharacterLimitOptions, CharacterCountStorage>({
  name: "characterCount",

  addOptions() {
    return { limit: Number.POSITIVE_INFINITY };
  },

  addStorage() {
    return { characters: () => 0, words: () => 0 };
  },

  onBeforeCreate() {
    this.storage.characters = (options) => {
      const node = options?.node ?? this.editor.state.doc;
      return options?.mode === "nodeSize" ? node.nodeSize : countCharacters(node);
    };
    this.storage.words = (options) => wordCount(textOfNode(options?.node ?? this.editor.state.doc));
  },

  addProseMirrorPlugins() {
    const { limit } = this.options;
    return [
      new Plugin({
        key: characterCountKey,
        filterTransaction: (tr) => {
          // A version the desk already holds is shown as it is, even over the limit.
          if (!tr.docChanged || tr.getMeta("seed") === true) return true;
          const blocks = tr.doc.childCount;
          if (blocks > MAX_TOP_LEVEL_BLOCKS && blocks > tr.before.childCount) return false;
          const after = countCharactersAfter(tr);
          return after <= limit || after <= countCharacters(tr.before);
        },
      }),
    ];
  },
});
