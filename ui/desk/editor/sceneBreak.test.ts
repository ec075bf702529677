import type { JSONContent } from "@tiptap/core";
import { afterEach, describe, expect, it } from "vitest";
import type { CapabilityState, PieceKind } from "../../sync";
import { caretAtEndOfBlock, createTestEditor, destroyTestEditors, pasteHTML, typeText } from "./editorTesting";

const p = (text?: string): JSONContent =>
  text ? { type: "paragraph", content: [{ type: "text", text }] } : { type: "paragraph" };
const h2 = (text: string): JSONContent => ({ type: "heading", attrs: { level: 2 }, content: [{ type: "text", text }] });
const sceneBreak: JSONContent = { type: "sceneBreak" };
const doc = (...content: JSONContent[]): JSONContent => ({ type: "doc", content });

afterEach(destroyTestEditors);

describe("typing a scene break", () => {
  it.each<[string, string]>([
    ["hyphens", "---"],
    ["asterisks", "***"],
  ])("three %s on an empty line of a story make a scene break before it", (_name, typed) => {
    const editor = createTestEditor("story", "available", doc(p("Before.")));
    editor.commands.setContent(doc(p("Before."), p()));
    caretAtEndOfBlock(editor, 1);
    typeText(editor, typed);
    expect(editor.getJSON()).toEqual(doc(p("Before."), sceneBreak, p()));
    // The caret is in the empty line after the break.
    const { $from, empty } = editor.state.selection;
    expect(empty).toBe(true);
    expect($from.parent.type.name).toBe("paragraph");
    expect($from.index(0)).toBe(2);
  });

  it.each<[string, PieceKind, CapabilityState, JSONContent, number, string, JSONContent]>([
    ["in a poem", "poem", "available", doc(p()), 0, "---", doc(p("---"))],
    ["in a story without books", "story", "absent", doc(p()), 0, "---", doc(p("---"))],
    ["after other text", "story", "available", doc(p("a")), 0, "---", doc(p("a---"))],
    ["in a heading", "story", "available", doc(h2("--")), 0, "-", doc(h2("---"))],
    ["with text after the caret", "story", "available", doc(p("--"), p("x")), 0, "*", doc(p("--*"), p("x"))],
    ["mixed characters", "story", "available", doc(p()), 0, "-*-", doc(p("-*-"))],
  ])("the characters stay text %s", (_name, kind, books, content, block, typed, result) => {
    const editor = createTestEditor(kind, books, content);
    caretAtEndOfBlock(editor, block);
    typeText(editor, typed);
    expect(editor.getJSON()).toEqual(result);
  });

  it("leaves text after the caret alone", () => {
    const editor = createTestEditor("story", "available", doc(p("--x")));
    editor.commands.setTextSelection(3);
    typeText(editor, "-");
    expect(editor.getJSON()).toEqual(doc(p("---x")));
  });
});

describe("setSceneBreak", () => {
  it.each<[string, JSONContent, number, JSONContent, string]>([
    // name, document, caret position, result, text the caret ends up in ("" for an empty line)
    ["in the middle of a paragraph", doc(p("abcd")), 3, doc(p("ab"), sceneBreak, p("cd")), "cd"],
    ["at the end of the last paragraph", doc(p("ab")), 3, doc(p("ab"), sceneBreak, p()), ""],
    ["at the end of a paragraph followed by another", doc(p("ab"), p("cd")), 3, doc(p("ab"), sceneBreak, p("cd")), "cd"],
  ])("%s", (_name, content, caret, result, caretText) => {
    const editor = createTestEditor("story", "available", content);
    editor.commands.setTextSelection(caret);
    expect(editor.commands.setSceneBreak()).toBe(true);
    expect(editor.getJSON()).toEqual(result);
    const { $from, empty } = editor.state.selection;
    expect(empty).toBe(true);
    expect($from.parent.textContent).toBe(caretText);
    expect($from.parentOffset).toBe(0);
  });

  it("puts a break after a selected scene break and selects the one after it", () => {
    const editor = createTestEditor("story", "available", doc(p("a"), sceneBreak, sceneBreak));
    editor.commands.setNodeSelection(3);
    expect(editor.commands.setSceneBreak()).toBe(true);
    expect(editor.getJSON()).toEqual(doc(p("a"), sceneBreak, sceneBreak, sceneBreak));
    expect(editor.state.selection.toJSON()).toEqual({ type: "node", anchor: 5 });
  });

  it.each<[PieceKind, CapabilityState]>([
    ["poem", "available"],
    ["poem", "unknown"],
    ["story", "absent"],
  ])("is refused in a %s with books %s", (kind, books) => {
    const editor = createTestEditor(kind, books, doc(p("abcd")));
    editor.commands.setTextSelection(3);
    expect(editor.can().setSceneBreak()).toBe(false);
    expect(editor.commands.setSceneBreak()).toBe(false);
    expect(editor.getJSON()).toEqual(doc(p("abcd")));
  });

  it("is allowed while the books capability is unknown", () => {
    const editor = createTestEditor("story", "unknown", doc(p("ab")));
    expect(editor.commands.setSceneBreak()).toBe(true);
  });
});

describe("pasting scene breaks", () => {
  function copyAll(kind: PieceKind, content: JSONContent): string {
    const source = createTestEditor(kind, "available", content);
    const { doc: document } = source.state;
    return source.view.serializeForClipboard(document.slice(0, document.content.size)).dom.innerHTML;
  }

  it.each<[string, PieceKind, CapabilityState, JSONContent]>([
    ["into a poem", "poem", "available", doc(p("x"), p("a"), p("* * *"), p("b"))],
    ["into a story without books", "story", "absent", doc(p("x"), p("a"), p("* * *"), p("b"))],
    ["into a story with books", "story", "available", doc(p("x"), p("a"), sceneBreak, p("b"))],
  ])("a story passage pasted %s", (_name, kind, books, result) => {
    const copied = copyAll("story", doc(p("a"), sceneBreak, p("b")));
    const editor = createTestEditor(kind, books, doc(p("x")));
    caretAtEndOfBlock(editor, 0);
    editor.commands.splitBlock();
    pasteHTML(editor, copied);
    expect(editor.getJSON()).toEqual(result);
  });

  it("turns every scene break of the pasted content into a line of text", () => {
    const editor = createTestEditor("poem", "available", doc(p()));
    pasteHTML(editor, '<div data-scene-break=""></div><p>a</p><div data-scene-break="">* * *</div>');
    expect(editor.getJSON()).toEqual(doc(p("* * *"), p("a"), p("* * *")));
  });
});

describe("the scene-break element", () => {
  it("is a separator that reads as * * * and cannot be edited", () => {
    const editor = createTestEditor("story", "available", doc(p("a"), sceneBreak, p("b")));
    const element = editor.view.dom.querySelector("div.scene-break");
    expect(element?.getAttribute("data-scene-break")).toBe("");
    expect(element?.getAttribute("role")).toBe("separator");
    expect(element?.getAttribute("aria-label")).toBe("Scene break");
    expect(element?.getAttribute("contenteditable")).toBe("false");
    expect(element?.textContent).toBe("* * *");
  });

  it("is read back from the HTML it renders", () => {
    const editor = createTestEditor("story", "available", doc(p("a"), sceneBreak, p("b")));
    const html = editor.getHTML();
    editor.commands.setContent(doc(p()));
    editor.commands.setContent(html);
    expect(editor.getJSON()).toEqual(doc(p("a"), sceneBreak, p("b")));
  });

  it("is selectable as a node but not draggable", () => {
    const editor = createTestEditor("story", "available", doc(p("a"), sceneBreak));
    const type = editor.schema.nodes.sceneBreak!;
    expect(type.spec.selectable).toBe(true);
    expect(type.spec.draggable).toBe(false);
    expect(type.isAtom && type.isBlock && type.isLeaf).toBe(true);
  });
});
