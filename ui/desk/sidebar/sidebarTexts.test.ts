import { describe, expect, it } from "vitest";
import { syncedPiece } from "../../sync/deskStoreFixtures";
import { groupLibrary } from "../library";
import { bookRecord } from "../library/libraryTesting";
import { bookDisclosureLabel, newButtonTitle, setAsideCount, showsNoDraftsYet, trashButtonLabel } from "./sidebarTexts";

describe("the sidebar's labels", () => {
  it.each([
    [bookRecord(5, { title: "Tides", kind: "poem_collection", pieceCount: 1 }), "Tides, Poetry collection, 1 piece"],
    [bookRecord(5, { title: " Harbour ", kind: "story", pieceCount: 3 }), "Harbour, Prose book, 3 pieces"],
    [bookRecord(5, { title: "", kind: "story", pieceCount: 0 }), "Untitled, Prose book, 0 pieces"],
  ])("a book's disclosure reads %s", (book, want) => {
    expect(bookDisclosureLabel(book)).toBe(want);
  });

  it.each([
    [null, "Trash"],
    [0, "Trash"],
    [4, "Trash (4)"],
  ])("Trash with a count of %s reads %s", (count, want) => {
    expect(trashButtonLabel(count)).toBe(want);
  });

  it.each([
    ["macos" as const, "New (⌘N)"],
    ["windows" as const, "New (Ctrl+N)"],
    ["other" as const, "New (Ctrl+N)"],
  ])("the New button's title on %s is %s", (kind, want) => {
    expect(newButtonTitle(kind)).toBe(want);
  });
});

describe("what the sidebar's groups show", () => {
  const grouped = (changes: Partial<Parameters<typeof groupLibrary>[0]>) =>
    groupLibrary({ documents: [], active: [], archived: [], projectsAvailable: true, positions: new Map(), ...changes });
  const trashed = syncedPiece({ localId: "t1", deletedAt: "2025-03-01T10:00:00Z", dirty: true });

  it.each([
    ["an empty desk", true, grouped({}), true],
    ["an empty desk still opening", false, grouped({}), false],
    ["a desk with only a trashed piece", true, grouped({ documents: [trashed] }), true],
    ["a desk with a loose piece", true, grouped({ documents: [syncedPiece()] }), false],
    ["a desk with a set-aside piece", true, grouped({ documents: [syncedPiece({ archivedAt: "2025-03-01T10:00:00Z" })] }), false],
    ["a desk with an empty book", true, grouped({ active: [bookRecord(5)] }), false],
    ["a desk with a set-aside book", true, grouped({ archived: [bookRecord(5)] }), false],
  ])("No drafts yet on %s: %s", (_, ready, groups, want) => {
    expect(showsNoDraftsYet(ready, groups)).toBe(want);
  });

  it("counts set-aside pieces and books together", () => {
    const groups = grouped({
      documents: [syncedPiece({ archivedAt: "2025-03-01T10:00:00Z" }), syncedPiece({ localId: "p2", id: 13 })],
      archived: [bookRecord(5), bookRecord(6)],
    });
    expect(setAsideCount(groups)).toBe(3);
  });
});
