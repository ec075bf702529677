import type { Editor, JSONContent } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { afterEach, describe, expect, it } from "vitest";
import { documentOfText, textOfDocument, wordCount, type CapabilityState, type PieceKind } from "../../sync";
import { countCharacters, textOfNode } from "./characterLimit";
import { createTestEditor, destroyTestEditors, pasteText, typeText } from "./editorTesting";
import { schemaForKind } from "./schema";
import { seededRandom } from "../../sync/seededRandom";

afterEach(destroyTestEditors);

/** A text of `length` characters in lines of up to 60. */
function textOfLength(length: number): string {
  const line = `${"All the words of a line, one after another, to the end".padEnd(60, ".")}\n`;
  return line.repeat(Math.ceil(length / line.length)).slice(0, length);
}

function editorAt(kind: PieceKind, books: CapabilityState, length: number): Editor {
  const editor = createTestEditor(kind, books, documentOfText(textOfLength(length)) as JSONContent);
  editor.commands.setTextSelection(editor.state.doc.content.size - 1);
  return editor;
}

// Each changes the document at the caret (the end of the text).
const edits: Record<string, (editor: Editor) => void> = {
  "paste 20 characters": (editor) => pasteText(editor, "y".repeat(20)),
  "paste 10 characters": (editor) => pasteText(editor, "y".repeat(10)),
  "type one character": (editor) => typeText(editor, "y"),
  "add a hard break": (editor) => void editor.commands.setHardBreak(),
  "split the line": (editor) => void editor.commands.splitBlock(),
  "add a scene break": (editor) => void editor.commands.setSceneBreak(),
  "paste two lines": (editor) => pasteText(editor, "y\ny"),
  "join two lines": (editor) => void editor.commands.joinBackward(),
  "delete a character": (editor) => {
    const end = editor.state.selection.from;
    editor.commands.deleteRange({ from: end - 1, to: end });
  },
  "replace two characters with one": (editor) => {
    const end = editor.state.selection.from;
    editor.commands.insertContentAt({ from: end - 2, to: end }, "z");
  },
  "replace one character with two": (editor) => {
    const end = editor.state.selection.from;
    editor.commands.insertContentAt({ from: end - 1, to: end }, "zz");
  },
};

describe("the limits of a piece", () => {
  it.each<[PieceKind, CapabilityState, number, string, number]>([
    // kind, books, count before, edit, count after (unchanged when refused)
    ["poem", "available", 19_990, "paste 20 characters", 19_990],
    ["poem", "available", 19_990, "paste 10 characters", 20_000],
    ["poem", "available", 19_999, "type one character", 20_000],
    ["poem", "available", 20_000, "type one character", 20_000],
    ["poem", "available", 20_000, "add a hard break", 20_000],
    ["poem", "available", 20_000, "split the line", 20_000],
    ["poem", "available", 19_999, "split the line", 20_000],
    ["poem", "available", 20_050, "delete a character", 20_049],
    ["poem", "available", 20_050, "replace two characters with one", 20_049],
    ["poem", "available", 20_050, "replace one character with two", 20_050],
    ["poem", "available", 20_050, "type one character", 20_050],
    ["story", "available", 19_990, "paste 20 characters", 20_010],
    ["story", "unknown", 19_990, "paste 20 characters", 20_010],
    ["story", "absent", 19_990, "paste 20 characters", 19_990],
    ["story", "available", 59_990, "paste 20 characters", 59_990],
    ["story", "available", 59_990, "paste 10 characters", 60_000],
    // At the end of the text a scene break brings a line to write on: 5 + 2 boundaries.
    ["story", "available", 59_993, "add a scene break", 60_000],
    ["story", "available", 59_994, "add a scene break", 59_994],
  ])("a %s (books %s) at %i characters: %s → %i", (kind, books, before, edit, after) => {
    const editor = editorAt(kind, books, before);
    const counted = () => editor.storage.characterCount.characters();
    expect(counted()).toBe(before);
    edits[edit]!(editor);
    expect(counted()).toBe(after);
    expect(textOfDocument(editor.getJSON()).length).toBe(after);
  });

  it.each<[string, number, string, number, number]>([
    // name, empty lines before, edit, lines and characters after (unchanged when refused)
    ["a new line at the bound", 8000, "split the line", 8000, 7999],
    ["a new line below the bound", 7999, "split the line", 8000, 7999],
    ["a pasted line at the bound", 8000, "paste two lines", 8000, 7999],
    ["text on a line at the bound", 8000, "type one character", 8000, 8000],
    ["joining lines over the bound", 8002, "join two lines", 8001, 8000],
  ])("%s", (_name, lines, edit, linesAfter, charactersAfter) => {
    const editor = createTestEditor("poem", "available", documentOfText("\n".repeat(lines - 1)) as JSONContent);
    editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    edits[edit]!(editor);
    expect(editor.state.doc.childCount).toBe(linesAfter);
    expect(textOfDocument(editor.getJSON()).length).toBe(charactersAfter);
  });

  it("shows a version the desk holds as it is, even over the limit, but not typing", () => {
    const editor = editorAt("poem", "available", 100);
    const longer = editor.schema.nodeFromJSON(documentOfText(textOfLength(20_100)));
    const seed = editor.state.tr.replaceWith(0, editor.state.doc.content.size, longer.content);
    editor.view.dispatch(seed.setMeta("seed", true));
    expect(editor.storage.characterCount.characters()).toBe(20_100);
    editor.view.dispatch(editor.state.tr.insertText("y", 1));
    expect(editor.storage.characterCount.characters()).toBe(20_100);
  });

  it("lets a selection move in a piece over the limit", () => {
    const editor = editorAt("poem", "available", 20_050);
    expect(editor.commands.setTextSelection(3)).toBe(true);
    expect(editor.state.selection.from).toBe(3);
  });
});

const pieces = ["a", "word", " ", "  ", "é", "😀", "* * *", "---", "\t", "line"];

function randomInline(random: () => number): JSONContent[] {
  const inline: JSONContent[] = [];
  const count = Math.floor(random() * 5);
  for (let i = 0; i < count; i++) {
    if (random() < 0.2) {
      inline.push({ type: "hardBreak" });
      continue;
    }
    let text = "";
    const parts = 1 + Math.floor(random() * 4);
    for (let j = 0; j < parts; j++) text += pieces[Math.floor(random() * pieces.length)];
    const marks = [random() < 0.3 && { type: "bold" }, random() < 0.3 && { type: "italic" }].filter((mark) => mark !== false);
    inline.push(marks.length ? { type: "text", text, marks } : { type: "text", text });
  }
  return inline;
}

function randomDocument(random: () => number): JSONContent {
  const blocks: JSONContent[] = [];
  const count = 1 + Math.floor(random() * 12);
  for (let i = 0; i < count; i++) {
    const roll = random();
    if (roll < 0.15) blocks.push({ type: "sceneBreak" });
    else {
      const content = randomInline(random);
      const block: JSONContent = roll < 0.3 ? { type: "heading", attrs: { level: roll < 0.22 ? 2 : 3 } } : { type: "paragraph" };
      if (content.length) block.content = content;
      blocks.push(block);
    }
  }
  return { type: "doc", content: blocks };
}

describe("the editor's count and the text form", () => {
  it.each([1, 2, 3, 4, 5])("agree on random documents (seed %i)", (seed) => {
    const random = seededRandom(seed);
    const schema = schemaForKind("story");
    for (let round = 0; round < 60; round++) {
      const json = randomDocument(random);
      const node = schema.nodeFromJSON(json);
      const text = textOfDocument(json);
      expect(countCharacters(node)).toBe(text.length);
      expect(textOfNode(node)).toBe(text);
    }
  });

  it.each([11, 12, 13])("agree after every edit of a random session (seed %i)", (seed) => {
    const random = seededRandom(seed);
    const editor = createTestEditor("story", "available", randomDocument(random));
    const randomPosition = () => 1 + Math.floor(random() * (editor.state.doc.content.size - 1));
    // A caret in the text nearest a random position.
    const randomCaret = () =>
      editor.chain().command(({ tr }) => {
        const $pos = tr.doc.resolve(randomPosition());
        tr.setSelection(TextSelection.between($pos, $pos));
        return true;
      });
    const actions: Array<() => unknown> = [
      () =>
        randomCaret()
          .insertContent(pieces[Math.floor(random() * pieces.length)]!)
          .run(),
      () => {
        const from = randomPosition();
        return editor.commands.deleteRange({
          from,
          to: Math.min(from + Math.floor(random() * 12), editor.state.doc.content.size),
        });
      },
      () => randomCaret().splitBlock().run(),
      () => randomCaret().setHardBreak().run(),
      () => randomCaret().setSceneBreak().run(),
      () => randomCaret().joinBackward().run(),
      () => randomCaret().toggleHeading({ level: 2 }).run(),
      () =>
        editor
          .chain()
          .command(({ tr }) => {
            const from = randomPosition();
            tr.setSelection(TextSelection.between(tr.doc.resolve(from), tr.doc.resolve(Math.min(from + 9, tr.doc.content.size))));
            return true;
          })
          .toggleBold()
          .run(),
      () => {
        const from = randomPosition();
        return editor.commands.insertContentAt(
          { from, to: Math.min(from + Math.floor(random() * 30), editor.state.doc.content.size) },
          randomDocument(random).content!,
        );
      },
      () => editor.commands.undo(),
      () => editor.commands.redo(),
    ];
    for (let step = 0; step < 200; step++) {
      actions[Math.floor(random() * actions.length)]!();
      const json = editor.getJSON();
      expect(editor.storage.characterCount.characters()).toBe(textOfDocument(json).length);
      expect(editor.storage.characterCount.words()).toBe(wordCount(textOfDocument(json)));
    }
  });
});
