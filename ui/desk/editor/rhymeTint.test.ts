import type { Editor, JSONContent } from "@tiptap/core";
import { afterEach, describe, expect, it } from "vitest";
import { createTestEditor, destroyTestEditors, typeText } from "./editorTesting";
import { updateRhymeTint, type RhymeTintSpan } from "./rhymeTint";

afterEach(destroyTestEditors);

// "The cat sat" is 1-12 and "on the mat" 14-24: "cat" 5-8, "sat" 9-12, "mat" 21-24.
const poem: JSONContent = {
  type: "doc",
  content: [
    { type: "paragraph", content: [{ type: "text", text: "The cat sat" }] },
    { type: "paragraph", content: [{ type: "text", text: "on the mat" }] },
  ],
};
const sat: RhymeTintSpan = { from: 9, to: 12, family: "a" };
const mat: RhymeTintSpan = { from: 21, to: 24, family: "a" };
const cat: RhymeTintSpan = { from: 5, to: 8, family: "c" };

/** The tinted words on screen, each as "family:text". */
function tinted(editor: Editor): string[] {
  return Array.from(editor.view.dom.querySelectorAll(".rhyme-tint"), (element) => {
    const family = Array.from(element.classList).find((name) => name.startsWith("rhyme-tint--"));
    return `${family?.slice("rhyme-tint--".length)}:${element.textContent}`;
  });
}

describe("rhyme tints", () => {
  it("tints the spans it is given", () => {
    const editor = createTestEditor("poem", "available", poem);
    updateRhymeTint(editor.view, [sat, mat, cat]);
    expect(tinted(editor)).toEqual(["c:cat", "a:sat", "a:mat"]);
  });

  it("replaces the whole set with each update", () => {
    const editor = createTestEditor("poem", "available", poem);
    updateRhymeTint(editor.view, [sat, mat]);
    updateRhymeTint(editor.view, [cat]);
    expect(tinted(editor)).toEqual(["c:cat"]);
    updateRhymeTint(editor.view, []);
    expect(tinted(editor)).toEqual([]);
  });

  it.each<[string, RhymeTintSpan]>([
    ["an empty span", { from: 9, to: 9, family: "a" }],
    ["a reversed span", { from: 12, to: 9, family: "a" }],
    ["a span past the end", { from: 21, to: 40, family: "a" }],
    ["a span before the start", { from: -2, to: 3, family: "a" }],
    ["a span of an unknown family", { from: 9, to: 12, family: "h" as RhymeTintSpan["family"] }],
  ])("skips %s", (_name, span) => {
    const editor = createTestEditor("poem", "available", poem);
    updateRhymeTint(editor.view, [span, cat]);
    expect(tinted(editor)).toEqual(["c:cat"]);
  });

  it.each<[string, number, string[]]>([
    ["inside the word", 10, ["c:cat", "a:mat"]],
    ["at the end of the word", 12, ["c:cat", "a:mat"]],
    ["in another line", 16, ["c:cat", "a:sat", "a:mat"]],
    ["before the tinted words of a line", 14, ["c:cat", "a:sat", "a:mat"]],
  ])("typing %s drops only the tints it touches", (_name, caret, left) => {
    const editor = createTestEditor("poem", "available", poem);
    updateRhymeTint(editor.view, [cat, sat, mat]);
    editor.commands.setTextSelection(caret);
    typeText(editor, "x");
    expect(tinted(editor)).toEqual(left);
  });

  it("keeps the tints of untouched words in place when text before them grows", () => {
    const editor = createTestEditor("poem", "available", poem);
    updateRhymeTint(editor.view, [cat, mat]);
    editor.commands.setTextSelection(1);
    typeText(editor, "So ");
    expect(editor.getText()).toContain("So The cat sat");
    expect(tinted(editor)).toEqual(["c:cat", "a:mat"]);
  });

  it("leaves the tints alone when only the selection moves", () => {
    const editor = createTestEditor("poem", "available", poem);
    updateRhymeTint(editor.view, [cat, mat]);
    editor.commands.setTextSelection({ from: 5, to: 8 });
    expect(tinted(editor)).toEqual(["c:cat", "a:mat"]);
  });

  it("never becomes an undo step", () => {
    const editor = createTestEditor("poem", "available", poem);
    editor.commands.setTextSelection(24);
    typeText(editor, "s");
    updateRhymeTint(editor.view, [cat]);
    editor.commands.undo();
    expect(editor.getJSON()).toEqual(poem);
    // The update came after the edit, and undoing the edit does not bring back an older set.
    expect(tinted(editor)).toEqual(["c:cat"]);
  });

  it("does nothing in a story", () => {
    const editor = createTestEditor("story", "available", poem);
    const before = editor.state;
    updateRhymeTint(editor.view, [cat, sat]);
    expect(editor.state).toBe(before);
    expect(tinted(editor)).toEqual([]);
  });
});
