import { describe, expect, it } from "vitest";
import { POSITIONAL_COMPARISON_LINES, compareLines, type ComparedLine } from "./lineComparison";

/** The changed flags of one side, as a compact string: "x" changed, "." unchanged. */
const marks = (lines: ComparedLine[]) => lines.map((line) => (line.changed ? "x" : ".")).join("");

describe("compareLines", () => {
  it.each([
    { name: "identical texts", mine: "a\nb\nc", theirs: "a\nb\nc", mineMarks: "...", theirMarks: "..." },
    { name: "a line added on their side", mine: "a\nc", theirs: "a\nb\nc", mineMarks: "..", theirMarks: ".x." },
    { name: "a line removed on their side", mine: "a\nb\nc", theirs: "a\nc", mineMarks: ".x.", theirMarks: ".." },
    { name: "one line rewritten", mine: "a\nb\nc", theirs: "a\nB\nc", mineMarks: ".x.", theirMarks: ".x." },
    { name: "nothing in common", mine: "a\nb", theirs: "c\nd\ne", mineMarks: "xx", theirMarks: "xxx" },
    { name: "a line moved to the end", mine: "a\nb\nc", theirs: "b\nc\na", mineMarks: "x..", theirMarks: "..x" },
    { name: "empty lines count as lines", mine: "a\n\nb", theirs: "a\nb", mineMarks: ".x.", theirMarks: ".." },
    { name: "repeated lines pair up once", mine: "x\nx", theirs: "x", mineMarks: ".x", theirMarks: "." },
    { name: "an empty text against a text", mine: "", theirs: "a\nb", mineMarks: "x", theirMarks: "xx" },
    { name: "a carriage return stays part of its line", mine: "a\r\nb", theirs: "a\nb", mineMarks: "x.", theirMarks: "x." },
  ])("$name", ({ mine, theirs, mineMarks, theirMarks }) => {
    const result = compareLines(mine, theirs);
    expect(marks(result.mine)).toBe(mineMarks);
    expect(marks(result.theirs)).toBe(theirMarks);
  });

  it("keeps each line's index and text, in order", () => {
    const result = compareLines("one\n\nthree", "one\ntwo");
    expect(result.mine).toEqual([
      { index: 0, text: "one", changed: false },
      { index: 1, text: "", changed: true },
      { index: 2, text: "three", changed: true },
    ]);
    expect(result.theirs).toEqual([
      { index: 0, text: "one", changed: false },
      { index: 1, text: "two", changed: true },
    ]);
  });

  describe("texts over 1200 lines are compared at the same positions", () => {
    const numbered = (count: number) => Array.from({ length: count }, (_, i) => `line ${i}`);

    it("marks a line changed when the other side's line at its position differs or is missing", () => {
      // One line inserted at the top shifts every later line: by position they all differ,
      // where a common subsequence would have matched them.
      const theirs = numbered(POSITIONAL_COMPARISON_LINES + 1);
      const mine = ["new first line", ...theirs];
      const result = compareLines(mine.join("\n"), theirs.join("\n"));
      expect(result.mine).toHaveLength(1202);
      expect(result.theirs).toHaveLength(1201);
      expect(result.mine.every((line) => line.changed)).toBe(true);
      expect(result.theirs.every((line) => line.changed)).toBe(true);
    });

    it("leaves lines equal at the same position unchanged, and marks lines past the other's end", () => {
      const theirs = numbered(1201);
      const mine = numbered(1203);
      mine[600] = "rewritten";
      const result = compareLines(mine.join("\n"), theirs.join("\n"));
      const changedMine = result.mine.filter((line) => line.changed).map((line) => line.index);
      const changedTheirs = result.theirs.filter((line) => line.changed).map((line) => line.index);
      expect(changedMine).toEqual([600, 1201, 1202]);
      expect(changedTheirs).toEqual([600]);
    });

    it("uses positions when only one side is over the threshold", () => {
      const mine = numbered(1201);
      const theirs = ["inserted", ...numbered(10)];
      const result = compareLines(mine.join("\n"), theirs.join("\n"));
      expect(marks(result.theirs)).toBe("x".repeat(11));
      expect(result.mine.slice(0, 11).every((line) => line.changed)).toBe(true);
    });

    it("at exactly 1200 lines still matches shifted lines", () => {
      const theirs = numbered(1199);
      const mine = ["new first line", ...theirs];
      const result = compareLines(mine.join("\n"), theirs.join("\n"));
      expect(marks(result.mine)).toBe("x" + ".".repeat(1199));
      expect(result.theirs.some((line) => line.changed)).toBe(false);
    });
  });
});
