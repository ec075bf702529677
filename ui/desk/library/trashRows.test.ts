import { describe, expect, it } from "vitest";
import type { TrashAnswer, TrashedBook, TrashedDraft } from "../../service";
import { trashCount, trashRows } from "./trashRows";

const utc = { locale: "en-GB", timeZone: "UTC" };

function draft(id: number, changes: Partial<TrashedDraft> = {}): TrashedDraft {
  return {
    id,
    kind: "poem",
    title: `Piece ${id}`,
    rev: 3,
    projectId: null,
    archivedAt: null,
    deletedAt: "2025-03-01T10:00:00Z",
    createdAt: "2025-01-01T10:00:00Z",
    updatedAt: "2025-03-01T10:00:00Z",
    ...changes,
  };
}

function trashedBook(id: number, changes: Partial<TrashedBook> = {}): TrashedBook {
  return {
    id,
    kind: "story",
    title: `Book ${id}`,
    description: "",
    archivedAt: null,
    deletedAt: "2025-03-01T10:00:00Z",
    createdAt: "2025-01-01T10:00:00Z",
    updatedAt: "2025-03-01T10:00:00Z",
    pieceCount: 0,
    ...changes,
  };
}

describe("trash rows", () => {
  it.each([
    ["a loose poem", draft(1), { word: "poem", meta: "Poem · 1 Mar 2025", inBook: false, bookInTrash: false }],
    ["a poem in a book", draft(1, { projectId: 4 }), { word: "poem", meta: "Poem · 1 Mar 2025", inBook: true }],
    ["a loose story", draft(1, { kind: "story" }), { word: "story", meta: "Story · 1 Mar 2025" }],
    ["a chapter", draft(1, { kind: "story", projectId: 4 }), { word: "chapter", meta: "Chapter · 1 Mar 2025" }],
    ["an untitled piece", draft(1, { title: "Untitled draft" }), { title: "Untitled" }],
    ["a blank title", draft(1, { title: "   " }), { title: "Untitled" }],
    ["a padded title", draft(1, { title: "  Ferry  ", rev: 9 }), { title: "Ferry", rev: 9, type: "draft", id: 1 }],
  ])("%s", (_, record, expected) => {
    const [row] = trashRows({ drafts: [record], projects: [] }, utc);
    expect(row).toMatchObject(expected);
  });

  it.each([
    ["a prose book of 3", trashedBook(2, { pieceCount: 3 }), "Prose book · 3 chapters · 1 Mar 2025"],
    ["a prose book of 1", trashedBook(2, { pieceCount: 1 }), "Prose book · 1 chapter · 1 Mar 2025"],
    ["an empty collection", trashedBook(2, { kind: "poem_collection" }), "Poetry collection · 0 poems · 1 Mar 2025"],
  ])("%s reads %j", (_, record, meta) => {
    const [row] = trashRows({ drafts: [], projects: [record] }, utc);
    expect(row).toMatchObject({ type: "book", id: 2, meta, kind: record.kind, pieceCount: record.pieceCount });
  });

  it("knows which pieces' books are in Trash too", () => {
    const answer: TrashAnswer = {
      drafts: [draft(1, { projectId: 7 }), draft(2, { projectId: 8 })],
      projects: [trashedBook(7)],
    };
    const rows = trashRows(answer, utc);
    expect(rows.filter((row) => row.type === "draft").map((row) => [row.id, row.bookInTrash])).toEqual([
      [1, true],
      [2, false],
    ]);
  });

  it("puts the newest deletion first, comparing the stamps as text", () => {
    const answer: TrashAnswer = {
      drafts: [draft(1, { deletedAt: "2025-03-01T10:00:00Z" }), draft(2, { deletedAt: "2025-03-03T10:00:00Z" })],
      projects: [trashedBook(3, { deletedAt: "2025-03-02T10:00:00Z" }), trashedBook(4, { deletedAt: "2025-03-01T10:00:00Z" })],
    };
    expect(trashRows(answer, utc).map((row) => `${row.type}:${row.id}`)).toEqual(["draft:2", "book:3", "draft:1", "book:4"]);
  });

  it("counts pieces and books", () => {
    expect(trashCount({ drafts: [draft(1), draft(2)], projects: [trashedBook(3)] })).toBe(3);
    expect(trashCount({ drafts: [], projects: [] })).toBe(0);
  });
});
