import { describe, expect, it } from "vitest";
import type { BookRecord } from "../../service";
import type { StoredDocument } from "../../sync";
import { storedDocument } from "../../sync/deskStoreFixtures";
import { groupLibrary, type GroupingInput } from "./libraryGrouping";

const at = "2025-03-01T10:00:00Z";

function book(id: number, changes: Partial<BookRecord> = {}): BookRecord {
  return {
    id,
    kind: "poem_collection",
    title: `Book ${id}`,
    description: "",
    archivedAt: null,
    deletedAt: null,
    createdAt: at,
    updatedAt: at,
    pieceCount: 0,
    ...changes,
  };
}

function piece(localId: string, changes: Partial<StoredDocument> = {}): StoredDocument {
  return storedDocument(localId, { id: null, syncState: "synced", dirty: false, ...changes });
}

function group(input: Partial<GroupingInput>) {
  const groups = groupLibrary({
    documents: [],
    active: [],
    archived: [],
    projectsAvailable: true,
    positions: new Map(),
    ...input,
  });
  const ids = (docs: StoredDocument[]) => docs.map((doc) => doc.localId);
  return {
    trashed: ids(groups.trashed),
    setAside: ids(groups.setAside),
    bookPieces: Object.fromEntries([...groups.bookPieces].map(([id, docs]) => [id, ids(docs)])),
    loose: ids(groups.loose),
    books: groups.books.map((b) => b.id),
    setAsideBooks: groups.setAsideBooks.map((b) => b.id),
    showLoose: groups.showLoose,
  };
}

describe("library grouping", () => {
  const activeBooks = [book(5), book(3)];
  const archivedBook = book(9, { archivedAt: at });

  it("sorts each piece into exactly one group", () => {
    const documents = [
      piece("in-trash", { id: 1, deletedAt: at, dirty: true, projectId: 5 }),
      piece("gone-in-trash", { id: 2, deletedAt: at, serverGoneAt: at, dirty: true }),
      piece("set-aside", { id: 3, archivedAt: at, projectId: 5 }),
      piece("in-book", { id: 4, projectId: 5 }),
      piece("in-set-aside-book", { id: 6, projectId: 9 }),
      piece("in-unknown-book", { id: 7, projectId: 77 }),
      piece("unfiled", { id: 8 }),
      piece("unsent", {}),
    ];
    expect(group({ documents, active: activeBooks, archived: [archivedBook] })).toEqual({
      trashed: ["in-trash"],
      setAside: ["set-aside"],
      bookPieces: { 5: ["in-book"], 3: [] },
      // A gone piece is not in Trash any more: it shows where it was filed.
      loose: ["gone-in-trash", "in-set-aside-book", "in-unknown-book", "unfiled", "unsent"],
      books: [5, 3],
      setAsideBooks: [9],
      showLoose: true,
    });
  });

  it("without the projects capability every piece is loose and no book is shown", () => {
    const documents = [piece("a", { id: 1, projectId: 5 }), piece("b", { id: 2 })];
    const groups = group({ documents, active: activeBooks, archived: [archivedBook], projectsAvailable: false });
    expect(groups.loose).toEqual(["a", "b"]);
    expect(groups.books).toEqual([]);
    expect(groups.setAsideBooks).toEqual([]);
    expect(groups.bookPieces).toEqual({});
  });

  it("orders a book's pieces by known position, the unknown ones last in listed order", () => {
    const documents = [
      piece("no-id", { id: null, projectId: 5 }),
      piece("unknown-1", { id: 11, projectId: 5 }),
      piece("third", { id: 12, projectId: 5 }),
      piece("unknown-2", { id: 13, projectId: 5 }),
      piece("first", { id: 14, projectId: 5 }),
      piece("second", { id: 15, projectId: 5 }),
    ];
    const positions = new Map([
      [12, 7],
      [14, 0],
      [15, 3],
      // A position of a piece that is elsewhere changes nothing here.
      [99, 1],
    ]);
    expect(group({ documents, active: activeBooks, positions }).bookPieces[5]).toEqual([
      "first",
      "second",
      "third",
      "no-id",
      "unknown-1",
      "unknown-2",
    ]);
  });

  it.each([
    ["no books and no set-aside pieces, nothing loose", [], [], true],
    ["books but nothing loose", [book(5)], [], false],
    ["set-aside pieces but nothing loose", [], [piece("s", { archivedAt: at })], false],
    ["books and a loose piece", [book(5)], [piece("l")], true],
  ])("the loose group with %s shows: %s", (_, active, documents, shown) => {
    expect(group({ active, documents }).showLoose).toBe(shown);
  });

  it("a set-aside piece in Trash is listed as trashed", () => {
    expect(group({ documents: [piece("x", { archivedAt: at, deletedAt: at, dirty: true })] })).toMatchObject({
      trashed: ["x"],
      setAside: [],
    });
  });
});
