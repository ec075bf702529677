import type { Editor } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import type { DocumentJson } from "../../sync";

/**
 * Replaces the editor's document with a stored version in one transaction that keeps the caret
 * at the same position (clamped to the new document), stays out of the undo history and is not
 * reported as typing. Answers false when the version cannot be built or is already shown.
 */
export function adoptVersion(editor: Editor, stored: DocumentJson): boolean {
  const { state } = editor;
  let node;
  try {
    node = state.schema.nodeFromJSON(stored);
    node.check();
  } catch {
    return false;
  }
  if (node.eq(state.doc)) return false;
  const tr = state.tr.replaceWith(0, state.doc.content.size, node.content);
  const end = tr.doc.content.size;
  const anchor = Math.min(state.selection.anchor, end);
  const head = Math.min(state.selection.head, end);
  tr.setSelection(TextSelection.between(tr.doc.resolve(anchor), tr.doc.resolve(head)));
  tr.setMeta("addToHistory", false).setMeta("seed", true).setMeta("preventUpdate", true);
  editor.view.dispatch(tr);
  return true;
}
