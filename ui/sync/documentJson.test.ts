import { describe, expect, it } from "vitest";
import { documentJsonSchema, isDocumentJson } from "./documentJson";

const blocks = (count: number) => Array.from({ length: count }, () => ({ type: "paragraph" }));

describe("the document contract", () => {
  it.each<[string, unknown, boolean]>([
    ["one empty paragraph", { type: "doc", content: [{ type: "paragraph" }] }, true],
    ["no blocks", { type: "doc", content: [] }, true],
    ["8000 blocks", { type: "doc", content: blocks(8000) }, true],
    ["8001 blocks", { type: "doc", content: blocks(8001) }, false],
    ["entries that are not nodes (not inspected)", { type: "doc", content: [1, "x", null, { type: "mystery" }] }, true],
    ["further keys on the top node", { type: "doc", content: [], attrs: { x: 1 } }, true],
    ["a top node that is not doc", { type: "paragraph", content: [] }, false],
    ["a top node without content", { type: "doc" }, false],
    ["content that is not an array", { type: "doc", content: {} }, false],
    ["an array", [{ type: "doc", content: [] }], false],
    ["null", null, false],
    ["a string", '{"type":"doc","content":[]}', false],
  ])("%s", (_name, value, valid) => {
    expect(isDocumentJson(value)).toBe(valid);
  });

  it("keeps further keys of the top node and its entries as they are", () => {
    const stored = { type: "doc", content: [{ type: "paragraph", attrs: { odd: true } }], meta: { by: "device" } };
    expect(documentJsonSchema.parse(stored)).toEqual(stored);
  });
});
