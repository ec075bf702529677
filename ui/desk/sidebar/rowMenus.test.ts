import { describe, expect, it } from "vitest";
import { conflictRecord, storedDocument, syncedPiece } from "../../sync/deskStoreFixtures";
import { bookRecord } from "../library/libraryTesting";
import {
  bookMenu,
  gonePieceMenu,
  moveTargets,
  pieceMenu,
  trashedPieceMenu,
  type RowMenuContext,
  type RowMenuItem,
} from "./rowMenus";

const context = (changes: Partial<RowMenuContext> = {}): RowMenuContext => ({
  online: true,
  projects: "available",
  trash: "available",
  deleting: "available",
  books: [bookRecord(5, { title: "Tides" }), bookRecord(6, { title: "Anchors" })],
  versionsOffered: true,
  trashBusy: false,
  ...changes,
});

/** The items as the writer reads them: label, whether usable, the reason shown, and a rule before. */
const read = (items: RowMenuItem[]) =>
  items.map((entry) => ({ label: entry.label, disabled: entry.disabled, reason: entry.reason, separated: entry.separated }));

const find = (items: RowMenuItem[], id: string) => {
  const found = items.find((entry) => entry.id === id);
  if (found === undefined) throw new Error(`no item ${id}`);
  return found;
};

describe("a piece's menu", () => {
  it("offers its items in order, all usable for a sent piece online", () => {
    expect(read(pieceMenu(syncedPiece(), context()))).toEqual([
      { label: "Open", disabled: false, reason: null, separated: false },
      { label: "Rename", disabled: false, reason: null, separated: false },
      { label: "Move to", disabled: false, reason: null, separated: false },
      { label: "Set aside", disabled: false, reason: null, separated: false },
      { label: "Show versions", disabled: false, reason: null, separated: false },
      { label: "Move to Trash", disabled: false, reason: null, separated: true },
    ]);
  });

  it.each([
    ["the piece is set aside", { archivedAt: "2025-03-01T10:00:00Z" }, { label: "Restore", archived: false }],
    ["the piece is on the desk", {}, { label: "Set aside", archived: true }],
  ])("sets aside or restores when %s", (_, changes, want) => {
    const entry = find(pieceMenu(syncedPiece(changes), context()), "set-aside");
    expect({ label: entry.label, action: entry.action }).toEqual({
      label: want.label,
      action: { type: "setAside", archived: want.archived },
    });
  });

  it.each([
    ["projects absent", syncedPiece(), { projects: "absent" as const }, true, "Soon"],
    ["projects unknown", syncedPiece(), { projects: "unknown" as const }, true, "Needs a connection"],
    ["offline", syncedPiece(), { online: false }, true, "Needs a connection"],
    ["no book to go to", syncedPiece(), { books: [] }, true, "No books yet"],
    ["never sent", storedDocument("p9"), {}, true, null],
    ["soon before never sent", storedDocument("p9"), { projects: "absent" as const }, true, "Soon"],
    ["a loose piece with books", syncedPiece(), {}, false, null],
  ])("Move to with %s", (_, doc, changes, disabled, reason) => {
    const entry = find(pieceMenu(doc, context(changes)), "move");
    expect({ disabled: entry.disabled, reason: entry.reason }).toEqual({ disabled, reason });
  });

  it.each([
    ["no versions view here", syncedPiece(), { versionsOffered: false }, true, "Soon"],
    ["never sent", storedDocument("p9"), {}, true, null],
    ["a sent piece", syncedPiece(), {}, false, null],
  ])("Show versions with %s", (_, doc, changes, disabled, reason) => {
    const entry = find(pieceMenu(doc, context(changes)), "versions");
    expect({ disabled: entry.disabled, reason: entry.reason }).toEqual({ disabled, reason });
  });

  it.each([
    ["Trash served", syncedPiece(), {}, { id: "trash", label: "Move to Trash", disabled: false, reason: null }],
    ["no Trash", syncedPiece(), { trash: "absent" as const }, { id: "delete", label: "Delete…", disabled: false, reason: null }],
    [
      "delete absent",
      syncedPiece(),
      { deleting: "absent" as const },
      { id: "trash", label: "Move to Trash", disabled: true, reason: "Soon" },
    ],
    [
      "offline",
      syncedPiece(),
      { online: false },
      { id: "trash", label: "Move to Trash", disabled: true, reason: "Needs a connection" },
    ],
    [
      "a conflict, Trash served",
      syncedPiece({ syncState: "conflict", conflict: conflictRecord }),
      {},
      { id: "trash", label: "Move to Trash", disabled: true, reason: "Resolve its unsent changes first." },
    ],
    [
      "a refused piece, Trash served",
      syncedPiece({ syncState: "error" }),
      {},
      { id: "trash", label: "Move to Trash", disabled: true, reason: "Resolve its unsent changes first." },
    ],
    [
      "a refused piece, no Trash",
      syncedPiece({ syncState: "error" }),
      { trash: "absent" as const },
      { id: "delete", label: "Delete…", disabled: false, reason: null },
    ],
    ["never sent", storedDocument("p9"), {}, { id: "trash", label: "Move to Trash", disabled: true, reason: null }],
    [
      "a trash operation running",
      syncedPiece(),
      { trashBusy: true },
      { id: "trash", label: "Move to Trash", disabled: true, reason: null },
    ],
  ])("its last item with %s", (_, doc, changes, want) => {
    const last = pieceMenu(doc, context(changes)).at(-1)!;
    expect({ id: last.id, label: last.label, disabled: last.disabled, reason: last.reason }).toEqual(want);
    expect(last.separated).toBe(true);
  });
});

describe("Move to", () => {
  it.each([
    ["a loose piece", null, ["Anchors", "Tides"]],
    ["a piece in Tides", 5, ["Loose drafts", "Anchors"]],
    ["a piece in a set-aside book", 9, ["Loose drafts", "Anchors", "Tides"]],
  ])("offers %s the other books by title", (_, projectId, labels) => {
    const targets = moveTargets(syncedPiece({ projectId }), context().books);
    expect(targets.map((entry) => entry.label)).toEqual(labels);
  });

  it("names where each target files the piece", () => {
    const targets = moveTargets(syncedPiece({ projectId: 5 }), context().books);
    expect(targets.map((entry) => entry.action)).toEqual([
      { type: "move", target: null },
      { type: "move", target: 6 },
    ]);
  });

  it("shows an untitled book as Untitled", () => {
    const targets = moveTargets(syncedPiece(), [bookRecord(7, { title: "  " })]);
    expect(targets.map((entry) => entry.label)).toEqual(["Untitled"]);
  });
});

describe("a book's menu", () => {
  it.each([
    [
      "an active book",
      false,
      {},
      [
        { label: "Open", disabled: false, reason: null, separated: false },
        { label: "Rename…", disabled: false, reason: null, separated: false },
        { label: "Set aside", disabled: false, reason: null, separated: false },
      ],
    ],
    [
      "a set-aside book with Trash",
      true,
      {},
      [
        { label: "Open", disabled: false, reason: null, separated: false },
        { label: "Rename…", disabled: false, reason: null, separated: false },
        { label: "Restore", disabled: false, reason: null, separated: false },
        { label: "Move to Trash", disabled: false, reason: null, separated: true },
      ],
    ],
    [
      "a set-aside book without Trash, offline",
      true,
      { trash: "absent" as const, online: false },
      [
        { label: "Open", disabled: false, reason: null, separated: false },
        { label: "Rename…", disabled: false, reason: null, separated: false },
        { label: "Restore", disabled: true, reason: "Needs a connection", separated: false },
        { label: "Delete book…", disabled: true, reason: "Needs a connection", separated: true },
      ],
    ],
    [
      "an active book, projects absent",
      false,
      { projects: "absent" as const },
      [
        { label: "Open", disabled: false, reason: null, separated: false },
        { label: "Rename…", disabled: false, reason: null, separated: false },
        { label: "Set aside", disabled: true, reason: "Soon", separated: false },
      ],
    ],
  ])("%s", (_, archived, changes, want) => {
    expect(read(bookMenu(archived, context(changes)))).toEqual(want);
  });
});

describe("the menus of pieces off the desk", () => {
  it.each([
    ["a sent piece online", syncedPiece({ deletedAt: "2025-03-01T10:00:00Z" }), {}, false, null],
    ["offline", syncedPiece({ deletedAt: "2025-03-01T10:00:00Z" }), { online: false }, true, "Needs a connection"],
    ["never sent", storedDocument("p9", { deletedAt: "2025-03-01T10:00:00Z" }), {}, true, null],
  ])("a trashed piece's Restore with %s", (_, doc, changes, disabled, reason) => {
    const items = trashedPieceMenu(doc, context(changes));
    expect(items.map((entry) => entry.label)).toEqual(["Open", "Restore"]);
    expect({ disabled: items[1]!.disabled, reason: items[1]!.reason }).toEqual({ disabled, reason });
  });

  it("a deleted-forever piece can be opened, kept as new, or deleted from this desk after a rule", () => {
    expect(read(gonePieceMenu())).toEqual([
      { label: "Open", disabled: false, reason: null, separated: false },
      { label: "Keep as a new piece", disabled: false, reason: null, separated: false },
      { label: "Delete from this desk…", disabled: false, reason: null, separated: true },
    ]);
  });
});
