import { describe, expect, it } from "vitest";
import { DeskApiError } from "../../service";
import type { StoredDocument } from "../../sync";
import { syncedPiece } from "../../sync/deskStoreFixtures";
import { TrashError } from "./libraryErrors";
import { createLibraryFlows, restoreTargetOfDocument, restoreTargetOfRow } from "./libraryFlows";
import { bookRecord, createFakeLibraryApi, draftRecordOf } from "./libraryTesting";
import { movedNotice } from "./trashNotice";
import { createTrashList } from "./trashList";
import type { TrashOperations } from "./trashOperations";
import type { TrashedBookRow, TrashedPieceRow } from "./trashRows";

// The desk's trash flows over scripted operations and a real trash list, whose notice they say in.

type Calls = Array<[keyof TrashOperations, unknown[]]>;

function setUp(operations: Partial<TrashOperations>, options: { open?: Record<string, StoredDocument> } = {}) {
  const calls: Calls = [];
  const refreshed = { books: 0, trash: 0 };
  const store = createTrashList(createFakeLibraryApi());
  const trashList = {
    ...store,
    refresh: async () => {
      refreshed.trash++;
    },
  };
  const handOvers = new Map<string, () => Promise<void>>();
  for (const localId of Object.keys(options.open ?? {})) handOvers.set(localId, async () => undefined);
  const recorded = new Proxy(operations, {
    get(target, key: keyof TrashOperations) {
      const run = target[key] as ((...args: unknown[]) => Promise<unknown>) | undefined;
      return async (...args: unknown[]) => {
        calls.push([key, args]);
        if (run === undefined) throw new Error(`unexpected ${key}`);
        return run(...args);
      };
    },
  }) as TrashOperations;
  const flows = createLibraryFlows({
    operations: recorded,
    bookList: {
      refresh: async () => {
        refreshed.books++;
      },
    },
    trashList,
    handOverOf: (localId) => handOvers.get(localId) ?? null,
    getDocument: (localId) => options.open?.[localId] ?? null,
    sentenceContext: () => ({ limits: { looseDrafts: 4, projects: 3 }, serviceHost: "kovani.example" }),
  });
  return { flows, calls, refreshed, notice: () => store.getSnapshot().notice, store, handOvers };
}

const chapterRow: TrashedPieceRow = {
  type: "draft",
  id: 12,
  title: "Harbour",
  meta: "Chapter · 1 Mar 2025",
  deletedAt: "2025-03-01T10:00:00Z",
  word: "chapter",
  rev: 7,
  inBook: true,
  bookInTrash: true,
};
const bookRow: TrashedBookRow = {
  type: "book",
  id: 5,
  title: "Tides",
  meta: "Poetry collection · 2 poems · 1 Mar 2025",
  deletedAt: "2025-03-01T10:00:00Z",
  kind: "poem_collection",
  pieceCount: 2,
};

describe("trashing a piece from the desk", () => {
  it("the open piece: hands over, refreshes both lists, shows the moved notice and leaves", async () => {
    const open = { p1: syncedPiece({ projectId: 5 }) };
    const { flows, calls, refreshed, notice, handOvers } = setUp(
      {
        trashPiece: async () => ({
          outcome: "trashed",
          piece: { id: 12, inBook: true, word: "poem" },
          deletedAt: "2025-03-02T10:00:00Z",
        }),
      },
      { open },
    );
    expect(await flows.trashPieceFromDesk("p1")).toEqual({ outcome: "trashed", leave: true });
    expect(calls).toEqual([["trashPiece", ["p1", handOvers.get("p1")]]]);
    expect(refreshed).toEqual({ books: 1, trash: 1 });
    expect(notice()).toMatchObject({ kind: "moved", moved: { type: "draft", id: 12, inBook: true, word: "poem" } });
  });

  it("a loose piece that is not open: no hand-over, only the trash list, and the desk stays", async () => {
    const { flows, calls, refreshed } = setUp({
      trashPiece: async () => ({ outcome: "trashed", piece: { id: 12, inBook: false, word: "story" }, deletedAt: "x" }),
    });
    expect(await flows.trashPieceFromDesk("p1")).toEqual({ outcome: "trashed", leave: false });
    expect(calls).toEqual([["trashPiece", ["p1", undefined]]]);
    expect(refreshed).toEqual({ books: 0, trash: 1 });
  });

  it.each([
    [false, "This piece was deleted forever from Kovani.", true],
    [true, "This piece was deleted forever from Kovani. Its words are still on this desk.", false],
  ])("a piece gone for good (local words: %s) is said, and left unless its words remain", async (remain, text, leave) => {
    const { flows, notice } = setUp(
      {
        trashPiece: async () => ({ outcome: "gone", piece: { id: 12, inBook: false, word: "poem" }, localWordsRemain: remain }),
      },
      { open: { p1: syncedPiece() } },
    );
    expect(await flows.trashPieceFromDesk("p1")).toEqual({ outcome: "gone", leave });
    expect(notice()).toMatchObject({ kind: "said", text, tone: "polite" });
  });

  it.each([
    ["needs resolving", new TrashError("needs_resolving"), "Resolve its unsent changes first."],
    ["never sent", new TrashError("not_on_server"), "Couldn't reach kovani.example."],
    ["a network failure", new DeskApiError("network"), "Couldn't reach kovani.example."],
    ["rate limited", new DeskApiError("rate_limited", { status: 429 }), "Too many requests. Try again shortly."],
  ])("%s is said as an alert and nothing is refreshed", async (_, error, text) => {
    const { flows, refreshed, notice } = setUp({ trashPiece: () => Promise.reject(error) }, { open: { p1: syncedPiece() } });
    expect(await flows.trashPieceFromDesk("p1")).toEqual({ outcome: "refused", leave: false });
    expect(notice()).toMatchObject({ kind: "said", text, tone: "alert", restoreBookId: null });
    expect(refreshed).toEqual({ books: 0, trash: 0 });
  });
});

describe("trashing a book from the desk", () => {
  const trashed = async () => ({ outcome: "trashed" as const, deletedAt: "x", trashedDraftIds: [12] });

  it.each([
    ["its piece is open", { p1: syncedPiece({ projectId: 5 }) }, false, true, true],
    ["its page is shown", { p1: syncedPiece({ projectId: 6 }) }, true, false, true],
    ["neither", { p1: syncedPiece({ projectId: 6 }) }, false, false, false],
  ])("when %s", async (_, open, onBookPage, handedOver, leave) => {
    const { flows, calls, refreshed, notice, handOvers } = setUp({ trashBook: trashed }, { open });
    expect(await flows.trashBookFromDesk(5, { openLocalId: "p1", onBookPage })).toEqual({ outcome: "trashed", leave });
    expect(calls).toEqual([["trashBook", [5, handedOver ? handOvers.get("p1") : undefined]]]);
    expect(refreshed).toEqual({ books: 1, trash: 1 });
    expect(notice()).toMatchObject({ kind: "moved", moved: { type: "book", id: 5 } });
  });

  it("a book deleted outright shows no notice to undo", async () => {
    const { flows, notice } = setUp({ trashBook: async () => ({ outcome: "deleted" }) });
    expect(await flows.trashBookFromDesk(5, { openLocalId: null, onBookPage: true })).toEqual({
      outcome: "trashed",
      leave: true,
    });
    expect(notice()).toBeNull();
  });

  it("a failure says the connection sentence and stays", async () => {
    const { flows, notice, refreshed } = setUp({ trashBook: () => Promise.reject(new DeskApiError("timeout")) });
    expect(await flows.trashBookFromDesk(5, { openLocalId: null, onBookPage: true })).toEqual({
      outcome: "refused",
      leave: false,
    });
    expect(notice()).toMatchObject({ text: "Couldn't reach kovani.example.", tone: "alert" });
    expect(refreshed).toEqual({ books: 0, trash: 0 });
  });
});

describe("undo", () => {
  const poemInBook = { type: "draft", id: 12, inBook: true, word: "poem" } as const;

  it("a poem that was in a book and came back loose says so", async () => {
    const { flows, store, notice, refreshed } = setUp({ restorePiece: async () => draftRecordOf(12, { projectId: null }) });
    const key = store.showNotice(movedNotice(poemInBook));
    expect(await flows.undo(key, poemInBook)).toBe(true);
    expect(notice()).toMatchObject({
      kind: "said",
      text: "Restored as a loose poem. Its book is still in Trash.",
      tone: "polite",
    });
    expect(refreshed).toEqual({ books: 1, trash: 1 });
  });

  it.each([
    ["a piece back in its book", poemInBook, { restorePiece: async () => draftRecordOf(12, { projectId: 5 }) }],
    ["a loose piece", { ...poemInBook, inBook: false }, { restorePiece: async () => draftRecordOf(12) }],
    ["a book", { type: "book", id: 5 } as const, { restoreBook: async () => ({ project: bookRecord(5), restoredDraftIds: [] }) }],
  ])("%s clears the notice", async (_, moved, operations) => {
    const { flows, store, notice, calls } = setUp(operations);
    const key = store.showNotice(movedNotice(moved));
    expect(await flows.undo(key, moved)).toBe(true);
    expect(notice()).toBeNull();
    expect(calls).toEqual([[moved.type === "book" ? "restoreBook" : "restorePiece", [moved.id]]]);
  });

  it.each([
    [
      "a chapter whose book is in Trash",
      { type: "draft", id: 12, inBook: true, word: "chapter" } as const,
      new DeskApiError("in_trashed_book", { status: 409, projectId: 5 }),
      "This chapter belongs to a book in Trash. Restore the book to bring it back.",
      5,
    ],
    [
      "a piece gone with its words here",
      poemInBook,
      new TrashError("gone_forever", { localWordsRemain: true }),
      "This piece was deleted forever from Kovani. Its words are still on this desk.",
      null,
    ],
  ])("%s says the restore sentence as an alert", async (_, moved, error, text, restoreBookId) => {
    const { flows, store, notice, refreshed } = setUp({ restorePiece: () => Promise.reject(error) });
    const key = store.showNotice(movedNotice(moved));
    expect(await flows.undo(key, moved)).toBe(false);
    expect(notice()).toMatchObject({ kind: "said", text, tone: "alert", restoreBookId });
    expect(refreshed).toEqual({ books: 0, trash: 0 });
  });
});

describe("restore the book, from a notice", () => {
  it("restores it, clears the notice and refreshes both lists", async () => {
    const { flows, store, notice, refreshed, calls } = setUp({
      restoreBook: async () => ({ project: bookRecord(5), restoredDraftIds: [12] }),
    });
    const key = store.say("This chapter belongs to a book in Trash.", { tone: "alert", restoreBookId: 5 });
    expect(await flows.restoreBookFromNotice(5, key)).toBe(true);
    expect(calls).toEqual([["restoreBook", [5]]]);
    expect(notice()).toBeNull();
    expect(refreshed).toEqual({ books: 1, trash: 1 });
  });

  it("a capped refusal names the plan's book limit", async () => {
    const { flows, store, notice } = setUp({
      restoreBook: () => Promise.reject(new DeskApiError("capped", { status: 403, cap: "projects" })),
    });
    const key = store.say("…", { restoreBookId: 5 });
    expect(await flows.restoreBookFromNotice(5, key)).toBe(false);
    expect(notice()).toMatchObject({
      text: "Your plan's limit of 3 books is reached. Set one aside to restore this one.",
      tone: "alert",
      restoreBookId: null,
    });
  });
});

describe("restoring from Trash", () => {
  it.each([
    [
      "a book",
      restoreTargetOfRow(bookRow),
      { restoreBook: async () => ({ project: bookRecord(5), restoredDraftIds: [] }) },
      "Restored.",
    ],
    [
      "a chapter back in its book",
      restoreTargetOfRow(chapterRow),
      { restorePiece: async () => draftRecordOf(12, { kind: "story", projectId: 5 }) },
      "Restored.",
    ],
    [
      "a chapter that came back loose",
      restoreTargetOfRow(chapterRow),
      { restorePiece: async () => draftRecordOf(12, { kind: "story", projectId: null }) },
      "Restored as a loose story. Its book is still in Trash.",
    ],
  ])("%s says so politely and refreshes both lists", async (_, target, operations, text) => {
    const { flows, notice, refreshed } = setUp(operations);
    expect(await flows.restore(target)).toBe(true);
    expect(notice()).toMatchObject({ kind: "said", text, tone: "polite" });
    expect(refreshed).toEqual({ books: 1, trash: 1 });
  });

  it("a refusal says the restore sentence with the book to restore, and refreshes Trash", async () => {
    const { flows, notice, refreshed } = setUp({
      restorePiece: () => Promise.reject(new DeskApiError("in_trashed_book", { status: 409, projectId: 5 })),
    });
    expect(await flows.restore(restoreTargetOfRow(chapterRow))).toBe(false);
    expect(notice()).toMatchObject({
      text: "This chapter belongs to a book in Trash. Restore the book to bring it back.",
      tone: "alert",
      restoreBookId: 5,
    });
    expect(refreshed).toEqual({ books: 0, trash: 1 });
  });

  it.each([
    [
      "a trashed chapter of the desk",
      syncedPiece({ kind: "story", projectId: 5 }),
      { type: "draft", id: 12, inBook: true, word: "chapter" },
    ],
    ["a loose poem", syncedPiece(), { type: "draft", id: 12, inBook: false, word: "poem" }],
    ["a piece never sent", syncedPiece({ id: null }), null],
  ])("%s as a restore target", (_, doc, target) => {
    expect(restoreTargetOfDocument(doc)).toEqual(target);
  });
});

describe("deleting forever from Trash", () => {
  it("a piece: purged with the row's revision, said, and both lists refreshed", async () => {
    const { flows, calls, notice, refreshed } = setUp({ purgePiece: async () => ({ localWordsRemain: false }) });
    expect(await flows.purge(chapterRow)).toEqual({ outcome: "deleted" });
    expect(calls).toEqual([["purgePiece", [12, 7]]]);
    expect(notice()).toMatchObject({ text: "Deleted forever.", tone: "polite" });
    expect(refreshed).toEqual({ books: 1, trash: 1 });
  });

  it("a book whose local copies remain says where the words are", async () => {
    const { flows, calls, notice } = setUp({ purgeBook: async () => ({ localCopiesRemain: 2 }) });
    expect(await flows.purge(bookRow)).toEqual({ outcome: "deleted" });
    expect(calls).toEqual([["purgeBook", [5]]]);
    expect(notice()).toMatchObject({ text: "Deleted forever. Its words are still on this desk." });
  });

  it.each([
    [
      "a book with unsent words",
      bookRow,
      { purgeBook: () => Promise.reject(new TrashError("unsent_writing")) },
      "This book has changes on this desk that Kovani does not have yet. Restore it and look before deleting it forever.",
    ],
    [
      "a stale chapter",
      chapterRow,
      { purgePiece: () => Promise.reject(new DeskApiError("rev_stale", { status: 409 })) },
      "It changed after it went to Trash. Restore it to look, then trash it again to delete it forever.",
    ],
    [
      "a book no longer in Trash",
      bookRow,
      { purgeBook: () => Promise.reject(new DeskApiError("not_found", { status: 404 })) },
      "This book is no longer in Trash. It was restored on another device, or deleted forever from Kovani.",
    ],
  ])("%s is refused with its sentence as an alert", async (_, row, operations, text) => {
    const { flows, notice, refreshed } = setUp(operations);
    expect(await flows.purge(row)).toEqual({ outcome: "refused" });
    expect(notice()).toMatchObject({ text, tone: "alert" });
    expect(refreshed).toEqual({ books: 0, trash: 0 });
  });

  it("any other failure stays in the confirmation as its error line", async () => {
    const { flows, notice } = setUp({ purgePiece: () => Promise.reject(new DeskApiError("network")) });
    expect(await flows.purge(chapterRow)).toEqual({ outcome: "failed", errorLine: "Couldn't reach kovani.example." });
    expect(notice()).toBeNull();
  });
});
