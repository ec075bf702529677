import type { Extensions } from "@tiptap/core";
import { Placeholder } from "@tiptap/extensions";
import { StarterKit } from "@tiptap/starter-kit";
import { lengthLimit, type CapabilityState, type PieceKind } from "../../sync";
import { CharacterLimit } from "./characterLimit";
import { RhymeTint } from "./rhymeTint";
import { SceneBreak } from "./sceneBreak";

/** What an empty piece shows where its text will go. */
export const EDITOR_PLACEHOLDER = "Begin.";

/** New scene breaks need a story and a service that keeps books. */
export function sceneBreakInsertable(kind: PieceKind, books: CapabilityState): boolean {
  return kind === "story" && books !== "absent";
}

/**
 * The editor's extensions for a piece of `kind` while the `books` capability
 * is `books`. Poems hold paragraphs, hard breaks, bold and italic; stories
 * also headings of levels 2 and 3. Both hold scene breaks.
 */
export function editorExtensions(kind: PieceKind, books: CapabilityState): Extensions {
  const story = kind === "story";
  const extensions: Extensions = [
    StarterKit.configure({
      heading: story ? { levels: [2, 3] } : false,
      undoRedo: { depth: 100, newGroupDelay: 500 },
      blockquote: false,
      bulletList: false,
      orderedList: false,
      listItem: false,
      listKeymap: false,
      code: false,
      codeBlock: false,
      horizontalRule: false,
      link: false,
      strike: false,
      underline: false,
      trailingNode: false,
      dropcursor: false,
      gapcursor: false,
    }),
    SceneBreak.configure({ insertable: sceneBreakInsertable(kind, books) }),
    CharacterLimit.configure({ limit: lengthLimit(kind, books) }),
    // Only an empty document shows it: a piece of empty lines is not empty.
    Placeholder.configure({ placeholder: ({ editor }) => (editor.state.doc.childCount === 1 ? EDITOR_PLACEHOLDER : "") }),
  ];
  if (!story) extensions.push(RhymeTint);
  return extensions;
}
