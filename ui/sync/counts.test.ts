import { describe, expect, it } from "vitest";
import { wordCount } from "./counts";

describe("wordCount", () => {
  it.each<[string, string, number]>([
    ["the empty text", "", 0],
    ["a text of spaces", "     ", 0],
    ["a text of line feeds and tabs", "\n\t \n", 0],
    ["runs of spaces before, between and after, and a second line", "   one    two   \nthree", 3],
    ["one word", "word", 1],
    ["tabs and carriage returns separate words", "a\tb\r\nc", 3],
    ["a no-break space separates words", "a\u00a0b", 2],
    ["punctuation stays with its word", "well — then, go.", 4],
    ["a scene-break line counts its stars", "end\n* * *\nstart", 5],
  ])("%s", (_name, text, count) => {
    expect(wordCount(text)).toBe(count);
  });
});
