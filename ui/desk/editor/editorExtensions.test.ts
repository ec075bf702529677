import type { Editor, JSONContent } from "@tiptap/core";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { CapabilityState, PieceKind } from "../../sync";
import { sceneBreakInsertable } from "./editorExtensions";
import { createTestEditor, destroyTestEditors, typeText } from "./editorTesting";
import { schemaForKind } from "./schema";

afterEach(() => {
  destroyTestEditors();
  vi.useRealTimers();
});

const p = (text?: string): JSONContent =>
  text ? { type: "paragraph", content: [{ type: "text", text }] } : { type: "paragraph" };
const doc = (...content: JSONContent[]): JSONContent => ({ type: "doc", content });

describe("the schema of a kind", () => {
  it.each<[PieceKind, string[], string[]]>([
    ["poem", ["doc", "hardBreak", "paragraph", "sceneBreak", "text"], ["bold", "italic"]],
    ["story", ["doc", "hardBreak", "heading", "paragraph", "sceneBreak", "text"], ["bold", "italic"]],
  ])("a %s holds exactly its nodes and marks", (kind, nodes, marks) => {
    const schema = schemaForKind(kind);
    expect(Object.keys(schema.nodes).sort()).toEqual(nodes);
    expect(Object.keys(schema.marks).sort()).toEqual(marks);
  });

  it("is built once per kind", () => {
    expect(schemaForKind("story")).toBe(schemaForKind("story"));
    expect(schemaForKind("poem")).not.toBe(schemaForKind("story"));
  });
});

describe("sceneBreakInsertable", () => {
  it.each<[PieceKind, CapabilityState, boolean]>([
    ["story", "available", true],
    ["story", "unknown", true],
    ["story", "absent", false],
    ["poem", "available", false],
    ["poem", "unknown", false],
    ["poem", "absent", false],
  ])("a %s with books %s → %s", (kind, books, insertable) => {
    expect(sceneBreakInsertable(kind, books)).toBe(insertable);
  });
});

function typedIntoEmptyLine(kind: PieceKind, typed: string): JSONContent {
  const editor = createTestEditor(kind, "available", doc(p()));
  typeText(editor, typed);
  return editor.getJSON();
}

const bold = (text: string): JSONContent => ({ type: "text", text, marks: [{ type: "bold" }] });
const italic = (text: string): JSONContent => ({ type: "text", text, marks: [{ type: "italic" }] });
const h = (level: number, text?: string): JSONContent => ({
  type: "heading",
  attrs: { level },
  ...(text ? { content: [{ type: "text", text }] } : {}),
});

describe("what typing makes", () => {
  it.each<[PieceKind, string, JSONContent]>([
    ["poem", "**bold** ", doc({ type: "paragraph", content: [bold("bold"), { type: "text", text: " " }] })],
    ["poem", "__bold__ ", doc({ type: "paragraph", content: [bold("bold"), { type: "text", text: " " }] })],
    ["poem", "*it* ", doc({ type: "paragraph", content: [italic("it"), { type: "text", text: " " }] })],
    ["poem", "_it_ ", doc({ type: "paragraph", content: [italic("it"), { type: "text", text: " " }] })],
    ["story", "## Two", doc(h(2, "Two"))],
    ["story", "### Three", doc(h(3, "Three"))],
    ["story", "# One", doc(p("# One"))],
    ["poem", "## Two", doc(p("## Two"))],
    ["story", "~~struck~~ ", doc(p("~~struck~~ "))],
    ["story", "`code` ", doc(p("`code` "))],
    ["story", "- item", doc(p("- item"))],
    ["story", "1. item", doc(p("1. item"))],
    ["story", "> quoted", doc(p("> quoted"))],
    ["story", "___ ", doc(p("___ "))],
  ])("in a %s, %j", (kind, typed, result) => {
    expect(typedIntoEmptyLine(kind, typed)).toEqual(result);
  });
});

describe("shortcuts", () => {
  it.each<[PieceKind, string, JSONContent]>([
    ["story", "Mod-Alt-2", doc(h(2, "ab"))],
    ["story", "Mod-Alt-3", doc(h(3, "ab"))],
    ["poem", "Mod-Alt-2", doc(p("ab"))],
    ["poem", "Mod-b", doc({ type: "paragraph", content: [bold("ab")] })],
    ["poem", "Mod-i", doc({ type: "paragraph", content: [italic("ab")] })],
    ["story", "Mod-u", doc(p("ab"))],
  ])("%s: %s on a selected line", (kind, shortcut, result) => {
    const editor = createTestEditor(kind, "available", doc(p("ab")));
    editor.commands.setTextSelection({ from: 1, to: 3 });
    editor.commands.keyboardShortcut(shortcut);
    expect(editor.getJSON()).toEqual(result);
  });

  it("Mod-Alt-0 turns a heading back into a paragraph", () => {
    const editor = createTestEditor("story", "available", doc(h(3, "ab")));
    editor.commands.setTextSelection(2);
    editor.commands.keyboardShortcut("Mod-Alt-0");
    expect(editor.getJSON()).toEqual(doc(p("ab")));
  });

  it.each(["Shift-Enter", "Mod-Enter"])("%s breaks the line inside the paragraph", (shortcut) => {
    const editor = createTestEditor("poem", "available", doc(p("ab")));
    editor.commands.setTextSelection(2);
    editor.commands.keyboardShortcut(shortcut);
    expect(editor.getJSON()).toEqual(
      doc({ type: "paragraph", content: [{ type: "text", text: "a" }, { type: "hardBreak" }, { type: "text", text: "b" }] }),
    );
  });
});

describe("undo history", () => {
  function typeAt(editor: Editor, time: number, text: string) {
    vi.setSystemTime(time);
    typeText(editor, text);
  }

  it.each<[string, number, string]>([
    ["keystrokes 400 ms apart are undone together", 400, ""],
    ["keystrokes 600 ms apart are undone one by one", 600, "a"],
  ])("%s", (_name, gap, left) => {
    vi.useFakeTimers();
    const editor = createTestEditor("poem", "available", doc(p()));
    typeAt(editor, 10_000, "a");
    typeAt(editor, 10_000 + gap, "b");
    editor.commands.undo();
    expect(editor.getText()).toBe(left);
  });

  it("keeps the last 100 steps", () => {
    vi.useFakeTimers();
    const editor = createTestEditor("poem", "available", doc(p()));
    // The history trims itself to its depth once it runs 20 steps past it.
    for (let i = 0; i < 121; i++) typeAt(editor, 10_000 + i * 1000, "x");
    let undone = 0;
    while (editor.commands.undo()) undone++;
    expect(undone).toBe(100);
    expect(editor.getText()).toBe("x".repeat(21));
  });
});

describe("the placeholder", () => {
  it.each<[string, JSONContent, number]>([
    ["an empty document shows it", doc(p()), 1],
    ["a document with text does not", doc(p("a"), p()), 0],
    ["a document of two empty lines does not", doc(p(), p()), 0],
    ["a document of an empty heading shows it", doc(h(2)), 1],
  ])("%s", (_name, content, shown) => {
    const editor = createTestEditor("story", "available", content);
    const placeholders = editor.view.dom.querySelectorAll(".is-editor-empty[data-placeholder='Begin.']");
    expect(placeholders.length).toBe(shown);
  });
});
