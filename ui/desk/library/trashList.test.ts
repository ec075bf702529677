import { describe, expect, it } from "vitest";
import { DeskApiError } from "../../service";
import { createFakeLibraryApi, deferred, trashedBookOf, trashedDraftOf } from "./libraryTesting";
import { createTrashList } from "./trashList";
import { movedNotice } from "./trashNotice";

const utc = { locale: "en-GB", timeZone: "UTC" };
const answerOf = (...ids: number[]) => ({
  answer: { drafts: ids.map((id) => trashedDraftOf(id)), projects: [] },
});
const failed = { fail: new DeskApiError("network") };

function setUp({ served = true, online = true } = {}) {
  const api = createFakeLibraryApi();
  const list = createTrashList(api, utc);
  list.setServed(served);
  list.setOnline(online);
  return { api, list };
}

describe("the trash list", () => {
  it("starts idle, empty, with no count and no notice", () => {
    const { list } = setUp({ served: false, online: false });
    expect(list.getSnapshot()).toEqual({ served: false, status: "idle", rows: [], count: null, notice: null });
  });

  it("lists Trash into rows and a count", async () => {
    const { api, list } = setUp();
    api.script("listTrash", {
      answer: {
        drafts: [trashedDraftOf(1, { deletedAt: "2025-03-01T10:00:00Z" })],
        projects: [trashedBookOf(2, { deletedAt: "2025-03-02T10:00:00Z", pieceCount: 2 })],
      },
    });
    const done = list.refresh();
    expect(list.getSnapshot().status).toBe("loading");
    await done;
    const state = list.getSnapshot();
    expect(state).toMatchObject({ status: "ready", count: 2, served: true });
    expect(state.rows.map((row) => [row.type, row.id, row.meta])).toEqual([
      ["book", 2, "Poetry collection · 2 poems · 2 Mar 2025"],
      ["draft", 1, "Poem · 1 Mar 2025"],
    ]);
  });

  it.each([
    ["not served", { served: false, online: true }],
    ["offline", { served: true, online: false }],
  ])("asks nothing when %s", async (_, options) => {
    const { api, list } = setUp(options);
    await list.refresh();
    expect(api.calls).toEqual([]);
    expect(list.getSnapshot().status).toBe("idle");
  });

  it("a failed first refresh is failed; a failure after a success stays ready with its rows", async () => {
    const { api, list } = setUp();
    api.script("listTrash", failed, answerOf(1), failed);
    await list.refresh();
    expect(list.getSnapshot().status).toBe("failed");
    const retry = list.refresh();
    expect(list.getSnapshot().status).toBe("loading");
    await retry;
    expect(list.getSnapshot()).toMatchObject({ status: "ready", count: 1 });
    const later = list.refresh();
    expect(list.getSnapshot().status).toBe("ready");
    await later;
    expect(list.getSnapshot()).toMatchObject({ status: "ready", count: 1 });
    expect(list.getSnapshot().rows.map((row) => row.id)).toEqual([1]);
  });

  it("drops an answer that a later refresh overtook, success or failure", async () => {
    const { api, list } = setUp();
    const slowAnswer = deferred<unknown>();
    const slowFailure = deferred<unknown>();
    api.script("listTrash", { hold: slowAnswer.promise }, { hold: slowFailure.promise }, answerOf(3, 4));
    const first = list.refresh();
    const second = list.refresh();
    await list.refresh();
    slowAnswer.resolve({ drafts: [trashedDraftOf(1)], projects: [] });
    slowFailure.reject(new DeskApiError("network"));
    await Promise.all([first, second]);
    expect(list.getSnapshot()).toMatchObject({ status: "ready", count: 2 });
    expect(list.getSnapshot().rows.map((row) => row.id)).toEqual([3, 4]);
  });

  it("a failure overtaken before any success does not mark the list failed", async () => {
    const { api, list } = setUp();
    const slow = deferred<unknown>();
    const fresh = deferred<unknown>();
    api.script("listTrash", { hold: slow.promise }, { hold: fresh.promise });
    const first = list.refresh();
    const second = list.refresh();
    slow.reject(new DeskApiError("network"));
    await first;
    expect(list.getSnapshot().status).toBe("loading");
    fresh.resolve({ drafts: [], projects: [] });
    await second;
    expect(list.getSnapshot()).toMatchObject({ status: "ready", count: 0 });
  });
});

describe("the trash notice", () => {
  it("each notice gets a fresh key and replaces the last", () => {
    const { list } = setUp();
    const first = list.showNotice(movedNotice({ type: "book", id: 5 }));
    const second = list.say("Restored.");
    expect(second).not.toBe(first);
    expect(list.getSnapshot().notice).toEqual({
      kind: "said",
      key: second,
      text: "Restored.",
      tone: "polite",
      restoreBookId: null,
      takesFocus: true,
    });
  });

  it("say passes tone, book and focus through", () => {
    const { list } = setUp();
    list.say("Belongs to a book.", { tone: "alert", restoreBookId: 9, takesFocus: false });
    expect(list.getSnapshot().notice).toMatchObject({ tone: "alert", restoreBookId: 9, takesFocus: false });
  });

  it("clearNotice clears only the notice it names", () => {
    const { list } = setUp();
    const old = list.say("one");
    const shown = list.say("two");
    list.clearNotice(old);
    expect(list.getSnapshot().notice?.key).toBe(shown);
    list.clearNotice(shown);
    expect(list.getSnapshot().notice).toBeNull();
  });

  it("clearMovedFor clears a moved notice about that piece or book only", () => {
    const { list } = setUp();
    list.showNotice(movedNotice({ type: "draft", id: 7, inBook: false, word: "poem" }));
    list.clearMovedFor({ type: "book", id: 7 });
    expect(list.getSnapshot().notice).not.toBeNull();
    list.clearMovedFor({ type: "draft", id: 7 });
    expect(list.getSnapshot().notice).toBeNull();
  });

  it("a clear that changes nothing does not disturb subscribers", () => {
    const { list } = setUp();
    const key = list.say("one");
    let heard = 0;
    list.subscribe(() => heard++);
    list.clearNotice(key + 1);
    list.clearMovedFor({ type: "draft", id: 1 });
    expect(heard).toBe(0);
    list.clearNotice(key);
    expect(heard).toBe(1);
  });
});
