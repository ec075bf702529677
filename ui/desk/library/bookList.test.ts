import { describe, expect, it } from "vitest";
import { DeskApiError } from "../../service";
import type { FilingEntry } from "../../sync";
import { createBookList, replacesHeld, unavailableBookList, type BookListDesk } from "./bookList";
import { LibraryUnavailableError } from "./libraryErrors";
import { bookPieceOf, bookRecord, createFakeLibraryApi, deferred, draftRecordOf } from "./libraryTesting";

/** The desk side of the book list: it records what it was told, in order with the service's calls. */
function fakeDesk(log: string[] = []) {
  const filings: FilingEntry[][] = [];
  const desk: BookListDesk & { filings: FilingEntry[][]; pulls: number } = {
    filings,
    pulls: 0,
    async adoptFiling(entries) {
      log.push("adoptFiling");
      filings.push([...entries]);
      return { adopted: entries.length, skipped: 0 };
    },
    async pullAll() {
      log.push("pullAll");
      desk.pulls++;
    },
  };
  return desk;
}

function setUp(served = true) {
  const api = createFakeLibraryApi();
  const log: string[] = [];
  const desk = fakeDesk(log);
  const list = createBookList(api, desk);
  list.setServed(served);
  return { api, desk, list, log };
}

/** Lets queued promise work run. */
async function settleWork(): Promise<void> {
  for (let i = 0; i < 5; i++) await Promise.resolve();
}

const listAnswer = (active = [bookRecord(1)], archived = [bookRecord(2, { archivedAt: "2025-03-02T10:00:00Z" })]) => ({
  answer: { active, archived },
});

const failure = (code: "network" | "not_found" | "capped" = "network") => ({
  fail: new DeskApiError(code, { status: code === "network" ? null : 404 }),
});

describe("refresh", () => {
  it("lists the books when projects is served", async () => {
    const { api, list } = setUp();
    api.script("listProjects", listAnswer());
    const done = list.refresh();
    expect(list.getSnapshot().status).toBe("loading");
    await done;
    expect(list.getSnapshot()).toMatchObject({
      status: "ready",
      served: true,
      active: [bookRecord(1)],
      archived: [bookRecord(2, { archivedAt: "2025-03-02T10:00:00Z" })],
    });
  });

  it("is unavailable without asking when projects is not served", async () => {
    const { api, list } = setUp(false);
    await list.refresh();
    expect(list.getSnapshot()).toMatchObject({ status: "unavailable", served: false });
    expect(api.calls).toEqual([]);
  });

  it("is unavailable when the list fails, and ready again when it answers", async () => {
    const { api, list } = setUp();
    api.script("listProjects", listAnswer(), failure(), listAnswer([bookRecord(3)]));
    await list.refresh();
    await list.refresh();
    expect(list.getSnapshot().status).toBe("unavailable");
    const again = list.refresh();
    expect(list.getSnapshot().status).toBe("loading");
    await again;
    expect(list.getSnapshot()).toMatchObject({ status: "ready", active: [bookRecord(3)] });
  });

  it("stays ready while a later list runs", async () => {
    const { api, list } = setUp();
    const held = deferred<unknown>();
    api.script("listProjects", listAnswer(), { hold: held.promise });
    await list.refresh();
    const second = list.refresh();
    expect(list.getSnapshot().status).toBe("ready");
    held.resolve({ active: [], archived: [] });
    await second;
    expect(list.getSnapshot().active).toEqual([]);
  });

  it("keeps only the answer of the latest list", async () => {
    const { api, list } = setUp();
    const slow = deferred<unknown>();
    api.script("listProjects", { hold: slow.promise }, listAnswer([bookRecord(9)]));
    const first = list.refresh();
    await list.refresh();
    slow.resolve({ active: [bookRecord(1)], archived: [] });
    await first;
    expect(list.getSnapshot().active).toEqual([bookRecord(9)]);
  });

  it("tells subscribers of every change, until they stop listening", async () => {
    const { api, list } = setUp();
    api.script("listProjects", listAnswer(), listAnswer());
    let heard = 0;
    const stop = list.subscribe(() => heard++);
    await list.refresh();
    expect(heard).toBe(2); // loading, then ready
    stop();
    await list.refresh();
    expect(heard).toBe(2);
  });
});

describe("book details and positions", () => {
  it("getProject keeps the book, its pieces and their positions, and answers them", async () => {
    const { api, list } = setUp();
    const answer = { project: bookRecord(5), pieces: [bookPieceOf(21, 5, 1), bookPieceOf(22, 5, 0)] };
    api.script("getProject", { answer });
    expect(await list.getProject(5)).toEqual(answer);
    expect(api.callsOf("getProject")).toEqual([[5]]);
    const state = list.getSnapshot();
    expect(state.details.get(5)).toEqual(answer);
    expect([...state.positions]).toEqual([
      [21, 1],
      [22, 0],
    ]);
  });

  it("a failed getProject fails and changes nothing", async () => {
    const { api, list } = setUp();
    api.script("getProject", failure("not_found"));
    const before = list.getSnapshot();
    await expect(list.getProject(5)).rejects.toMatchObject({ code: "not_found" });
    expect(list.getSnapshot()).toBe(before);
  });

  it.each([
    ["a later answer", "2025-03-02T10:00:00Z", "2025-03-03T10:00:00Z", true],
    ["the same date", "2025-03-02T10:00:00Z", "2025-03-02T10:00:00Z", true],
    ["an older answer", "2025-03-02T10:00:00Z", "2025-03-01T10:00:00Z", false],
    ["the same moment in another zone", "2025-03-02T10:00:00Z", "2025-03-02T11:00:00+01:00", true],
    ["an older moment written later as text", "2025-03-02T10:00:00Z", "2025-03-02T10:30:00+01:00", false],
    ["an unreadable held date", "yesterday", "2025-03-01T10:00:00Z", true],
    ["an unreadable fetched date", "2025-03-02T10:00:00Z", "soon", true],
  ])("%s replaces the held details: %s", async (_, held, fetched, replaces) => {
    expect(replacesHeld(bookRecord(5, { updatedAt: held }), bookRecord(5, { updatedAt: fetched }))).toBe(replaces);

    const { api, list } = setUp();
    const first = { project: bookRecord(5, { updatedAt: held, title: "held" }), pieces: [] };
    const second = { project: bookRecord(5, { updatedAt: fetched, title: "fetched" }), pieces: [bookPieceOf(21, 5, 0)] };
    api.script("getProject", { answer: first }, { answer: second });
    await list.getProject(5);
    await list.getProject(5);
    expect(list.getSnapshot().details.get(5)?.project.title).toBe(replaces ? "fetched" : "held");
    // Positions are merged from every answer.
    expect(list.getSnapshot().positions.get(21)).toBe(0);
  });

  it("ensurePositions fetches a book once per updatedAt, and again after a failure", async () => {
    const { api, list } = setUp();
    const v1 = bookRecord(5, { updatedAt: "2025-03-01T10:00:00Z" });
    const v2 = bookRecord(5, { updatedAt: "2025-03-02T10:00:00Z" });
    api.script("getProject", { answer: { project: v1, pieces: [bookPieceOf(21, 5, 3)] } }, failure(), {
      answer: { project: v2, pieces: [bookPieceOf(21, 5, 4)] },
    });
    await list.ensurePositions(v1);
    await list.ensurePositions(v1);
    expect(api.callsOf("getProject")).toHaveLength(1);
    expect(list.getSnapshot().positions.get(21)).toBe(3);

    await list.ensurePositions(v2); // fails quietly
    await list.ensurePositions(v2);
    expect(api.callsOf("getProject")).toHaveLength(3);
    expect(list.getSnapshot().positions.get(21)).toBe(4);
  });

  it("ensurePositions asks nothing while projects is not served", async () => {
    const { api, list } = setUp(false);
    await list.ensurePositions(bookRecord(5));
    expect(api.calls).toEqual([]);
  });
});

describe("book changes", () => {
  it.each([
    [
      "a titled prose book with a first chapter",
      "story",
      "  Harbour  ",
      { withFirstChapter: true },
      { kind: "story", title: "Harbour", withFirstChapter: true },
    ],
    ["a blank title is left out", "poem_collection", "   ", undefined, { kind: "poem_collection", withFirstChapter: false }],
    ["no first chapter unless asked", "story", "Harbour", {}, { kind: "story", title: "Harbour", withFirstChapter: false }],
  ] as const)("createProject: %s, then lists again", async (_, kind, title, options, request) => {
    const { api, list } = setUp();
    const answer = { project: bookRecord(8) };
    api.script("createProject", { answer });
    api.script("listProjects", listAnswer([bookRecord(8)]));
    expect(await list.createProject(kind, title, options)).toEqual(answer);
    expect(api.callsOf("createProject")).toEqual([[request]]);
    expect(list.getSnapshot().active).toEqual([bookRecord(8)]);
  });

  it("a refused create fails without listing again", async () => {
    const { api, list } = setUp();
    api.script("createProject", { fail: new DeskApiError("capped", { status: 403, cap: "projects" }) });
    await expect(list.createProject("story", "x")).rejects.toMatchObject({ code: "capped", cap: "projects" });
    expect(api.callsOf("listProjects")).toEqual([]);
  });

  it.each(["updateProject", "archiveProject"] as const)(
    "%s updates held details by the same-or-later rule, lists again and answers the book",
    async (method) => {
      const { api, list } = setUp();
      const pieces = [bookPieceOf(21, 5, 0)];
      api.script("getProject", { answer: { project: bookRecord(5, { updatedAt: "2025-03-02T10:00:00Z" }), pieces } });
      await list.getProject(5);

      const newer = bookRecord(5, { title: "Renamed", updatedAt: "2025-03-03T10:00:00Z" });
      const older = bookRecord(5, { title: "Stale", updatedAt: "2025-03-01T10:00:00Z" });
      api.script(method, { answer: { project: newer } }, { answer: { project: older } });
      api.script("listProjects", listAnswer(), listAnswer());

      const send = () =>
        method === "updateProject" ? list.updateProject(5, { title: "Renamed" }) : list.archiveProject(5, true);
      expect(await send()).toEqual(newer);
      expect(list.getSnapshot().details.get(5)).toEqual({ project: newer, pieces });
      expect(await send()).toEqual(older);
      expect(list.getSnapshot().details.get(5)?.project).toEqual(newer);
      expect(api.callsOf("listProjects")).toHaveLength(2);
      expect(api.callsOf(method)[0]).toEqual(method === "updateProject" ? [5, { title: "Renamed" }] : [5, true]);
    },
  );

  it("deleteProject drops the details, then lists and pulls together", async () => {
    const { api, desk, list } = setUp();
    api.script("getProject", { answer: { project: bookRecord(5), pieces: [] } });
    await list.getProject(5);
    const listing = deferred<unknown>();
    const answer = { deleted: true, detachedPieces: 0, deletedAt: "2025-03-02T10:00:00Z", trashedDraftIds: [] };
    api.script("deleteProject", { answer });
    api.script("listProjects", { hold: listing.promise });
    const deleting = list.deleteProject(5);
    await settleWork();
    // The pull does not wait for the list.
    expect(desk.pulls).toBe(1);
    expect(list.getSnapshot().details.has(5)).toBe(false);
    listing.resolve({ active: [], archived: [] });
    expect(await deleting).toEqual(answer);
  });

  it("after deleteProject, ensurePositions fetches the book again", async () => {
    const { api, list } = setUp();
    const book = bookRecord(5);
    api.script("getProject", { answer: { project: book, pieces: [] } }, failure("not_found"));
    api.script("deleteProject", { answer: { deleted: true, detachedPieces: 2 } });
    api.script("listProjects", listAnswer());
    await list.ensurePositions(book);
    await list.deleteProject(5);
    await list.ensurePositions(book);
    expect(api.callsOf("getProject")).toHaveLength(2);
  });
});

describe("pieces of books", () => {
  it("createPiece creates, lists and pulls, adopts the filing, fetches the book, and answers the id", async () => {
    const { api, desk, list, log } = setUp();
    const document = draftRecordOf(31, { projectId: 5, updatedAt: "2025-03-02T10:00:00Z" });
    api.script("createPiece", { answer: { document } });
    api.script("listProjects", listAnswer());
    api.script("getProject", { answer: { project: bookRecord(5), pieces: [bookPieceOf(31, 5, 2)] } });

    expect(await list.createPiece(5, "  Chapter Three  ")).toBe(31);
    expect(api.callsOf("createPiece")).toEqual([[5, "Chapter Three"]]);
    expect(log).toEqual(["pullAll", "adoptFiling"]);
    expect(desk.filings).toEqual([
      [{ id: 31, projectId: 5, archivedAt: null, deletedAt: null, updatedAt: "2025-03-02T10:00:00Z" }],
    ]);
    expect(list.getSnapshot().positions.get(31)).toBe(2);
  });

  it.each([
    ["a blank title", "   "],
    ["no title", undefined],
  ])("createPiece with %s leaves the title out, and ignores a failed fetch of the book", async (_, title) => {
    const { api, list } = setUp();
    api.script("createPiece", { answer: { document: draftRecordOf(31, { projectId: 5 }) } });
    api.script("listProjects", listAnswer());
    api.script("getProject", failure());
    expect(await list.createPiece(5, title)).toBe(31);
    expect(api.callsOf("createPiece")).toEqual([[5, null]]);
  });

  it("reorderPieces sends the order, merges the answered positions and adopts each piece's filing", async () => {
    const { api, desk, list } = setUp();
    const pieces = [
      bookPieceOf(22, 5, 0, { updatedAt: "2025-03-02T10:00:00Z" }),
      bookPieceOf(21, 5, 1, { updatedAt: "2025-03-02T10:00:01Z" }),
    ];
    api.script("reorderPieces", { answer: { pieces } });
    expect(await list.reorderPieces(5, [22, 21])).toEqual(pieces);
    expect(api.callsOf("reorderPieces")).toEqual([[5, [22, 21]]]);
    expect([...list.getSnapshot().positions]).toEqual([
      [22, 0],
      [21, 1],
    ]);
    expect(desk.filings).toEqual([
      [
        { id: 22, projectId: 5, updatedAt: "2025-03-02T10:00:00Z" },
        { id: 21, projectId: 5, updatedAt: "2025-03-02T10:00:01Z" },
      ],
    ]);
  });

  it("a refused reorder fails and leaves the positions as they were", async () => {
    const { api, desk, list } = setUp();
    api.script("getProject", { answer: { project: bookRecord(5), pieces: [bookPieceOf(21, 5, 0), bookPieceOf(22, 5, 1)] } });
    await list.getProject(5);
    const before = list.getSnapshot().positions;
    api.script("reorderPieces", { fail: new DeskApiError("order_stale", { status: 409 }) });
    await expect(list.reorderPieces(5, [22, 21])).rejects.toMatchObject({ code: "order_stale" });
    expect(list.getSnapshot().positions).toBe(before);
    expect(desk.filings).toEqual([]);
  });

  it("movePiece sends, lists and pulls, adopts the filing, and fetches both books (failures ignored)", async () => {
    const { api, desk, list, log } = setUp();
    const document = draftRecordOf(31, { projectId: 6, updatedAt: "2025-03-02T10:00:00Z" });
    api.script("movePiece", { answer: { document } });
    api.script("listProjects", listAnswer());
    api.script("getProject", { answer: { project: bookRecord(6), pieces: [bookPieceOf(31, 6, 4)] } }, failure());

    expect(await list.movePiece(31, 6, 5)).toEqual(document);
    expect(api.callsOf("movePiece")).toEqual([[31, 6]]);
    expect(log).toEqual(["pullAll", "adoptFiling"]);
    expect(desk.filings[0]).toEqual([
      { id: 31, projectId: 6, archivedAt: null, deletedAt: null, updatedAt: "2025-03-02T10:00:00Z" },
    ]);
    expect(api.callsOf("getProject")).toEqual([[6], [5]]);
    expect(list.getSnapshot().positions.get(31)).toBe(4);
  });

  it("movePiece out to the loose drafts fetches only the book it left", async () => {
    const { api, list } = setUp();
    api.script("movePiece", { answer: { document: draftRecordOf(31) } });
    api.script("listProjects", listAnswer());
    api.script("getProject", { answer: { project: bookRecord(5), pieces: [] } });
    await list.movePiece(31, null, 5);
    expect(api.callsOf("movePiece")).toEqual([[31, null]]);
    expect(api.callsOf("getProject")).toEqual([[5]]);
  });

  it("a refused move fails before anything else runs", async () => {
    const { api, desk, list } = setUp();
    api.script("movePiece", { fail: new DeskApiError("capped", { status: 403, cap: "looseDrafts" }) });
    await expect(list.movePiece(31, null, 5)).rejects.toMatchObject({ code: "capped" });
    expect(desk.pulls).toBe(0);
    expect(api.calls.map((call) => call.method)).toEqual(["movePiece"]);
  });
});

describe("outside a signed-in desk", () => {
  it("the book list is unavailable and not served", () => {
    expect(unavailableBookList.getSnapshot()).toMatchObject({ status: "unavailable", served: false, active: [], archived: [] });
  });

  it.each([
    ["getProject", () => unavailableBookList.getProject(5)],
    ["createProject", () => unavailableBookList.createProject("story", "x")],
    ["updateProject", () => unavailableBookList.updateProject(5, { title: "x" })],
    ["archiveProject", () => unavailableBookList.archiveProject(5, true)],
    ["deleteProject", () => unavailableBookList.deleteProject(5)],
    ["createPiece", () => unavailableBookList.createPiece(5)],
    ["reorderPieces", () => unavailableBookList.reorderPieces(5, [1, 2])],
    ["movePiece", () => unavailableBookList.movePiece(1, 5, null)],
  ])("%s fails with projects_not_served", async (_, run) => {
    const error = await run().catch((reason: unknown) => reason);
    expect(error).toBeInstanceOf(LibraryUnavailableError);
    expect(error).toMatchObject({ code: "projects_not_served", message: "projects_not_served" });
  });

  it("refresh and ensurePositions do nothing", async () => {
    await expect(unavailableBookList.refresh()).resolves.toBeUndefined();
    await expect(unavailableBookList.ensurePositions(bookRecord(5))).resolves.toBeUndefined();
    expect(unavailableBookList.getSnapshot().status).toBe("unavailable");
  });
});
