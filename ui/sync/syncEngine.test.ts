import { describe, expect, it } from "vitest";
import { TransportError } from "../service/errors";
import { conflictRecord, pendingSave, storedDocument, syncedPiece } from "./deskStoreFixtures";
import type { PendingOp, StoredDocument } from "./deskStoreRecords";
import { createSyncEngine } from "./syncEngine";
import { createEngineRig, eventsNamed, serverRecord, settleAll, transportFailure, type EngineRig } from "./syncEngineTesting";
import { documentOfText } from "./textForm";

const text = documentOfText;

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

async function rigWith(...docs: StoredDocument[]): Promise<EngineRig> {
  const rig = await createEngineRig();
  for (const doc of docs) await rig.store.putDocument(doc);
  return rig;
}

/** A queued save carrying the synced piece's own text. */
const matchingSave = (opId: string, seq: number, changes: Partial<PendingOp> = {}) =>
  pendingSave(opId, "p1", seq, {
    payload: { type: "save", contentJson: text("their ferry"), title: "Night Ferry" },
    ...changes,
  });

function opsOf(rig: EngineRig, localId = "p1"): PendingOp[] {
  return rig.store.listPendingOps().filter((op) => op.localId === localId);
}

describe("coalescing", () => {
  it.each([
    ["a new piece", null, "create"],
    ["a piece the service has", 12, "save"],
  ] as const)("typing offline in %s leaves one %s holding the last text", async (_, id, type) => {
    const rig = await createEngineRig();
    await rig.engine.setOnline(false);
    let localId: string;
    if (id === null) localId = (await rig.engine.createDocument("poem", "")).localId;
    else {
      await rig.store.putDocument(syncedPiece());
      localId = "p1";
    }
    for (const typed of ["t", "th", "the night"]) await rig.engine.edit(localId, { contentJson: text(typed) });
    await rig.clock.advance(5000);

    const ops = opsOf(rig, localId);
    expect(ops.map((op) => op.type)).toEqual([type]);
    expect(ops[0]?.payload).toMatchObject({ contentJson: text("the night") });
    expect(rig.transport.calls).toEqual([]);
    expect(rig.engine.getDocument(localId)).toMatchObject({ dirty: true, syncState: "pending" });
  });

  it("an empty title is stored as the untitled title", async () => {
    const rig = await createEngineRig();
    const doc = await rig.engine.createDocument("story", "   ");
    expect(doc.title).toBe("Untitled draft");
    expect(opsOf(rig, doc.localId)[0]).toMatchObject({ opId: doc.localId, type: "create", attempts: 0, baseRev: null });
  });

  it("typing while a save is on its way keeps the piece pending with the produced revision as base", async () => {
    const rig = await rigWith(syncedPiece());
    const held = deferred<unknown>();
    const second = deferred<unknown>();
    rig.transport.script("save", { hold: held.promise }, { hold: second.promise });
    await rig.engine.edit("p1", { contentJson: text("one") });
    await rig.clock.advance(800);
    expect(rig.engine.getDocument("p1")?.syncState).toBe("syncing");

    await rig.engine.edit("p1", { contentJson: text("one two") });
    held.resolve({ outcome: "saved", rev: 5 });
    await settleAll();

    // Pending after the answer, the drain has already taken the queued save on its way.
    expect(rig.engine.getDocument("p1")).toMatchObject({ serverRev: 5, dirty: true, syncState: "syncing" });
    expect(rig.events).toContainEqual({
      type: "document",
      doc: expect.objectContaining({ serverRev: 5, dirty: true, syncState: "pending" }),
    });
    const queued = opsOf(rig);
    expect(queued).toHaveLength(1);
    expect(queued[0]).toMatchObject({ baseRev: 5, payload: { type: "save", contentJson: text("one two") } });

    // The drain goes on with the queued save at once.
    second.resolve({ outcome: "saved", rev: 6 });
    await settleAll();
    expect(rig.transport.calls.map((call) => call.body)).toEqual([
      expect.objectContaining({ baseRev: 4, contentJson: text("one") }),
      expect.objectContaining({ baseRev: 5, contentJson: text("one two") }),
    ]);
    expect(rig.engine.getDocument("p1")).toMatchObject({ serverRev: 6, dirty: false, syncState: "synced" });
    expect(rig.store.listPendingOps()).toEqual([]);
  });
});

describe("failures", () => {
  it("resends after 1, 3, 10, 30, 60 and 60 seconds with the same opId and base", async () => {
    const rig = await rigWith(syncedPiece());
    rig.transport.script("save", ...Array.from({ length: 7 }, () => transportFailure("network")));
    await rig.engine.edit("p1", { contentJson: text("still here") });
    await rig.clock.advance(800);
    const delays: number[] = [];
    for (let i = 0; i < 6; i++) {
      expect(rig.engine.getDocument("p1")?.syncState).toBe("pending");
      const waiting = rig.clock.pending();
      expect(waiting).toHaveLength(1);
      delays.push(waiting[0] as number);
      await rig.clock.advance(waiting[0] as number);
    }
    expect(delays).toEqual([1000, 3000, 10000, 30000, 60000, 60000]);
    const bodies = rig.transport.calls.map((call) => call.body as { opId: string; baseRev: number });
    expect(new Set(bodies.map((body) => body.opId)).size).toBe(1);
    expect(bodies.every((body) => body.baseRev === 4)).toBe(true);
    const failed = eventsNamed(rig.telemetry, "sync_save_failed");
    expect(failed.map((event) => [event.attempts, event.willRetry])).toEqual([
      [1, true],
      [2, true],
      [3, true],
      [4, true],
      [5, true],
      [6, true],
      [7, true],
    ]);
    expect(eventsNamed(rig.telemetry, "api_failure")[0]).toMatchObject({ endpoint: "/api/v1/desk/drafts/{id}/", status: 0 });
  });

  it("a save refused with 429 stops in error; an edit makes it pending and sends again", async () => {
    const rig = await rigWith(syncedPiece());
    rig.transport.script(
      "save",
      transportFailure("http_4xx", 429, "rate_limited"),
      { answer: { outcome: "saved", rev: 5 } },
      { answer: { outcome: "saved", rev: 6 } },
    );
    await rig.engine.edit("p1", { contentJson: text("a") });
    await rig.clock.advance(800);
    expect(rig.engine.getDocument("p1")).toMatchObject({
      syncState: "error",
      lastError: { kind: "http_4xx", status: 429, code: "rate_limited" },
    });
    await rig.clock.advance(120000);
    expect(rig.transport.calls).toHaveLength(1);

    await rig.engine.edit("p1", { contentJson: text("ab") });
    expect(rig.engine.getDocument("p1")).toMatchObject({ syncState: "pending", lastError: null });
    await rig.clock.advance(800);
    // The refused operation keeps its payload; the newer text follows it.
    expect(rig.transport.calls.map((call) => (call.body as { contentJson: unknown }).contentJson)).toEqual([
      text("a"),
      text("a"),
      text("ab"),
    ]);
    expect(rig.engine.getDocument("p1")).toMatchObject({ syncState: "synced", serverRev: 6 });
  });

  it.each([
    ["capped", 403, "capped", "error", 1],
    ["invalid_request with the create queued", 400, "invalid_request", "error", 1],
    ["payload_too_large", 413, "payload_too_large", "synced", 2],
  ] as const)("a create refused with %s: going online leaves it %s", async (_, status, code, after, calls) => {
    const rig = await createEngineRig();
    const doc = await rig.engine.createDocument("poem", "Tide", text("low"));
    rig.transport.script("create", transportFailure("http_4xx", status, code), {
      answer: { document: serverRecord({ id: 30, rev: 1, title: "Tide", text: "low" }), created: true, createdRev: 1 },
    });
    await rig.clock.advance(800);
    expect(rig.engine.getDocument(doc.localId)?.syncState).toBe("error");

    await rig.engine.setOnline(false);
    await rig.engine.setOnline(true);
    await settleAll();
    expect(rig.engine.getDocument(doc.localId)?.syncState).toBe(after);
    expect(rig.transport.calls).toHaveLength(calls);
    expect(rig.engine.getDocument(doc.localId)?.lastError?.code ?? code).toBe(code);
  });

  it("a capped create is sent again after an edit", async () => {
    const rig = await createEngineRig();
    const doc = await rig.engine.createDocument("poem", "Tide", text("low"));
    rig.transport.script("create", transportFailure("http_4xx", 403, "capped"), {
      answer: { document: serverRecord({ id: 30, rev: 1, title: "Tide", text: "low" }), created: true, createdRev: 1 },
    });
    rig.transport.script("save", { answer: { outcome: "saved", rev: 2 } });
    await rig.clock.advance(800);
    await rig.engine.edit(doc.localId, { contentJson: text("low water") });
    await rig.clock.advance(800);
    expect(rig.transport.calls.map((call) => call.method)).toEqual(["create", "create", "save"]);
    expect(rig.engine.getDocument(doc.localId)).toMatchObject({ id: 30, syncState: "synced", dirty: false });
  });

  it("an unauthorized answer takes the engine offline", async () => {
    const rig = await rigWith(syncedPiece());
    rig.transport.script("save", transportFailure("unauthorized", 401, "unauthorized"));
    await rig.engine.edit("p1", { contentJson: text("a") });
    await rig.clock.advance(800);
    expect(rig.engine.isOnline()).toBe(false);
    expect(rig.events).toContainEqual({ type: "online", online: false });
    expect(rig.engine.getDocument("p1")?.syncState).toBe("error");
  });

  it("a transport that throws something else counts as an unknown failure", async () => {
    const rig = await rigWith(syncedPiece());
    const engine = createSyncEngine({
      storage: rig.store,
      transport: { ...rig.transport, save: () => Promise.reject(new RangeError("boom")) },
      now: rig.clock.now,
      scheduler: rig.clock,
      newId: () => "op-xyz-12345",
      telemetry: { record: (event) => rig.telemetry.push(event) },
    });
    rig.engine.dispose();
    await engine.edit("p1", { contentJson: text("a") });
    await rig.clock.advance(800);
    expect(engine.getDocument("p1")?.lastError).toMatchObject({ kind: "unknown" });
  });

  it.each([
    ["refused for good", () => transportFailure("http_4xx", 400, "invalid_request"), "error"],
    ["failing for now", () => transportFailure("timeout"), "pending"],
  ] as const)("flush returns when every piece is %s", async (_, failure, state) => {
    const rig = await createEngineRig();
    const a = await rig.engine.createDocument("poem", "A");
    const b = await rig.engine.createDocument("poem", "B");
    rig.transport.script("create", failure(), failure(), failure(), failure());
    await rig.engine.flush();
    expect(rig.transport.calls).toHaveLength(2);
    expect(rig.engine.getDocument(a.localId)?.syncState).toBe(state);
    expect(rig.engine.getDocument(b.localId)?.syncState).toBe(state);
  });
});

describe("answers", () => {
  it("a create answered created false with the same text is adopted as synced", async () => {
    const rig = await createEngineRig();
    const doc = await rig.engine.createDocument("poem", "", text("x"));
    rig.transport.script("create", {
      answer: { document: serverRecord({ id: 20, rev: 3, title: "Untitled draft", text: "x" }), created: false, createdRev: 3 },
    });
    await rig.clock.advance(800);
    expect(rig.engine.getDocument(doc.localId)).toMatchObject({ id: 20, serverRev: 3, dirty: false, syncState: "synced" });
    expect(rig.store.listPendingOps()).toEqual([]);
    expect(eventsNamed(rig.telemetry, "sync_save_ok")[0]).toMatchObject({ outcome: "noop", attempts: 1 });
    expect(rig.transport.calls[0]?.body).toEqual({
      clientId: doc.localId,
      kind: "poem",
      title: "Untitled draft",
      contentJson: text("x"),
    });
  });

  it("a create answered created false with other text and the device ahead becomes a conflict", async () => {
    const rig = await createEngineRig();
    const doc = await rig.engine.createDocument("poem", "", text("mine"));
    const held = deferred<unknown>();
    rig.transport.script("create", { hold: held.promise });
    await rig.clock.advance(800);
    await rig.engine.edit(doc.localId, { contentJson: text("mine, later") });
    held.resolve({
      document: serverRecord({ id: 20, rev: 5, title: "Untitled draft", text: "theirs" }),
      created: false,
      createdRev: 3,
    });
    await settleAll();
    expect(rig.engine.getDocument(doc.localId)).toMatchObject({
      id: 20,
      syncState: "conflict",
      conflict: { preserved: false, conflictVersionId: null },
    });
  });

  it("resolving while the writer keeps typing keeps the newer text and queues a save", async () => {
    const rig = await rigWith(
      syncedPiece({ dirty: true, syncState: "conflict", contentJson: text("my ferry"), conflict: conflictRecord }),
    );
    const held = deferred<unknown>();
    const save = deferred<unknown>();
    rig.transport.script("resolve", { hold: held.promise });
    rig.transport.script("save", { hold: save.promise });
    await rig.engine.resolveConflict("p1", "keep_mine");
    await settleAll();
    expect(rig.transport.calls[0]).toMatchObject({
      method: "resolve",
      body: { choice: "keep_mine", contentJson: text("my ferry") },
    });

    await rig.engine.edit("p1", { contentJson: text("my ferry, later") });
    expect(opsOf(rig).map((op) => op.type)).toEqual(["resolve"]);
    held.resolve({ document: serverRecord({ rev: 7, text: "my ferry" }), appliedRev: 7 });
    await settleAll();

    expect(rig.engine.getDocument("p1")).toMatchObject({
      conflict: null,
      dirty: true,
      syncState: "syncing",
      serverRev: 7,
      contentJson: text("my ferry, later"),
    });
    expect(opsOf(rig)).toEqual([expect.objectContaining({ type: "save", baseRev: 7 })]);
    expect(eventsNamed(rig.telemetry, "sync_conflict_resolved")).toEqual([expect.objectContaining({ choice: "keep_mine" })]);
    save.resolve({ outcome: "saved", rev: 8 });
    await settleAll();
    expect(rig.transport.calls[1]).toMatchObject({ method: "save", body: { baseRev: 7, contentJson: text("my ferry, later") } });
    expect(rig.engine.getDocument("p1")?.syncState).toBe("synced");
  });

  it("choosing keep mine twice offline only rewrites the one resolve", async () => {
    const rig = await rigWith(syncedPiece({ dirty: true, syncState: "conflict", conflict: conflictRecord }));
    await rig.engine.setOnline(false);
    await rig.engine.resolveConflict("p1", "keep_mine");
    await rig.engine.edit("p1", { contentJson: text("again") });
    await rig.engine.resolveConflict("p1", "keep_mine");
    const ops = opsOf(rig);
    expect(ops.map((op) => op.type)).toEqual(["resolve"]);
    expect(ops[0]?.payload).toMatchObject({ contentJson: text("again") });
    expect(rig.engine.getDocument("p1")?.syncState).toBe("conflict");
  });

  it.each([
    ["preserved and untouched", true, "my ferry", "synced"],
    ["not preserved", false, "my ferry", "conflict"],
    ["typed on since", true, "my ferry, more", "conflict"],
  ] as const)("use the other version when %s", async (_, preserved, current, state) => {
    const rig = await rigWith(
      syncedPiece({
        dirty: true,
        syncState: "conflict",
        contentJson: text(current),
        conflict: { ...conflictRecord, preserved },
      }),
    );
    const doc = await rig.engine.resolveConflict("p1", "keep_server");
    expect(doc.syncState).toBe(state);
    if (state === "synced") expect(doc.contentJson).toEqual(text("their ferry"));
    else expect(doc.conflict?.blocked).toBe("unpreserved_local");
    expect(rig.transport.calls).toEqual([]);
  });

  it("an archive answer revealing a newer revision while text is unsent becomes an unpreserved conflict", async () => {
    const rig = await rigWith(syncedPiece());
    const held = deferred<unknown>();
    rig.transport.script("archive", { hold: held.promise });
    await rig.engine.archive("p1", true);
    await rig.clock.advance(800);
    expect(rig.transport.calls[0]).toMatchObject({ method: "archive", id: 12, body: { archived: true } });

    await rig.engine.edit("p1", { contentJson: text("unsent words") });
    held.resolve({ document: serverRecord({ rev: 6, text: "changed elsewhere", archivedAt: "2025-03-01T10:00:01.000Z" }) });
    await settleAll();

    expect(rig.engine.getDocument("p1")).toMatchObject({
      syncState: "conflict",
      dirty: true,
      contentJson: text("unsent words"),
      conflict: { preserved: false, conflictVersionId: null, server: { rev: 6 } },
    });
    expect(opsOf(rig).map((op) => op.type)).toEqual(["save"]);
    await rig.clock.advance(60000);
    expect(rig.transport.calls).toHaveLength(1);
  });

  it("an archive answered with the same revision is adopted without touching the text", async () => {
    const rig = await rigWith(syncedPiece());
    rig.transport.script("archive", {
      answer: {
        document: serverRecord({ rev: 4, archivedAt: "2025-03-01T10:00:00.500Z", updatedAt: "2025-03-01T10:00:00.500Z" }),
      },
    });
    const doc = await rig.engine.archive("p1", true);
    expect(doc.archivedAt).toBe("2025-03-01T10:00:00.000Z");
    await rig.clock.advance(800);
    expect(rig.engine.getDocument("p1")).toMatchObject({
      syncState: "synced",
      dirty: false,
      archivedAt: "2025-03-01T10:00:00.500Z",
    });
  });

  it.each([
    ["older than the adopted revision", 4, 4],
    ["the adopted revision", 6, 6],
  ] as const)("typing on a revision %s sends that base", async (_, typedOnRev, base) => {
    const rig = await rigWith(syncedPiece({ serverRev: 6, adoptedRev: 6 }));
    rig.transport.script("save", {
      answer: { outcome: "conflict", server: serverRecord({ rev: 6 }), conflictVersionId: 40, preserved: true },
    });
    await rig.engine.edit("p1", { contentJson: text("typed on old") }, { typedOnRev });
    await rig.clock.advance(800);
    expect(rig.transport.calls[0]?.body).toMatchObject({ baseRev: base });
    expect(rig.engine.getDocument("p1")).toMatchObject({
      syncState: "conflict",
      conflict: { preserved: true, conflictVersionId: 40 },
    });
    expect(rig.engine.getDocument("p1")?.pendingBaseRev ?? null).toBeNull();
  });

  it("a conflict answer is not marked preserved when the writer typed during the save", async () => {
    const rig = await rigWith(syncedPiece());
    const held = deferred<unknown>();
    rig.transport.script("save", { hold: held.promise });
    await rig.engine.edit("p1", { contentJson: text("first") });
    await rig.clock.advance(800);
    await rig.engine.edit("p1", { contentJson: text("first and more") });
    held.resolve({ outcome: "conflict", server: serverRecord({ rev: 5 }), conflictVersionId: 41, preserved: true });
    await settleAll();
    expect(rig.engine.getDocument("p1")?.conflict).toMatchObject({
      preserved: false,
      mine: { contentJson: text("first and more") },
    });
    expect(eventsNamed(rig.telemetry, "sync_save_conflict")[0]?.preserved).toBe(true);
  });
});

describe("recovery", () => {
  it.each([
    ["answered and stored before the stop", 4, 0, []],
    ["not yet answered", 5, 1, ["save"]],
  ] as const)("a sent save %s", async (_, base, replayed, sent) => {
    const rig = await rigWith(syncedPiece({ serverRev: 5 }));
    await rig.store.putPendingOp(matchingSave("op-00000001", 1, { attempts: 1, baseRev: base }));
    rig.transport.script("save", { answer: { outcome: "saved", rev: 6 } });
    const counts = await rig.engine.recover();
    expect(counts).toEqual({ replayed, reminted: 0 });
    await rig.engine.flush();
    expect(rig.transport.calls.map((call) => call.method)).toEqual(sent);
    expect(eventsNamed(rig.telemetry, "sync_recovered")).toEqual([expect.objectContaining({ replayed })]);
  });

  it("rebuilds the document of a create whose piece is missing, and reminted dirty pieces", async () => {
    const rig = await rigWith(syncedPiece({ localId: "p2", id: 13, dirty: true, syncState: "syncing" }));
    await rig.store.putPendingOp({
      opId: "lost-piece-1",
      localId: "lost-piece-1",
      type: "create",
      baseRev: null,
      createdAt: "2025-02-01T09:00:00.000Z",
      attempts: 1,
      seq: 1,
      payload: { type: "create", kind: "story", title: "Lost", contentJson: text("saved words") },
    });
    const counts = await rig.engine.recover();
    expect(counts).toEqual({ replayed: 1, reminted: 1 });
    expect(rig.engine.getDocument("lost-piece-1")).toMatchObject({
      kind: "story",
      title: "Lost",
      body: "saved words",
      dirty: true,
      syncState: "pending",
      editedAt: "2025-02-01T09:00:00.000Z",
    });
    expect(rig.engine.getDocument("p2")?.syncState).toBe("pending");
    expect(opsOf(rig, "p2").map((op) => op.type)).toEqual(["save"]);
  });

  it("a stop right after a create was answered and stored does not create twice", async () => {
    let rig = await createEngineRig();
    const doc = await rig.engine.createDocument("poem", "Tide", text("low"));
    const held = deferred<unknown>();
    rig.transport.script("create", { hold: held.promise });
    await rig.clock.advance(800);
    rig = await rig.restart();
    // The first run's create reached the service; the new run's create is answered created false.
    rig.transport.script("create", {
      answer: { document: serverRecord({ id: 30, rev: 1, title: "Tide", text: "low" }), created: false, createdRev: 1 },
    });
    await rig.engine.recover();
    await rig.engine.flush();
    expect(rig.engine.getDocument(doc.localId)).toMatchObject({ id: 30, syncState: "synced" });
    expect(rig.store.listPendingOps()).toEqual([]);
  });
});

describe("pulling", () => {
  const listOf = (records: ReturnType<typeof serverRecord>[], purged: { id: number; purgedAt: string }[] = []) => ({
    answer: {
      documents: records.map(({ ownerId: _o, contentJson: _c, body: _b, formSlug: _f, ...summary }) => summary),
      serverTime: "2025-03-01T10:00:00.000Z",
      purged,
    },
  });

  it("adopts new and changed pieces and leaves dirty ones", async () => {
    const rig = await rigWith(
      syncedPiece(),
      syncedPiece({ localId: "p2", id: 13, dirty: true, syncState: "pending", contentJson: text("mine") }),
    );
    await rig.store.putPendingOp(pendingSave("op-00000002", "p2", 1));
    await rig.engine.setOnline(false);
    await rig.engine.setOnline(true).catch(() => undefined);
    rig.transport.calls.length = 0;
    rig.transport.script(
      "list",
      listOf([
        serverRecord({ rev: 5, text: "newer" }),
        serverRecord({ id: 13, rev: 9 }),
        serverRecord({ id: 14, rev: 1, text: "new" }),
      ]),
    );
    rig.transport.script("load", { answer: { document: serverRecord({ rev: 5, text: "newer" }) } });
    rig.transport.script("load", { answer: { document: serverRecord({ id: 14, rev: 1, text: "new" }) } });
    await rig.engine.pullAll();
    expect(rig.engine.getDocument("p1")).toMatchObject({ serverRev: 5, contentJson: text("newer"), adoptedRev: 5 });
    expect(rig.engine.getDocument("p2")?.contentJson).toEqual(text("mine"));
    expect(rig.store.findByServerId(14)).toMatchObject({ body: "new", syncState: "synced" });
    expect(eventsNamed(rig.telemetry, "sync_pull_ok")).toEqual([expect.objectContaining({ documents: 3 })]);
  });

  it.each([
    ["every load answers", false],
    ["the last load fails", true],
  ])("a pull writes the file once for the records it took in when %s", async (_, lastFails) => {
    const rig = await rigWith();
    const records = [11, 12, 13].map((id) => serverRecord({ id, rev: 1, text: `piece ${id}` }));
    rig.transport.script("list", listOf(records));
    rig.transport.script("load", { answer: { document: records[0] } }, { answer: { document: records[1] } });
    rig.transport.script("load", lastFails ? transportFailure("network") : { answer: { document: records[2] } });
    const writesBefore = rig.host.writes.length;

    const pulling = rig.engine.pullAll();
    if (lastFails) await expect(pulling).rejects.toMatchObject({ kind: "network" });
    else await pulling;

    expect(rig.host.writes.length - writesBefore).toBe(1);
    const written = Object.values(
      JSON.parse(rig.host.writes.at(-1)?.contents ?? "{}").documents as Record<string, { id: number }>,
    );
    expect(written.map((doc) => doc.id).sort()).toEqual(lastFails ? [11, 12] : [11, 12, 13]);
  });

  it("trash state from the list reaches a clean piece without changing its text", async () => {
    const rig = await rigWith(syncedPiece());
    const deletedAt = "2025-03-01T10:00:05.000Z";
    rig.transport.script("list", listOf([serverRecord({ deletedAt, updatedAt: deletedAt })]));
    await rig.engine.pullAll();
    expect(rig.engine.getDocument("p1")).toMatchObject({
      deletedAt,
      filingUpdatedAt: deletedAt,
      contentJson: text("their ferry"),
    });
    expect(rig.engine.listDocuments()).toEqual([]);
    expect(rig.engine.listDocuments({ includeDeleted: true })).toHaveLength(1);
  });

  it.each([
    ["clean", false, null, 0, 1],
    ["holding unsent edits", true, null, 1, 0],
    ["open in the editor", false, "open", 1, 0],
  ] as const)("a purged piece %s", async (_, dirty, open, remaining, pruned) => {
    const rig = await rigWith(syncedPiece({ dirty, syncState: dirty ? "pending" : "synced" }));
    if (dirty) await rig.store.putPendingOp(pendingSave("op-00000003", "p1", 1));
    if (open) rig.engine.registerOpen("p1");
    await rig.engine.setOnline(false);
    rig.engine.setOnline(true).catch(() => undefined);
    rig.transport.script("save", transportFailure("network"));
    await settleAll();
    rig.transport.script("list", listOf([], [{ id: 12, purgedAt: "2025-03-01T09:59:00.000Z" }]));
    await rig.engine.pullAll();
    expect(rig.store.listDocuments()).toHaveLength(remaining);
    if (remaining > 0) {
      expect(rig.engine.getDocument("p1")?.serverGoneAt).toBe("2025-03-01T10:00:00.000Z");
      expect(rig.engine.listDocuments().map((doc) => doc.localId)).toEqual(["p1"]);
    } else {
      expect(rig.events).toContainEqual({ type: "removed", localId: "p1" });
    }
    expect(eventsNamed(rig.telemetry, "sync_gone")[0]).toMatchObject({ pruned });
  });

  it("probes a piece missing from the list: 404 marks it gone, a network failure stops probing and rotates", async () => {
    const rig = await rigWith(syncedPiece(), syncedPiece({ localId: "p2", id: 13 }), syncedPiece({ localId: "p3", id: 14 }));
    rig.transport.script("list", listOf([]));
    rig.transport.script("load", transportFailure("http_4xx", 404, "not_found"), transportFailure("network"));
    await rig.engine.pullAll();
    expect(rig.transport.calls.filter((call) => call.method === "load").map((call) => call.id)).toEqual([12, 13]);
    expect(rig.engine.getDocument("p1")?.serverGoneAt).not.toBeUndefined();
    expect(rig.engine.getDocument("p2")?.serverGoneAt ?? null).toBeNull();

    rig.transport.calls.length = 0;
    rig.transport.script("list", listOf([]));
    rig.transport.script(
      "load",
      { answer: { document: serverRecord({ id: 14 }) } },
      { answer: { document: serverRecord({ id: 13 }) } },
    );
    await rig.engine.pullAll();
    // p3 was never left unanswered, so it goes before p2; p1 is gone for less than a day.
    expect(rig.transport.calls.filter((call) => call.method === "load").map((call) => call.id)).toEqual([14, 13]);
  });

  it("probes at most 20 pieces in one pull", async () => {
    const docs = Array.from({ length: 25 }, (_, i) => syncedPiece({ localId: `p${i}`, id: 100 + i }));
    const rig = await rigWith(...docs);
    rig.transport.script("list", listOf([]));
    rig.transport.script("load", ...docs.map((doc) => ({ answer: { document: serverRecord({ id: doc.id as number }) } })));
    await rig.engine.pullAll();
    expect(rig.transport.calls.filter((call) => call.method === "load")).toHaveLength(20);
  });

  it("a gone piece listed again returns and its queue is sent", async () => {
    const rig = await rigWith(syncedPiece({ serverGoneAt: "2025-03-01T09:00:00.000Z", dirty: true, syncState: "pending" }));
    await rig.store.putPendingOp(matchingSave("op-00000004", 1));
    rig.transport.script("list", listOf([serverRecord()]));
    rig.transport.script("save", { answer: { outcome: "saved", rev: 5 } });
    await rig.engine.pullAll();
    expect(rig.engine.getDocument("p1")?.serverGoneAt ?? null).toBeNull();
    await rig.clock.advance(800);
    expect(rig.engine.getDocument("p1")).toMatchObject({ syncState: "synced", serverRev: 5 });
  });

  it("skips unknown pieces while a sent create is unacknowledged", async () => {
    const rig = await createEngineRig();
    const doc = await rig.engine.createDocument("poem", "Tide");
    rig.transport.script("create", transportFailure("timeout"));
    await rig.clock.advance(800);
    rig.transport.script("list", listOf([serverRecord({ id: 30 })]));
    await rig.engine.pullAll();
    expect(rig.store.findByServerId(30)).toBeNull();
    expect(rig.store.listDocuments().map((stored) => stored.localId)).toEqual([doc.localId]);
  });

  it("a failed list fails the pull and records it", async () => {
    const rig = await rigWith(syncedPiece());
    rig.transport.script("list", transportFailure("http_5xx", 503, "retry_later"));
    await expect(rig.engine.pullAll()).rejects.toBeInstanceOf(TransportError);
    expect(eventsNamed(rig.telemetry, "sync_pull_failed")).toEqual([expect.objectContaining({ errorKind: "http_5xx" })]);
    expect(rig.engine.getDocument("p1")).toEqual(syncedPiece());
  });

  it("pull of one piece answers null for 404", async () => {
    const rig = await createEngineRig();
    rig.transport.script("load", transportFailure("http_4xx", 404, "not_found"));
    expect(await rig.engine.pull(40)).toBeNull();
  });
});

describe("keep as new", () => {
  const gone = (changes: Partial<StoredDocument> = {}) =>
    syncedPiece({
      serverGoneAt: "2025-03-01T09:00:00.000Z",
      dirty: true,
      syncState: "pending",
      projectId: 3,
      formSlug: "sonnet",
      ...changes,
    });

  it("copies a gone piece into a new one queued for creation", async () => {
    const rig = await rigWith(gone());
    const result = await rig.engine.keepAsNew("p1");
    expect(result?.filing).toEqual({ projectId: 3, formSlug: "sonnet" });
    const target = rig.engine.getDocument(result?.localId as string);
    expect(target).toMatchObject({ id: null, contentJson: text("their ferry"), projectId: null, syncState: "pending" });
    expect(rig.engine.getDocument("p1")).toBeNull();
    expect(rig.events).toContainEqual({ type: "kept", from: "p1", to: result?.localId });
    expect(rig.store.listPendingOps().map((op) => op.type)).toEqual(["create"]);
  });

  it("refuses a piece the service still has", async () => {
    const rig = await rigWith(syncedPiece());
    await expect(rig.engine.keepAsNew("p1")).rejects.toThrow(
      "writing-core: keepAsNew is for a document the server no longer has (p1)",
    );
  });

  it("a stop between marking the source and deleting it is finished at the next start", async () => {
    const target = storedDocument("t1", { contentJson: text("their ferry"), body: "their ferry" });
    const rig = await rigWith(gone({ keptAs: "t1" }), target);
    await rig.engine.recover();
    expect(rig.engine.getDocument("p1")).toBeNull();
    expect(rig.store.listDocuments().map((doc) => doc.localId)).toEqual(["t1"]);
    expect(rig.store.listPendingOps().map((op) => [op.localId, op.type])).toEqual([["t1", "create"]]);
    expect(rig.events).toContainEqual({ type: "kept", from: "p1", to: "t1" });
  });

  it("a target whose text diverged is kept as a piece of its own", async () => {
    const target = storedDocument("t1", { contentJson: text("something else"), dirty: false, syncState: "synced" });
    const rig = await rigWith(gone({ keptAs: "t1" }), target);
    await rig.engine.recover();
    expect(rig.engine.getDocument("p1")?.keptAs ?? null).toBeNull();
    expect(rig.engine.getDocument("t1")).toMatchObject({ dirty: true, syncState: "pending" });
    expect(opsOf(rig, "t1")).toEqual([expect.objectContaining({ type: "create", attempts: 1 })]);
  });

  it("a kept piece still open stays listed until released, then the keep finishes", async () => {
    const target = storedDocument("t1", { contentJson: text("their ferry"), body: "their ferry" });
    const rig = await rigWith(gone({ keptAs: "t1" }), target);
    rig.engine.registerOpen("p1");
    expect(
      rig.engine
        .listDocuments()
        .map((doc) => doc.localId)
        .sort(),
    ).toEqual(["p1", "t1"]);
    rig.engine.releaseOpen("p1");
    await settleAll();
    expect(rig.engine.getDocument("p1")).toBeNull();
    expect(rig.events).toContainEqual({ type: "kept", from: "p1", to: "t1" });
  });
});

describe("forget, filing and telemetry", () => {
  it.each([
    ["onlyIfGone on a gone piece", { onlyIfGone: true }, { serverGoneAt: "2025-03-01T09:00:00.000Z" }, true],
    ["onlyIfGone on a present piece", { onlyIfGone: true }, {}, false],
    ["onlyIfSent on a dirty piece", { onlyIfSent: true }, { dirty: true }, false],
    ["onlyIfSent on a synced piece", { onlyIfSent: true }, {}, true],
  ] as const)("forget with %s", async (_, options, changes, forgotten) => {
    const rig = await rigWith(syncedPiece(changes));
    expect(await rig.engine.forgetDocument("p1", options)).toBe(forgotten);
    expect(rig.engine.getDocument("p1") === null).toBe(forgotten);
  });

  it("adoptFiling skips unknown, unreadable and older entries", async () => {
    const rig = await rigWith(
      syncedPiece({ filingUpdatedAt: "2025-03-01T10:00:00.000Z" }),
      syncedPiece({ localId: "p2", id: 13 }),
    );
    const counts = await rig.engine.adoptFiling([
      { id: 12, projectId: 5, updatedAt: "2025-03-01T09:00:00.000Z" },
      { id: 13, projectId: 5, updatedAt: "2025-03-01T11:00:00.000Z" },
      { id: 99, projectId: 5, updatedAt: "2025-03-01T11:00:00.000Z" },
      { id: 13, archivedAt: null, updatedAt: "not a time" },
    ]);
    expect(counts).toEqual({ adopted: 1, skipped: 3 });
    expect(rig.engine.getDocument("p1")?.projectId).toBeNull();
    expect(rig.engine.getDocument("p2")).toMatchObject({ projectId: 5, syncState: "synced", dirty: false });
  });

  it("markDeleted and markRestored respect a later filing time", async () => {
    const rig = await rigWith(syncedPiece({ filingUpdatedAt: "2025-03-01T10:00:00.000Z" }));
    await rig.engine.markDeleted("p1", "2025-03-01T09:00:00.000Z", "2025-03-01T09:00:00.000Z");
    expect(rig.engine.getDocument("p1")?.deletedAt ?? null).toBeNull();
    await rig.engine.markDeleted("p1", "2025-03-01T11:00:00.000Z", "2025-03-01T11:00:00.000Z");
    expect(rig.engine.getDocument("p1")).toMatchObject({
      deletedAt: "2025-03-01T11:00:00.000Z",
      filingUpdatedAt: "2025-03-01T11:00:00.000Z",
    });
    await rig.engine.markRestored("p1");
    expect(rig.engine.getDocument("p1")?.deletedAt).toBeNull();
    await expect(rig.engine.markRestored("nope")).rejects.toThrow("writing-core: unknown document nope");
  });

  it("an event carrying a forbidden key is replaced, and a throwing recorder is ignored", async () => {
    const recorded: unknown[] = [];
    const rig = await createEngineRig({
      telemetry: {
        record: (event) => {
          recorded.push(event);
          throw new Error("recorder down");
        },
      },
    });
    await rig.engine.createDocument("poem", "x");
    expect(recorded).toContainEqual(expect.objectContaining({ event: "sync_queue_depth", depth: 1 }));
    expect(JSON.stringify(recorded)).not.toContain("contentJson");
  });

  it("after dispose nothing is sent and no event goes out", async () => {
    const rig = await rigWith(syncedPiece());
    await rig.engine.edit("p1", { contentJson: text("a") });
    const before = rig.events.length;
    rig.engine.dispose();
    await rig.clock.advance(5000);
    expect(rig.transport.calls).toEqual([]);
    expect(rig.events).toHaveLength(before);
  });

  it("edit of an unknown piece fails with the engine's prefix", async () => {
    const rig = await createEngineRig();
    await expect(rig.engine.edit("nope", { title: "x" })).rejects.toThrow("writing-core: unknown document nope");
  });
});
