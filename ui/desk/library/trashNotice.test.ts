import { describe, expect, it } from "vitest";
import { afterClear, afterClearMovedFor, movedNotice, noticeView, saidNotice, type TrashNotice } from "./trashNotice";

const movedPoem: TrashNotice = { key: 4, ...movedNotice({ type: "draft", id: 12, inBook: true, word: "poem" }) } as TrashNotice;
const movedBook: TrashNotice = { key: 5, ...movedNotice({ type: "book", id: 12 }) } as TrashNotice;
const said: TrashNotice = { key: 6, ...saidNotice("Restored.") } as TrashNotice;

describe("said notices", () => {
  it("are polite, offer no book and take focus unless told otherwise", () => {
    expect(saidNotice("Restored.")).toEqual({
      kind: "said",
      text: "Restored.",
      tone: "polite",
      restoreBookId: null,
      takesFocus: true,
    });
    expect(saidNotice("No.", { tone: "alert", restoreBookId: 3, takesFocus: false })).toMatchObject({
      tone: "alert",
      restoreBookId: 3,
      takesFocus: false,
    });
  });
});

describe("clearing", () => {
  it.each([
    ["its own key", said, 6, null],
    ["another key", said, 7, said],
    ["nothing shown", null, 6, null],
  ])("a clear with %s", (_, notice, key, after) => {
    expect(afterClear(notice, key)).toBe(after);
  });

  it.each([
    ["the moved piece", movedPoem, { type: "draft", id: 12 }, null],
    ["a book with the piece's id", movedPoem, { type: "book", id: 12 }, movedPoem],
    ["another piece", movedPoem, { type: "draft", id: 13 }, movedPoem],
    ["the moved book", movedBook, { type: "book", id: 12 }, null],
    ["a said notice", said, { type: "draft", id: 12 }, said],
  ] as const)("clearing moved notices for %s", (_, notice, target, after) => {
    expect(afterClearMovedFor(notice, target)).toBe(after);
  });
});

describe("what the notice shows", () => {
  it("a moved notice offers Undo and Close, and is announced politely", () => {
    expect(noticeView(movedPoem, true)).toEqual({
      text: "Moved to Trash.",
      live: "polite",
      takesFocus: true,
      undo: { label: "Undo", disabled: false, reason: null },
      restoreBook: null,
      close: { label: "Close", disabled: false, reason: null },
      note: null,
    });
  });

  it("offline, Undo is disabled and the moved notice says it needs a connection", () => {
    const view = noticeView(movedPoem, false);
    expect(view.undo).toEqual({ label: "Undo", disabled: true, reason: "Needs a connection" });
    expect(view.note).toBe("Needs a connection");
    expect(view.close.disabled).toBe(false);
  });

  it.each([
    [true, false],
    [false, true],
  ])("online %s: a said alert offering a book has its button disabled: %s", (online, disabled) => {
    const alert = { key: 1, ...saidNotice("Belongs to a book.", { tone: "alert", restoreBookId: 8, takesFocus: false }) };
    const view = noticeView(alert as TrashNotice, online);
    expect(view).toMatchObject({ text: "Belongs to a book.", live: "assertive", takesFocus: false, undo: null, note: null });
    expect(view.restoreBook).toMatchObject({ label: "Restore the book", disabled });
  });

  it("a said notice without a book offers only Close", () => {
    expect(noticeView(said, true)).toMatchObject({ live: "polite", restoreBook: null, undo: null });
  });
});
