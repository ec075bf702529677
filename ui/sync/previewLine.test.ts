import { describe, expect, it } from "vitest";
import { previewLine } from "./previewLine";

describe("previewLine", () => {
  it.each<[string, string, number | undefined, string]>([
    ["the empty text", "", undefined, ""],
    ["only blank lines", "  \n\t\n", undefined, ""],
    ["the first line that holds something, trimmed", "\n   \n  The tide  \nsecond", undefined, "The tide"],
    ["a line of exactly the maximum", "a".repeat(90), undefined, "a".repeat(90)],
    ["a line one past the maximum", "a".repeat(91), undefined, `${"a".repeat(89)}…`],
    ["the quick-open maximum", "b".repeat(100), 60, `${"b".repeat(59)}…`],
    ["the register maximum", `  ${"c".repeat(48)}  `, 48, "c".repeat(48)],
    ["a carriage return is whitespace of its line", "\r\nlast", undefined, "last"],
  ])("%s", (_name, text, maximum, preview) => {
    expect(maximum === undefined ? previewLine(text) : previewLine(text, maximum)).toBe(preview);
  });
});
