import { describe, expect, it } from "vitest";
import { NESTING_LIMIT } from "./documentJson";
import { documentsEqual, titlesEqual } from "./equality";

const para = (text: string) => ({ type: "paragraph", content: [{ type: "text", text }] });

function nestedArrays(levels: number): unknown {
  let value: unknown = 0;
  for (let i = 0; i < levels; i++) value = [value];
  return value;
}

const cyclic: Record<string, unknown> = { type: "doc", content: [] };
cyclic.self = cyclic;

describe("documentsEqual", () => {
  it.each<[string, unknown, unknown, boolean]>([
    ["the same document", { type: "doc", content: [para("a")] }, { type: "doc", content: [para("a")] }, true],
    [
      "keys in another order",
      { type: "doc", content: [para("a")] },
      { content: [{ content: [{ text: "a", type: "text" }], type: "paragraph" }], type: "doc" },
      true,
    ],
    [
      "blocks in another order",
      { type: "doc", content: [para("a"), para("b")] },
      { type: "doc", content: [para("b"), para("a")] },
      false,
    ],
    ["a different text", { type: "doc", content: [para("a")] }, { type: "doc", content: [para("A")] }, false],
    ["an extra key", { type: "doc", content: [] }, { type: "doc", content: [], attrs: {} }, false],
    [
      "an extra block",
      { type: "doc", content: [para("a")] },
      { type: "doc", content: [para("a"), { type: "paragraph" }] },
      false,
    ],
    [
      "a key holding undefined is dropped by the round trip",
      { type: "doc", content: [], marks: undefined },
      { type: "doc", content: [] },
      true,
    ],
    ["NaN serialises as null", { level: Number.NaN }, { level: null }, true],
    ["a date serialises as its string", { at: new Date(0) }, { at: "1970-01-01T00:00:00.000Z" }, true],
    ["a number and its string", { level: 2 }, { level: "2" }, false],
    ["an array and an object with index keys", [1], { 0: 1 }, false],
    ["null and an empty object", null, {}, false],
    ["equal primitives", "a", "a", true],
    ["a cyclic value", cyclic, cyclic, false],
    ["a BigInt", { n: 1n }, { n: 1n }, false],
    ["undefined on both sides", undefined, undefined, false],
    [`${NESTING_LIMIT} levels of nesting`, nestedArrays(NESTING_LIMIT), nestedArrays(NESTING_LIMIT), true],
    [`${NESTING_LIMIT + 1} levels of nesting`, nestedArrays(NESTING_LIMIT + 1), nestedArrays(NESTING_LIMIT + 1), false],
    ["nesting deep enough to exhaust the stack", nestedArrays(200_000), nestedArrays(200_000), false],
  ])("%s", (_name, a, b, equal) => {
    expect(documentsEqual(a, b)).toBe(equal);
    expect(documentsEqual(b, a)).toBe(equal);
  });
});

describe("titlesEqual", () => {
  it.each<[string, string, boolean]>([
    ["Night Ferry", "  Night Ferry ", true],
    ["", "Untitled draft", true],
    ["   ", "", true],
    ["x".repeat(200), "x".repeat(250), true],
    ["Night Ferry", "night ferry", false],
    ["a", "b", false],
  ])("%j and %j", (a, b, equal) => {
    expect(titlesEqual(a, b)).toBe(equal);
  });
});
