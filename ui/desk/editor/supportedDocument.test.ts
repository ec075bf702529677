import { describe, expect, it } from "vitest";
import { documentOfText, type PieceKind } from "../../sync";
import { isSupportedDocument } from "./supportedDocument";

const text = (value: string, ...marks: string[]) =>
  marks.length ? { type: "text", text: value, marks: marks.map((type) => ({ type })) } : { type: "text", text: value };
const p = (...content: unknown[]) => (content.length ? { type: "paragraph", content } : { type: "paragraph" });
const doc = (...content: unknown[]) => ({ type: "doc", content });
const heading = (level: number, value: string) => ({ type: "heading", attrs: { level }, content: [text(value)] });

describe("isSupportedDocument", () => {
  it.each<[string, PieceKind, unknown, boolean]>([
    ["a poem of plain lines", "poem", doc(p(text("one")), p(), p(text("two"))), true],
    [
      "a poem with bold, italic and a hard break",
      "poem",
      doc(p(text("a", "bold"), { type: "hardBreak" }, text("b", "bold", "italic"))),
      true,
    ],
    ["a poem holding a heading", "poem", doc(heading(2, "Title")), false],
    ["a poem holding a scene break", "poem", doc(p(text("a")), { type: "sceneBreak" }, p(text("b"))), true],
    ["a story holding a level-2 heading", "story", doc(heading(2, "One"), p(text("a"))), true],
    ["a story holding a level-3 heading", "story", doc(heading(3, "One")), true],
    ["a story holding a scene break", "story", doc(p(text("a")), { type: "sceneBreak" }, p(text("b"))), true],
    [
      "a story holding a list",
      "story",
      doc({ type: "bulletList", content: [{ type: "listItem", content: [p(text("a"))] }] }),
      false,
    ],
    ["an unknown node", "story", doc({ type: "image", attrs: { src: "a.png" } }), false],
    ["a horizontal rule", "poem", doc({ type: "horizontalRule" }), false],
    ["an underlined word", "poem", doc(p(text("a", "underline"))), false],
    [
      "a linked word",
      "story",
      doc(p({ type: "text", text: "a", marks: [{ type: "link", attrs: { href: "https://example.org" } }] })),
      false,
    ],
    ["marks in another order than the editor keeps them", "poem", doc(p(text("a", "italic", "bold"))), false],
    ["the same mark twice", "poem", doc(p(text("a", "bold", "bold"))), false],
    [
      "a paragraph carrying an attribute",
      "poem",
      doc({ type: "paragraph", attrs: { textAlign: "center" }, content: [text("a")] }),
      false,
    ],
    [
      "a mark carrying an attribute",
      "poem",
      doc(p({ type: "text", text: "a", marks: [{ type: "bold", attrs: { weight: 700 } }] })),
      false,
    ],
    ["a scene break carrying an attribute", "story", doc({ type: "sceneBreak", attrs: { style: "stars" } }), false],
    ["a text node with a key of its own", "poem", doc(p({ type: "text", text: "a", id: 7 })), false],
    ["further keys on the top node", "poem", { ...doc(p(text("a"))), meta: {} }, false],
    ["an empty text node", "poem", doc(p(text(""))), false],
    ["a text node whose text is not a string", "poem", doc(p({ type: "text", text: 5 })), false],
    ["text directly in the document", "poem", doc(text("a")), false],
    ["a paragraph inside a paragraph", "poem", doc(p(p(text("a")))), false],
    ["text inside a scene break", "story", doc({ type: "sceneBreak", content: [text("* * *")] }), false],
    ["a document without blocks", "poem", doc(), false],
    ["a document without content", "poem", { type: "doc" }, false],
    ["a paragraph as the top node", "poem", p(text("a")), false],
    [
      "empty content, marks and attrs written out",
      "story",
      doc({ type: "paragraph", attrs: {}, content: [] }, p({ type: "text", text: "a", marks: [] })),
      true,
    ],
    [
      "keys in another order",
      "story",
      { content: [{ content: [{ text: "a", type: "text" }], attrs: { level: 2 }, type: "heading" }], type: "doc" },
      true,
    ],
    ["null", "poem", null, false],
    ["a string", "poem", "doc", false],
    ["an array", "poem", [doc(p())], false],
  ])("%s (%s) → %s", (_name, kind, document, supported) => {
    expect(isSupportedDocument(document, kind)).toBe(supported);
  });

  it.each<[PieceKind, string]>([
    ["poem", ""],
    ["poem", "one\n\ntwo"],
    ["story", "* * *\nChapter"],
  ])("a new %s made from the text %j is supported", (kind, value) => {
    expect(isSupportedDocument(documentOfText(value), kind)).toBe(true);
  });

  it("does not fail on a cyclic document", () => {
    const looped: { type: string; content: unknown[] } = { type: "paragraph", content: [] };
    looped.content.push(looped);
    expect(isSupportedDocument(doc(looped), "poem")).toBe(false);
  });
});
