import { Editor, type JSONContent } from "@tiptap/core";
import type { CapabilityState, PieceKind } from "../../sync";
import { editorExtensions } from "./editorExtensions";

// Test support: a real editor in jsdom, and typing that goes through the same
// input hooks as a keystroke.

// jsdom lays nothing out, but ProseMirror measures ranges when it scrolls the
// caret into view.
function giveRangesGeometry(): void {
  const range = Range.prototype as Partial<Range>;
  if (!range.getClientRects) Range.prototype.getClientRects = () => [] as unknown as DOMRectList;
  if (!range.getBoundingClientRect) Range.prototype.getBoundingClientRect = () => new DOMRect();
}

const editors: Editor[] = [];

/** An editor of `kind` holding `content`, attached to the document until `destroyTestEditors`. */
export function createTestEditor(kind: PieceKind, books: CapabilityState, content?: JSONContent): Editor {
  giveRangesGeometry();
  const element = document.createElement("div");
  document.body.append(element);
  const editor = new Editor({ element, extensions: editorExtensions(kind, books), content: content ?? null });
  editors.push(editor);
  return editor;
}

export function destroyTestEditors(): void {
  for (const editor of editors.splice(0)) {
    editor.view.dom.parentElement?.remove();
    editor.destroy();
  }
}

/**
 * Types `text` at the selection one character at a time: input rules see each
 * character first, as they do for a keystroke; what they leave is inserted as
 * the browser would.
 */
export function typeText(editor: Editor, text: string): void {
  const { view } = editor;
  for (const character of text) {
    const { from, to } = view.state.selection;
    const insert = () => view.state.tr.insertText(character, from, to);
    const handled = view.someProp("handleTextInput", (handle) => handle(view, from, to, character, insert));
    if (!handled) view.dispatch(insert());
  }
}

/** Puts the caret at the end of the text of top-level block `index`. */
export function caretAtEndOfBlock(editor: Editor, index: number): void {
  let pos = 0;
  for (let i = 0; i < index; i++) pos += editor.state.doc.child(i).nodeSize;
  editor.commands.setTextSelection(pos + editor.state.doc.child(index).nodeSize - 1);
}

/** Pastes `html` at the selection as a clipboard paste would (jsdom has no ClipboardEvent). */
export function pasteHTML(editor: Editor, html: string): void {
  editor.view.pasteHTML(html, new Event("paste") as ClipboardEvent);
}

/** Pastes plain `text` at the selection. */
export function pasteText(editor: Editor, text: string): void {
  editor.view.pasteText(text, new Event("paste") as ClipboardEvent);
}
