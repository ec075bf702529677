import { describe, expect, it } from "vitest";
import { DeskApiError } from "../../service";
import type { StoredDocument } from "../../sync";
import { conflictRecord, syncedPiece } from "../../sync/deskStoreFixtures";
import { createEngineRig, serverRecord, transportFailure, type EngineRig } from "../../sync/syncEngineTesting";
import type { LibraryDesk } from "./libraryDesk";
import { TrashError } from "./libraryErrors";
import { bookRecord, createFakeLibraryApi, draftRecordOf, type FakeLibraryApi } from "./libraryTesting";
import { createTrashOperations } from "./trashOperations";

// The trash operations over a real sync engine (in memory) and a scripted Desk API.

const trashedAt = "2025-03-02T10:00:00.000Z";
const restoredAt = "2025-03-03T10:00:00.000Z";

/** A synced piece with a server id; `p1` is 12 by default. */
const piece = (localId: string, id: number, changes: Partial<StoredDocument> = {}) => syncedPiece({ localId, id, ...changes });
/** Words typed on this desk that the service has not seen. */
const unsent = { dirty: true, syncState: "pending" } as const;

interface Setup {
  rig: EngineRig;
  api: FakeLibraryApi;
  log: string[];
  operations: ReturnType<typeof createTrashOperations>;
  doc(localId: string): StoredDocument | null;
}

async function setUp(docs: StoredDocument[], deskChanges: Partial<LibraryDesk> = {}): Promise<Setup> {
  const rig = await createEngineRig();
  for (const doc of docs) await rig.store.putDocument(doc);
  const api = createFakeLibraryApi();
  const log: string[] = [];
  const { engine } = rig;
  const desk: LibraryDesk = {
    getDocument: (localId) => engine.getDocument(localId),
    listDocuments: (options) => engine.listDocuments(options),
    markDeleted: (...args) => engine.markDeleted(...args),
    markRestored: (...args) => engine.markRestored(...args),
    forgetDocument: (...args) => engine.forgetDocument(...args),
    adoptFiling: (entries) => engine.adoptFiling(entries),
    pull: (id) => engine.pull(id),
    pullAll: () => engine.pullAll(),
    async flush() {
      log.push("flush");
      await engine.flush();
    },
    ...deskChanges,
  };
  // Every call of the service is logged too, so that tests see the order of things.
  const logged = new Proxy(api, {
    get(target, key, receiver) {
      const value = Reflect.get(target, key, receiver) as unknown;
      if (typeof value !== "function" || typeof key !== "string" || key === "script" || key === "callsOf") return value;
      return (...args: unknown[]) => {
        log.push(key);
        return (value as (...a: unknown[]) => unknown)(...args);
      };
    },
  });
  return { rig, api, log, operations: createTrashOperations(logged, desk), doc: (localId) => engine.getDocument(localId) };
}

const handOver =
  (log: string[], fails = false) =>
  async () => {
    log.push("handOver");
    if (fails) throw new Error("hand_over_failed:too_long");
  };

const notFound = { fail: new DeskApiError("not_found", { status: 404 }) };

describe("trashing a piece", () => {
  it("hands over and flushes first, then marks the piece deleted at the answered time", async () => {
    const { api, log, operations, doc } = await setUp([piece("p1", 12, { projectId: 5 })]);
    api.script("deleteDraft", { answer: { deleted: true, deletedAt: trashedAt, rev: 5 } });
    const result = await operations.trashPiece("p1", handOver(log));
    expect(result).toEqual({ outcome: "trashed", piece: { id: 12, inBook: true, word: "poem" }, deletedAt: trashedAt });
    expect(log).toEqual(["handOver", "flush", "deleteDraft"]);
    expect(api.callsOf("deleteDraft")).toEqual([[12]]);
    expect(doc("p1")?.deletedAt).toBe(trashedAt);
  });

  it.each([
    ["a loose story", { kind: "story" as const }, { inBook: false, word: "story" }],
    ["a chapter", { kind: "story" as const, projectId: 5 }, { inBook: true, word: "chapter" }],
  ])("remembers %s by its word", async (_, changes, expected) => {
    const { api, operations } = await setUp([piece("p1", 12, changes)]);
    api.script("deleteDraft", { answer: { deleted: true, deletedAt: trashedAt } });
    expect((await operations.trashPiece("p1")).piece).toEqual({ id: 12, ...expected });
  });

  it.each([
    ["never sent", [piece("p1", 12, { id: null, ...unsent })], "p1", "not_on_server"],
    ["not on this desk", [], "p1", "not_on_server"],
    ["in conflict", [piece("p1", 12, { conflict: conflictRecord, syncState: "conflict" })], "p1", "needs_resolving"],
    ["refused when sent", [piece("p1", 12, { syncState: "error", dirty: true })], "p1", "needs_resolving"],
  ])("a piece %s is refused before anything is sent", async (_, docs, localId, code) => {
    const { api, operations } = await setUp(docs);
    const error = await operations.trashPiece(localId).catch((reason: unknown) => reason);
    expect(error).toBeInstanceOf(TrashError);
    expect(error).toMatchObject({ code, message: code });
    expect(api.calls).toEqual([]);
  });

  it.each([
    ["an answer without deletedAt", { answer: { deleted: true } }],
    ["not_found", notFound],
  ])("after %s a fully sent piece is gone for good and forgotten", async (_, answer) => {
    const { api, operations, doc } = await setUp([piece("p1", 12)]);
    api.script("deleteDraft", answer);
    expect(await operations.trashPiece("p1")).toEqual({
      outcome: "gone",
      piece: { id: 12, inBook: false, word: "poem" },
      localWordsRemain: false,
    });
    expect(doc("p1")).toBeNull();
  });

  it("a gone piece with unsent words keeps its copy", async () => {
    const { api, operations, doc, rig } = await setUp([piece("p1", 12, unsent)]);
    await rig.engine.setOnline(false); // the words stay unsent through the flush
    api.script("deleteDraft", { answer: { deleted: true } });
    expect(await operations.trashPiece("p1")).toMatchObject({ outcome: "gone", localWordsRemain: true });
    expect(doc("p1")).not.toBeNull();
  });

  it("another refusal is passed on and leaves the piece as it was", async () => {
    const { api, operations, doc } = await setUp([piece("p1", 12)]);
    const before = doc("p1");
    api.script("deleteDraft", { fail: new DeskApiError("rate_limited", { status: 429 }) });
    await expect(operations.trashPiece("p1")).rejects.toMatchObject({ code: "rate_limited" });
    expect(doc("p1")).toEqual(before);
  });

  it("a failed hand-over stops it before anything is sent", async () => {
    const { api, log, operations } = await setUp([piece("p1", 12)]);
    await expect(operations.trashPiece("p1", handOver(log, true))).rejects.toThrow("hand_over_failed:too_long");
    expect(log).toEqual(["handOver"]);
    expect(api.calls).toEqual([]);
  });

  it("a failed flush does not stop it", async () => {
    const { api, operations, doc } = await setUp([piece("p1", 12)], {
      flush: () => Promise.reject(new Error("network")),
    });
    api.script("deleteDraft", { answer: { deleted: true, deletedAt: trashedAt } });
    expect((await operations.trashPiece("p1")).outcome).toBe("trashed");
    expect(doc("p1")?.deletedAt).toBe(trashedAt);
  });
});

describe("restoring a piece", () => {
  it("marks the desk's copy restored and adopts the answered filing", async () => {
    const { api, log, operations, doc } = await setUp([piece("p1", 12, { deletedAt: trashedAt, projectId: 5 })]);
    const document = draftRecordOf(12, { projectId: null, updatedAt: restoredAt });
    api.script("restoreDraft", { answer: { document } });
    expect(await operations.restorePiece(12)).toEqual(document);
    expect(log).toEqual(["flush", "restoreDraft"]);
    expect(doc("p1")).toMatchObject({ deletedAt: null, projectId: null, filingUpdatedAt: restoredAt });
  });

  it("pulls a piece the desk does not hold", async () => {
    const { api, operations, rig } = await setUp([]);
    const document = draftRecordOf(12, { updatedAt: restoredAt });
    api.script("restoreDraft", { answer: { document } });
    rig.transport.script("load", { answer: { document: serverRecord({ id: 12, updatedAt: restoredAt }) } });
    expect(await operations.restorePiece(12)).toEqual(document);
    expect(rig.transport.calls.map((call) => [call.method, call.id])).toEqual([["load", 12]]);
    expect(rig.engine.listDocuments().map((held) => held.id)).toEqual([12]);
  });

  it("a failed pull of a piece it does not hold is ignored", async () => {
    const { api, operations, rig } = await setUp([]);
    api.script("restoreDraft", { answer: { document: draftRecordOf(12) } });
    rig.transport.script("load", transportFailure("network"));
    await expect(operations.restorePiece(12)).resolves.toMatchObject({ id: 12 });
  });

  it.each([
    ["with unsent words on this desk", [piece("p1", 12, { deletedAt: trashedAt, ...unsent })], true],
    ["fully sent", [piece("p1", 12, { deletedAt: trashedAt })], false],
    ["not on this desk", [], false],
  ])("not_found means gone forever, remembering local words (%s)", async (_, docs, localWordsRemain) => {
    const { api, operations } = await setUp(docs);
    api.script("restoreDraft", notFound);
    const error = await operations.restorePiece(12).catch((reason: unknown) => reason);
    expect(error).toBeInstanceOf(TrashError);
    expect(error).toMatchObject({ code: "gone_forever", localWordsRemain });
  });

  it("a refusal naming the book is passed on with it", async () => {
    const { api, operations, doc } = await setUp([piece("p1", 12, { deletedAt: trashedAt, projectId: 5 })]);
    api.script("restoreDraft", { fail: new DeskApiError("in_trashed_book", { status: 409, projectId: 5 }) });
    await expect(operations.restorePiece(12)).rejects.toMatchObject({ code: "in_trashed_book", projectId: 5 });
    expect(doc("p1")?.deletedAt).toBe(trashedAt);
  });
});

describe("trashing and restoring a book", () => {
  it("marks each trashed piece the desk holds deleted at the book's time", async () => {
    const { api, operations, doc } = await setUp([
      piece("p1", 12, { projectId: 5 }),
      piece("p2", 13, { projectId: 5 }),
      piece("p3", 14, { projectId: 6 }),
    ]);
    api.script("deleteProject", {
      answer: { deleted: true, detachedPieces: 0, deletedAt: trashedAt, trashedDraftIds: [12, 13, 99] },
    });
    expect(await operations.trashBook(5)).toEqual({ outcome: "trashed", deletedAt: trashedAt, trashedDraftIds: [12, 13, 99] });
    expect(["p1", "p2", "p3"].map((localId) => doc(localId)?.deletedAt ?? null)).toEqual([trashedAt, trashedAt, null]);
  });

  it.each([
    ["answered", { answer: { documents: [], serverTime: trashedAt, purged: [] } }],
    ["failing", transportFailure("network")],
  ])("a book deleted outright pulls everything (the pull %s)", async (_, listAnswer) => {
    const { api, operations, rig, doc } = await setUp([piece("p1", 12, { projectId: 5 })]);
    api.script("deleteProject", { answer: { deleted: true, detachedPieces: 1 } });
    rig.transport.script("list", listAnswer);
    expect(await operations.trashBook(5)).toEqual({ outcome: "deleted" });
    expect(rig.transport.calls.map((call) => call.method)).toContain("list");
    expect(doc("p1")?.deletedAt ?? null).toBeNull();
  });

  it("restores the pieces it holds and pulls the others (failures ignored)", async () => {
    const { api, operations, rig, doc } = await setUp([piece("p1", 12, { deletedAt: trashedAt, projectId: 5 })]);
    const answer = { project: bookRecord(5, { kind: "story", pieceCount: 3 }), restoredDraftIds: [12, 20, 21] };
    api.script("restoreProject", { answer });
    rig.transport.script("load", { answer: { document: serverRecord({ id: 20, projectId: 5 }) } }, transportFailure("network"));
    expect(await operations.restoreBook(5)).toEqual(answer);
    expect(doc("p1")?.deletedAt).toBeNull();
    expect(rig.transport.calls.map((call) => [call.method, call.id])).toEqual([
      ["load", 20],
      ["load", 21],
    ]);
    expect(
      rig.engine
        .listDocuments()
        .map((held) => held.id)
        .sort(),
    ).toEqual([12, 20]);
  });
});

describe("deleting forever", () => {
  it("a piece: purges with the row's revision and forgets a fully sent copy", async () => {
    const { api, log, operations, doc } = await setUp([piece("p1", 12, { deletedAt: trashedAt })]);
    api.script("purgeDraft", { answer: { purged: true } });
    expect(await operations.purgePiece(12, 7)).toEqual({ localWordsRemain: false });
    expect(log).toEqual(["flush", "purgeDraft"]);
    expect(api.callsOf("purgeDraft")).toEqual([[12, 7]]);
    expect(doc("p1")).toBeNull();
  });

  it("a piece this desk does not hold is purged with nothing to forget", async () => {
    const { api, operations } = await setUp([]);
    api.script("purgeDraft", { answer: { purged: true } });
    expect(await operations.purgePiece(12, 7)).toEqual({ localWordsRemain: false });
  });

  it("a piece with unsent words is refused before any request", async () => {
    const { api, operations, rig, doc } = await setUp([piece("p1", 12, { deletedAt: trashedAt, ...unsent })]);
    await rig.engine.setOnline(false);
    await expect(operations.purgePiece(12, 7)).rejects.toMatchObject({ code: "unsent_writing" });
    expect(api.calls).toEqual([]);
    expect(doc("p1")).not.toBeNull();
  });

  it("a stale revision is passed on and the copy stays", async () => {
    const { api, operations, doc } = await setUp([piece("p1", 12, { deletedAt: trashedAt })]);
    api.script("purgeDraft", { fail: new DeskApiError("rev_stale", { status: 409, rev: 9 }) });
    await expect(operations.purgePiece(12, 7)).rejects.toMatchObject({ code: "rev_stale" });
    expect(doc("p1")).not.toBeNull();
  });

  it("a book with a piece holding unsent words is refused before any request", async () => {
    const { api, operations, rig } = await setUp([
      piece("p1", 12, { deletedAt: trashedAt, projectId: 5 }),
      piece("p2", 13, { deletedAt: trashedAt, projectId: 5, ...unsent }),
    ]);
    await rig.engine.setOnline(false);
    const error = await operations.purgeBook(5).catch((reason: unknown) => reason);
    expect(error).toBeInstanceOf(TrashError);
    expect(error).toMatchObject({ code: "unsent_writing" });
    expect(api.calls).toEqual([]);
  });

  it("a book: forgets each purged piece that was fully sent and counts the copies that remain", async () => {
    const { api, operations, rig, doc } = await setUp([
      piece("p1", 12, { deletedAt: trashedAt, projectId: 5 }),
      // Filed elsewhere on this desk, so the book's check passed; its words were never sent.
      piece("p2", 13, { deletedAt: trashedAt, projectId: 6, ...unsent }),
      piece("p3", 14, { projectId: 6 }),
    ]);
    await rig.engine.setOnline(false);
    api.script("purgeProject", { answer: { purged: true, purgedPieces: 3, purgedDraftIds: [12, 13, 99] } });
    expect(await operations.purgeBook(5)).toEqual({ localCopiesRemain: 1 });
    expect([doc("p1"), doc("p2")?.localId, doc("p3")?.localId]).toEqual([null, "p2", "p3"]);
  });
});
