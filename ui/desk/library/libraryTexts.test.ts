import { describe, expect, it } from "vitest";
import {
  bookInTrashNote,
  bookKindTexts,
  deleteBookBody,
  deleteBookTitle,
  deleteForeverLabel,
  deletePieceTitle,
  newBookRequest,
  pieceNumber,
  pieceRowLabels,
  projectIdOfParam,
  purgeBookConfirmation,
  purgePieceConfirmation,
  restoreLabel,
  versionCountLabel,
} from "./libraryTexts";

describe("Trash page texts", () => {
  it.each([
    ["Night Ferry", "Restore: Night Ferry", "Delete forever: Night Ferry"],
    ["Untitled draft", "Restore: Untitled", "Delete forever: Untitled"],
  ])("the buttons of %j are named by its shown title", (title, restore, purge) => {
    expect(restoreLabel(title)).toBe(restore);
    expect(deleteForeverLabel(title)).toBe(purge);
  });

  it.each([
    ["chapter", "Its book is in Trash. Restore the book first to put this chapter back in it."],
    ["poem", "Its book is in Trash. Restore the book first to put this poem back in it."],
  ] as const)("a %s whose book is in Trash", (word, note) => {
    expect(bookInTrashNote(word)).toBe(note);
  });

  it.each([
    [purgePieceConfirmation("poem"), "Delete this poem forever?", "Its versions and share links go with it."],
    [purgePieceConfirmation("chapter"), "Delete this chapter forever?", "Its versions and share links go with it."],
    [
      purgeBookConfirmation("poem_collection", 1),
      "Delete this book and its 1 poem forever?",
      "Their versions and share links go with them.",
    ],
    [
      purgeBookConfirmation("story", 3),
      "Delete this book and its 3 chapters forever?",
      "Their versions and share links go with them.",
    ],
    [
      purgeBookConfirmation("story", 0),
      "Delete this book and its 0 chapters forever?",
      "Their versions and share links go with them.",
    ],
  ])("the confirmation asks %#", (confirmation, title, body) => {
    expect(confirmation).toEqual({ title, body });
  });
});

describe("the delete dialog", () => {
  it.each([
    ["Night Ferry", "Delete “Night Ferry”?", "Delete the book “Night Ferry”?"],
    ["  ", "Delete “Untitled”?", "Delete the book “Untitled”?"],
  ])("titles for %j", (title, piece, book) => {
    expect(deletePieceTitle(title)).toBe(piece);
    expect(deleteBookTitle(title)).toBe(book);
  });

  it.each([
    [0, "The book itself is gone for good."],
    [1, "Its 1 piece stays on your desk as loose drafts. The book itself is gone for good."],
    [4, "Its 4 pieces stay on your desk as loose drafts. The book itself is gone for good."],
  ])("a book of %i pieces", (count, body) => {
    expect(deleteBookBody(count)).toBe(body);
  });
});

describe("the new-book dialog's request", () => {
  it.each([
    ["a prose book with books served", "story", "  Harbour  ", true, { kind: "story", title: "Harbour", withFirstChapter: true }],
    ["a prose book without books", "story", "Harbour", false, { kind: "story", title: "Harbour", withFirstChapter: false }],
    [
      "a collection never asks for a chapter",
      "poem_collection",
      "Tides",
      true,
      { kind: "poem_collection", title: "Tides", withFirstChapter: false },
    ],
    [
      "a blank title",
      "poem_collection",
      "   ",
      true,
      { kind: "poem_collection", title: "Untitled book", withFirstChapter: false },
    ],
  ] as const)("%s", (_, kind, typed, books, request) => {
    expect(newBookRequest(kind, typed, books)).toEqual(request);
  });
});

describe("the book page", () => {
  it.each([
    [
      "story",
      {
        descriptionPlaceholder: "What is this story about?",
        piecesHeading: "Chapters",
        emptyPieces: "Nothing filed here yet. Add the first chapter below, or move a loose draft in from the desk.",
        addHeading: "Add a chapter",
        workingTitlePlaceholder: "e.g., Chapter Three",
        addButton: "Add chapter →",
        setAsidePrompt: "Done with this book for now? Setting it aside keeps every chapter and version — nothing is deleted.",
      },
    ],
    [
      "poem_collection",
      {
        descriptionPlaceholder: "What holds this collection together?",
        piecesHeading: "Poems in this collection",
        emptyPieces: "Nothing filed here yet. Add the first poem below, or move a loose draft in from the desk.",
        addHeading: "Add a poem",
        workingTitlePlaceholder: "e.g., Nocturne II",
        addButton: "Add poem →",
        setAsidePrompt: "Done with this book for now? Setting it aside keeps every poem and version — nothing is deleted.",
      },
    ],
  ] as const)("texts of a %s book", (kind, texts) => {
    expect(bookKindTexts(kind)).toEqual(texts);
  });

  it.each([
    [
      0,
      "Night Ferry",
      "01",
      { open: "1. Night Ferry", moveUp: "Move up: 1. Night Ferry", moveDown: "Move down: 1. Night Ferry" },
    ],
    [11, "Untitled draft", "12", { open: "12. Untitled", moveUp: "Move up: 12. Untitled", moveDown: "Move down: 12. Untitled" }],
    [99, "Last", "100", { open: "100. Last", moveUp: "Move up: 100. Last", moveDown: "Move down: 100. Last" }],
  ])("row %i titled %j is numbered %s", (index, title, number, labels) => {
    expect(pieceNumber(index)).toBe(number);
    expect(pieceRowLabels(index, title)).toEqual(labels);
  });

  it.each([
    [0, null],
    [1, "1 version"],
    [2, "2 versions"],
  ])("%i versions read %j", (count, label) => {
    expect(versionCountLabel(count)).toBe(label);
  });

  it.each([
    ["12", 12],
    ["007", 7],
    ["2147483647", 2147483647],
    ["2147483648", null],
    ["0", null],
    ["abc", null],
    ["12abc", null],
    ["-3", null],
    ["1.5", null],
    ["", null],
    [undefined, null],
  ])("the address %j names book %s", (param, id) => {
    expect(projectIdOfParam(param)).toBe(id);
  });
});
