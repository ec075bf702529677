import { describe, expect, it } from "vitest";
import { REORDER_LIMIT, reorderAnnouncement, reorderMove } from "./reorderRule";

const four = [11, 12, 13, 14];
const range = (count: number) => Array.from({ length: count }, (_, index) => index + 1);

describe("reordering a book", () => {
  it.each([
    ["down one", four, 0, 1, [12, 11, 13, 14], 1],
    ["up one", four, 2, 1, [11, 13, 12, 14], 1],
    ["dropped on the last row", four, 0, 3, [12, 13, 14, 11], 3],
    ["dropped on the first row", four, 3, 0, [14, 11, 12, 13], 0],
    ["past the end, clamped", four, 1, 9, [11, 13, 14, 12], 3],
    ["before the start, clamped", four, 2, -5, [13, 11, 12, 14], 0],
    ["two pieces", [1, 2], 1, 0, [2, 1], 0],
    ["as many pieces as one order holds", range(REORDER_LIMIT), 0, 1, [2, 1, ...range(REORDER_LIMIT).slice(2)], 1],
  ])("moves a piece %s", (_, order, source, target, expected, to) => {
    expect(reorderMove({ order, source, target, running: false })).toEqual({ order: expected, to });
  });

  it.each([
    ["one piece", [11], 0, 1, false],
    ["no pieces", [], 0, 1, false],
    ["the first piece up", four, 0, -1, false],
    ["the last piece down", four, 3, 4, false],
    ["onto itself", four, 2, 2, false],
    ["a source past the end", four, 4, 0, false],
    ["a negative source", four, -1, 0, false],
    ["a fractional source", four, 1.5, 0, false],
    ["a target that is not a number", four, 1, Number.NaN, false],
    ["a book of 501 pieces", range(REORDER_LIMIT + 1), 0, 1, false],
    ["while another reorder runs", four, 0, 1, true],
  ])("does nothing for %s", (_, order, source, target, running) => {
    expect(reorderMove({ order, source, target, running })).toBeNull();
  });

  it("leaves the given order untouched", () => {
    const order = [...four];
    reorderMove({ order, source: 0, target: 2, running: false });
    expect(order).toEqual(four);
  });

  it.each([
    ["Night Ferry", 0, 4, "Night Ferry moved to 1 of 4."],
    ["Untitled draft", 3, 4, "Untitled moved to 4 of 4."],
  ])("announces a keyboard move of %j", (title, to, count, sentence) => {
    expect(reorderAnnouncement(title, to, count)).toBe(sentence);
  });
});
