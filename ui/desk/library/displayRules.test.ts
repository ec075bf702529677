import { describe, expect, it } from "vitest";
import {
  bookKindLabel,
  bookPieceWord,
  capitalised,
  countWithWord,
  EMPTY_PREVIEW,
  formatDateTime,
  formatTrashDate,
  pieceWord,
  previewLengths,
  sidebarPreview,
} from "./displayRules";
import { previewLine } from "../../sync";

describe("names of kinds and pieces", () => {
  it.each([
    ["story", "Prose book", "chapter"],
    ["poem_collection", "Poetry collection", "poem"],
  ] as const)("a %s book is a %s of %ss", (kind, label, word) => {
    expect(bookKindLabel(kind)).toBe(label);
    expect(bookPieceWord(kind)).toBe(word);
  });

  it.each([
    ["poem", false, "poem"],
    ["poem", true, "poem"],
    ["story", true, "chapter"],
    ["story", false, "story"],
  ] as const)("a %s (in a book: %s) is called a %s", (kind, inBook, word) => {
    expect(pieceWord(kind, inBook)).toBe(word);
  });

  it.each([
    [0, "poem", "0 poems"],
    [1, "poem", "1 poem"],
    [3, "chapter", "3 chapters"],
    [1, "loose draft", "1 loose draft"],
    [2, "version", "2 versions"],
  ])("%i with %s reads %s", (count, word, text) => {
    expect(countWithWord(count, word)).toBe(text);
  });

  it.each([
    ["poem", "Poem"],
    ["chapter", "Chapter"],
    ["", ""],
  ])("capitalises %j as %j", (word, text) => {
    expect(capitalised(word)).toBe(text);
  });
});

describe("previews", () => {
  const long = "a".repeat(120);

  it.each([
    ["sidebar", 48],
    ["bookPage", 48],
    ["quickOpen", 60],
    ["deskPage", 90],
  ] as const)("the %s preview is cut to %i characters, the last being …", (where, length) => {
    const preview = previewLine(long, previewLengths[where]);
    expect(preview).toHaveLength(length);
    expect(preview.endsWith("…")).toBe(true);
    expect(preview.slice(0, -1)).toBe("a".repeat(length - 1));
  });

  it.each([
    ["\n   \n  the ferry came  \nround the point", "the ferry came"],
    ["", EMPTY_PREVIEW],
    ["   \n\t\n", EMPTY_PREVIEW],
  ])("the sidebar shows %j as %j", (text, shown) => {
    expect(sidebarPreview(text)).toBe(shown);
  });

  it("a line of exactly the length is not cut", () => {
    const exact = "b".repeat(previewLengths.sidebar);
    expect(sidebarPreview(exact)).toBe(exact);
    expect(sidebarPreview(`${exact}c`)).toBe(`${"b".repeat(47)}…`);
  });
});

describe("dates", () => {
  const now = new Date("2025-03-01T15:00:00Z");
  const utc = { locale: "en-GB", timeZone: "UTC" };

  it.each([
    ["earlier today", "2025-03-01T09:07:00Z", utc, "9:07"],
    ["yesterday", "2025-02-28T22:05:00Z", utc, "28 Feb, 22:05"],
    ["a year ago", "2024-03-01T09:07:00Z", utc, "1 Mar, 9:07"],
    // 15:00 UTC is 04:00 on the 2nd in Auckland, where 22:05 UTC on the 28th was the 1st.
    ["in the writer's zone", "2025-02-28T22:05:00Z", { locale: "en-GB", timeZone: "Pacific/Auckland" }, "1 Mar, 11:05"],
    ["today in the writer's zone", "2025-03-01T12:00:00Z", { locale: "en-GB", timeZone: "Pacific/Auckland" }, "1:00"],
    ["in another locale", "2025-02-28T22:05:00Z", { locale: "en-US", timeZone: "UTC" }, "Feb 28, 10:05 PM"],
  ])("a date-time %s is shown as %j", (_, at, options, shown) => {
    expect(formatDateTime(at, now, options).replace(/\s/g, " ")).toBe(shown);
  });

  it.each([
    ["2025-02-28T22:05:00Z", utc, "28 Feb 2025"],
    ["2025-02-28T22:05:00Z", { locale: "en-GB", timeZone: "Pacific/Auckland" }, "1 Mar 2025"],
    ["2025-02-28T22:05:00Z", { locale: "en-US", timeZone: "UTC" }, "Feb 28, 2025"],
  ])("a Trash date %s is shown as %j", (at, options, shown) => {
    expect(formatTrashDate(at, options)).toBe(shown);
  });

  it("an unreadable date shows nothing", () => {
    expect(formatDateTime("not a date", now, utc)).toBe("");
    expect(formatTrashDate("not a date", utc)).toBe("");
  });
});
