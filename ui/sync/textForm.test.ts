import { describe, expect, it } from "vitest";
import { characterCount } from "./counts";
import { NESTING_LIMIT } from "./documentJson";
import { documentOfText, textOfDocument } from "./textForm";

const p = (...content: unknown[]) => (content.length ? { type: "paragraph", content } : { type: "paragraph" });
const t = (text: string, ...marks: string[]) =>
  marks.length ? { type: "text", text, marks: marks.map((type) => ({ type })) } : { type: "text", text };
const doc = (...content: unknown[]) => ({ type: "doc", content });
const hardBreak = { type: "hardBreak" };
const sceneBreak = { type: "sceneBreak" };

function nestedParagraphs(levels: number, leaf: unknown): unknown {
  let node = leaf;
  for (let i = 0; i < levels; i++) node = p(node);
  return node;
}

describe("textOfDocument and characterCount", () => {
  it.each<[string, unknown, string]>([
    ["the empty document", doc(p()), ""],
    ["a document with no blocks", doc(), ""],
    ["three lines with an empty middle one", doc(p(t("a")), p(), p(t("b"))), "a\n\nb"],
    ["a hard break inside a paragraph", doc(p(t("a"), hardBreak, t("b"))), "a\nb"],
    ["a scene break between paragraphs", doc(p(t("a")), sceneBreak, p(t("b"))), "a\n* * *\nb"],
    ["a scene break with content of its own", doc({ type: "sceneBreak", content: [t("x")] }), "* * *"],
    ["a hard break with content of its own", doc(p(t("a"), { type: "hardBreak", content: [t("x")] })), "a\n"],
    [
      "marks and heading levels dropped",
      doc({ type: "heading", attrs: { level: 2 }, content: [t("Go", "bold")] }, p(t("on", "italic", "bold"))),
      "Go\non",
    ],
    ["text split over several nodes", doc(p(t("ab"), t("c", "bold"), t("d"))), "abcd"],
    ["a text node whose text is not a string", doc(p(t("a"), { type: "text", text: 7 })), "a"],
    ["a text node without text", doc(p({ type: "text" })), ""],
    ["an unknown node with children", doc({ type: "blockquote", content: [p(t("a")), p(t("b"))] }), "ab"],
    ["an unknown node without content", doc({ type: "image", attrs: { src: "x" } }), ""],
    ["content that is not an array", doc({ type: "paragraph", content: "abc" }), ""],
    ["entries that are not nodes still separate lines", doc(null, 3, [t("x")], p(t("b"))), "\n\n\nb"],
    ["UTF-16 code units", doc(p(t("é😀"))), "é😀"],
    [`nesting of ${NESTING_LIMIT} levels`, doc(nestedParagraphs(NESTING_LIMIT - 1, t("deep"))), "deep"],
    [`nesting deeper than ${NESTING_LIMIT} levels`, doc(nestedParagraphs(NESTING_LIMIT, t("deep")), p(t("b"))), "\nb"],
  ])("%s", (_name, document, text) => {
    expect(textOfDocument(document)).toBe(text);
    expect(characterCount(document)).toBe(text.length);
  });

  it.each<[string, unknown]>([
    ["a top node that is not doc", { type: "paragraph", content: [p(t("a"))] }],
    ["a top node type in another case", { type: "Doc", content: [p(t("a"))] }],
    ["a top node without content", { type: "doc" }],
    ["a top node whose content is an object", { type: "doc", content: { 0: p(t("a")) } }],
    ["an array", [doc(p(t("a")))]],
    ["null", null],
    ["a string", "a"],
    ["undefined", undefined],
  ])("%s has the empty text form", (_name, value) => {
    expect(textOfDocument(value)).toBe("");
    expect(characterCount(value)).toBe(0);
  });

  it("gives up on a cyclic value instead of recursing forever", () => {
    const looped: { type: string; content: unknown[] } = { type: "paragraph", content: [t("a")] };
    looped.content.push(looped);
    // Each turn of the loop adds a paragraph level, and its text sits one level below it.
    expect(textOfDocument(doc(looped))).toBe("a".repeat(NESTING_LIMIT - 1));
  });
});

describe("documentOfText", () => {
  it.each<[string, string, unknown]>([
    ["the empty string", "", { type: "doc", content: [{ type: "paragraph" }] }],
    ["three lines with an empty middle one", "a\n\nb", doc(p(t("a")), p(), p(t("b")))],
    ["a scene-break line stays text", "* * *", doc(p(t("* * *")))],
    ["a carriage return stays in its line", "a\r\nb", doc(p(t("a\r")), p(t("b")))],
    ["a line of spaces is text", "  ", doc(p(t("  ")))],
    ["a trailing line feed gives an empty paragraph", "a\n", doc(p(t("a")), p())],
  ])("%s", (_name, text, document) => {
    expect(documentOfText(text)).toEqual(document);
  });

  it.each(["", "a", "a\n\nb", "\n", "\n\n\n", "a\r\nb\r", "* * *\n---", " x \n\t", "é😀\nz"])("round trip of %j", (text) => {
    expect(textOfDocument(documentOfText(text))).toBe(text);
  });

  it("a document back from its text form keeps lines but loses marks, headings and breaks", () => {
    const rich = doc(
      { type: "heading", attrs: { level: 3 }, content: [t("One", "bold")] },
      p(t("a"), hardBreak, t("b", "italic")),
      sceneBreak,
    );
    expect(documentOfText(textOfDocument(rich))).toEqual(doc(p(t("One")), p(t("a")), p(t("b")), p(t("* * *"))));
  });
});
