import { Extension, getChangedRanges } from "@tiptap/core";
import type { Node as ProseMirrorNode } from "@tiptap/pm/model";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { Decoration, DecorationSet, type EditorView } from "@tiptap/pm/view";

/** The colour families of rhyme tints; each paper theme has a colour for each. */
export type RhymeFamily = "a" | "b" | "c" | "d" | "e" | "f" | "g";

export const rhymeFamilies: readonly RhymeFamily[] = ["a", "b", "c", "d", "e", "f", "g"];

/** One tinted stretch of the document, in document positions. */
export interface RhymeTintSpan {
  from: number;
  to: number;
  family: RhymeFamily;
}

export const rhymeTintKey = new PluginKey<DecorationSet>("kovaniRhymeTint");

function tintDecorations(doc: ProseMirrorNode, spans: readonly RhymeTintSpan[]): DecorationSet {
  const size = doc.content.size;
  const decorations: Decoration[] = [];
  for (const { from, to, family } of spans) {
    // Spans come from an analysis of the text; one that no longer fits is skipped.
    if (!(to > from) || from < 0 || to > size || !rhymeFamilies.includes(family)) continue;
    decorations.push(Decoration.inline(from, to, { class: `rhyme-tint rhyme-tint--${family}` }));
  }
  return DecorationSet.create(doc, decorations);
}

/**
 * Tints the rhyme words of a poem. The set is replaced whole by each update
 * from the host; an edit drops the tint of every word it touches until the
 * host sends new spans.
 */
export const RhymeTint = Extension.create({
  name: "kovaniRhymeTint",

  addProseMirrorPlugins() {
    return [
      new Plugin<DecorationSet>({
        key: rhymeTintKey,
        state: {
          init: () => DecorationSet.empty,
          apply(tr, tints) {
            const spans = tr.getMeta(rhymeTintKey) as readonly RhymeTintSpan[] | undefined;
            if (spans) return tintDecorations(tr.doc, spans);
            if (!tr.docChanged) return tints;
            let mapped = tints.map(tr.mapping, tr.doc);
            for (const { newRange } of getChangedRanges(tr)) {
              const touched = mapped.find(newRange.from, newRange.to);
              if (touched.length) mapped = mapped.remove(touched);
            }
            return mapped;
          },
        },
        props: {
          decorations: (state) => rhymeTintKey.getState(state),
        },
      }),
    ];
  },
});

/**
 * Replaces the tints of the poem in `view` with `spans`, outside the undo
 * history. Does nothing for an editor without rhyme tints (stories).
 */
export function updateRhymeTint(view: EditorView, spans: readonly RhymeTintSpan[]): void {
  if (rhymeTintKey.getState(view.state) === undefined) return;
  view.dispatch(view.state.tr.setMeta(rhymeTintKey, spans).setMeta("addToHistory", false));
}
