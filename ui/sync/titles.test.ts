import { describe, expect, it } from "vitest";
import { cutTypedTitle, displayTitle, normaliseTitle, titleFieldText } from "./titles";

const long = "x".repeat(250);
const spaced = `${"y".repeat(198)}  ${"z".repeat(10)}`;

describe("titles", () => {
  it.each<[string, string, string, string, string]>([
    // name, title, stored, displayed, in the title field
    ["three spaces", "   ", "Untitled draft", "Untitled", ""],
    ["the empty title", "", "Untitled draft", "Untitled", ""],
    ["the placeholder title", "Untitled draft", "Untitled draft", "Untitled", ""],
    ["the placeholder title with spaces", "  Untitled draft ", "Untitled draft", "Untitled", ""],
    ["a plain title", "Night Ferry", "Night Ferry", "Night Ferry", "Night Ferry"],
    ["a title with spaces around it", "  Night Ferry \t", "Night Ferry", "Night Ferry", "  Night Ferry \t"],
    ["a title that only resembles the placeholder", "untitled draft", "untitled draft", "untitled draft", "untitled draft"],
    ["a 250-character title", long, "x".repeat(200), long, long],
    ["a title whose cut ends in spaces", spaced, "y".repeat(198), spaced, spaced],
  ])("%s", (_name, title, stored, displayed, field) => {
    expect(normaliseTitle(title)).toBe(stored);
    expect(displayTitle(title)).toBe(displayed);
    expect(titleFieldText(title)).toBe(field);
  });

  it("keeps a normalised title as it is", () => {
    for (const title of ["   ", long, spaced, " a "]) expect(normaliseTitle(normaliseTitle(title))).toBe(normaliseTitle(title));
  });

  it.each<[string, string]>([
    ["", ""],
    ["short", "short"],
    [long, "x".repeat(200)],
    [` ${"x".repeat(205)}`, ` ${"x".repeat(199)}`],
  ])("typed title %j is cut to 200 characters", (typed, cut) => {
    expect(cutTypedTitle(typed)).toBe(cut);
  });
});
