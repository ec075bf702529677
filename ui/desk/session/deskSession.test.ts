import { describe, expect, it } from "vitest";
import type { TelemetryEvent } from "../../platform/telemetry/events";
import {
  StorageCorruptError,
  StoreOwnerMismatchError,
  StoreUnreadableError,
  deskStoreFileName,
  documentOfText,
  openDeskStore,
} from "../../sync";
import { storedDocument } from "../../sync/deskStoreFixtures";
import { createMemoryDeskStoreHost } from "../../sync/memoryDeskStoreHost";
import { TransportError } from "../../service/errors";
import {
  createManualClock,
  createScriptedTransport,
  serverRecord,
  settleAll,
  transportFailure,
  type ScriptedTransport,
} from "../../sync/syncEngineTesting";
import { createDeskSession, type DeskSessionDeps } from "./deskSession";
import { OWNER_MISMATCH_MESSAGE, START_FAILED_MESSAGE, UNREADABLE_MESSAGE } from "./startFailure";

const owner = { origin: "http://127.0.0.1:3022", userId: "7" };

function rig(overrides: Partial<DeskSessionDeps> = {}, online = true) {
  const clock = createManualClock();
  const host = createMemoryDeskStoreHost();
  const transport: ScriptedTransport = createScriptedTransport();
  const events: TelemetryEvent[] = [];
  const closed: string[] = [];
  const handlers: { close?: () => void; connectivity?: (online: boolean) => void } = {};
  const deps: DeskSessionDeps = {
    openStore: () => openDeskStore(owner, host),
    createTransport: () => transport,
    record: (event) => events.push(event),
    setSignedIn: () => undefined,
    platformOnline: () => online,
    onConnectivity: (handler) => {
      handlers.connectivity = handler;
      return () => undefined;
    },
    onWindowFocus: () => () => undefined,
    onCloseRequested: (handler) => {
      handlers.close = handler;
      return () => undefined;
    },
    onPageFocus: () => () => undefined,
    savePreferences: async () => void closed.push("prefs"),
    destroyWindow: async () => void closed.push("destroyed"),
    now: clock.now,
    setTimeout: (run, ms) => clock.setTimeout(run, ms),
    clearTimeout: (handle) => clock.clearTimeout(handle),
    engineOptions: {
      now: clock.now,
      scheduler: clock,
      newId: (() => {
        let n = 0;
        return () => `piece-${++n}-abcdef`;
      })(),
    },
    ...overrides,
  };
  const session = createDeskSession(deps);
  return { session, clock, host, transport, events, closed, handlers };
}

const emptyList = { answer: { documents: [], serverTime: "2025-03-01T10:00:00.000Z", purged: [] } };

describe("desk session start", () => {
  it.each([
    ["another account's file", new StoreOwnerMismatchError(), "storage_owner_mismatch", OWNER_MISMATCH_MESSAGE],
    ["an unreadable file", new StoreUnreadableError(), "storage_unreadable", UNREADABLE_MESSAGE],
    ["a corrupt document", new StorageCorruptError("p1"), "storage_corrupt", UNREADABLE_MESSAGE],
    ["a host failure", "store_io", "storage_io", UNREADABLE_MESSAGE],
    ["anything else", new TypeError("boom"), "engine_start_failed", START_FAILED_MESSAGE],
  ])("with %s the desk is unavailable", async (_, failure, name, message) => {
    const { session, events } = rig({ openStore: () => Promise.reject(failure) });
    await session.start();
    expect(session.view()).toMatchObject({ status: "unavailable", error: message });
    expect(events).toContainEqual(expect.objectContaining({ event: "app_error", name, fatal: true, area: "storage" }));
    expect(session.engine()).toBeNull();
  });

  it("a file of another account is left untouched", async () => {
    const host = createMemoryDeskStoreHost({
      [deskStoreFileName(owner)]: JSON.stringify({ owner: { ...owner, userId: "8" }, documents: {} }),
    });
    const before = new Map(host.files);
    const { session } = rig({ openStore: () => openDeskStore(owner, host) });
    await session.start();
    expect(session.view().error).toBe(OWNER_MISMATCH_MESSAGE);
    expect(host.files).toEqual(before);
  });

  it("a start while offline recovers, sends nothing, lists and stamps the pull; going online flushes and pulls", async () => {
    const { session, transport, handlers, host } = rig({}, false);
    const store = await openDeskStore(owner, host);
    await store.putPendingOp({
      opId: "piece-old-1",
      localId: "piece-old-1",
      type: "create",
      baseRev: null,
      createdAt: "2025-03-01T09:00:00.000Z",
      attempts: 0,
      seq: 1,
      payload: { type: "create", kind: "poem", title: "Kept", contentJson: documentOfText("kept words") },
    });
    await session.start();
    expect(session.view()).toMatchObject({ status: "ready", online: false, queueDepth: 1, waitingToSend: 1 });
    expect(session.view().documents.map((doc) => doc.localId)).toEqual(["piece-old-1"]);
    expect(session.view().lastPullAt).toBe("2025-03-01T10:00:00.000Z");
    expect(transport.calls).toEqual([]);

    transport.script("create", {
      answer: { document: serverRecord({ id: 40, rev: 1, title: "Kept", text: "kept words" }), created: true, createdRev: 1 },
    });
    transport.script("list", { answer: { documents: [], serverTime: "2025-03-01T10:00:00.000Z", purged: [] } });
    transport.script("load", { answer: { document: serverRecord({ id: 40, rev: 1, title: "Kept", text: "kept words" }) } });
    handlers.connectivity?.(true);
    await settleAll();
    expect(transport.calls.map((call) => call.method).slice(0, 2)).toEqual(["create", "list"]);
    expect(session.view()).toMatchObject({ online: true, queueDepth: 0, waitingToSend: 0 });
  });
});

describe("desk session refresh", () => {
  it("records each pull once, as it went", async () => {
    const { session, transport, events } = rig();
    transport.script("list", emptyList);
    await session.start();
    transport.script("list", transportFailure("network"));
    await session.refresh();
    expect(events.filter((event) => event.event.startsWith("sync_pull_")).map((event) => event.event)).toEqual([
      "sync_pull_ok",
      "sync_pull_failed",
    ]);
  });
});

describe("desk session close", () => {
  it("closes after 3000 ms when a save is stuck, and the next start sends it", async () => {
    const { session, transport, clock, events, closed, host } = rig();
    transport.script("list", emptyList);
    await session.start();
    const doc = await session.createDocument("poem");
    transport.script("create", { hold: new Promise(() => undefined) });
    const closing = session.closeWindow();
    await settleAll();
    expect(closed).toEqual([]);
    await clock.advance(2999);
    expect(closed).toEqual([]);
    await clock.advance(1);
    await closing;
    expect(closed).toEqual(["prefs", "destroyed"]);
    expect(events).toContainEqual(expect.objectContaining({ event: "app_error", name: "close_send_timed_out", area: "sync" }));
    session.stop();

    // The next run of the program reads the file again and sends the piece.
    const next = rig({ openStore: () => openDeskStore(owner, createMemoryDeskStoreHost(Object.fromEntries(host.files))) });
    next.transport.script("create", {
      answer: { document: serverRecord({ id: 41, rev: 1, title: "Untitled draft", text: "" }), created: true, createdRev: 1 },
    });
    next.transport.script("list", emptyList);
    await next.session.start();
    expect(next.transport.calls[0]).toMatchObject({ method: "create", body: { clientId: doc?.localId } });
  });

  it("runs the before-close steps first and ignores their failures", async () => {
    const { session, transport, closed, events } = rig();
    transport.script("list", emptyList);
    await session.start();
    session.registerBeforeClose(() => void closed.push("save-now"));
    session.registerBeforeClose(() => Promise.reject(new Error("editor gone")));
    await session.closeWindow();
    expect(closed).toEqual(["save-now", "prefs", "destroyed"]);
    expect(events.some((event) => event.event === "app_error" && event.name === "close_send_timed_out")).toBe(false);
    expect(events).toContainEqual(expect.objectContaining({ event: "app_background" }));
  });
});

describe("the open editor's hand-over", () => {
  const lastLine = documentOfText("the heron lifts, and the reeds close behind it");
  it.each([
    ["the close sequence", (session: ReturnType<typeof rig>["session"]) => session.closeWindow()],
    ["a flush the writer asks for", (session: ReturnType<typeof rig>["session"]) => session.flush()],
  ])("gives the last keystrokes to the engine before %s sends", async (_name, run) => {
    const { session, transport } = rig();
    transport.script("list", emptyList);
    await session.start();
    const doc = (await session.createDocument("poem"))!;
    const order: string[] = [];
    session.registerBeforeClose(() => void order.push("before-close step"));
    const unregister = session.registerOpenPiece(doc.localId, async () => {
      order.push("hand-over");
      await session.edit(doc.localId, { contentJson: lastLine });
    });
    // A second editor whose store write failed does not stop the first one's words.
    session.registerOpenPiece("piece-gone-abcdef", () => Promise.reject(new Error("store_io")));
    transport.script("create", {
      answer: { document: serverRecord({ id: 52, rev: 1, title: "Untitled draft", text: "" }), created: true, createdRev: 1 },
    });
    await run(session);
    expect(order[0]).toBe("hand-over");
    expect(transport.calls.find((call) => call.method === "create")?.body).toMatchObject({
      clientId: doc.localId,
      contentJson: lastLine,
    });
    unregister();
    expect(session.handOverOf(doc.localId)).toBeNull();
  });
});

describe("guarded edit", () => {
  it("never overwrites a stored document the editor cannot represent", async () => {
    const { session, transport, events, host } = rig();
    const store = await openDeskStore(owner, host);
    const odd = {
      type: "doc",
      content: [{ type: "heading", attrs: { level: 2 }, content: [{ type: "text", text: "A heading" }] }],
    };
    await store.putDocument({
      id: null,
      localId: "odd-1",
      kind: "poem",
      title: "Odd",
      contentJson: odd as never,
      body: "A heading",
      serverRev: null,
      dirty: false,
      syncState: "synced",
      conflict: null,
      projectId: null,
      formSlug: null,
      archivedAt: null,
      editedAt: "2025-03-01T09:00:00.000Z",
      updatedAt: "2025-03-01T09:00:00.000Z",
      lastError: null,
    });
    transport.script("create", transportAnswerNever());
    transport.script("list", emptyList);
    await session.start();
    await expect(session.edit("odd-1", { contentJson: documentOfText("new") })).rejects.toThrow(
      "document odd-1 cannot be written by this app",
    );
    expect(session.storedDocument("odd-1")?.contentJson).toEqual(odd);
    expect(events).toContainEqual(expect.objectContaining({ name: "unsupported_document_write_refused", area: "editor" }));
  });

  it("the editor's last commit after the desk closed still lands in the store", async () => {
    const { session, transport, host } = rig({}, false);
    transport.script("list", emptyList);
    await session.start();
    const doc = await session.createDocument("poem");
    session.stop();
    await session.edit(doc?.localId as string, { contentJson: documentOfText("last words") });
    const reopened = await openDeskStore(owner, createMemoryDeskStoreHost(Object.fromEntries(host.files)));
    expect(reopened.getDocument(doc?.localId as string)?.contentJson).toEqual(documentOfText("last words"));
  });
});

describe("desk session operations", () => {
  async function readyDesk(...docs: Parameters<typeof storedDocument>[]) {
    const desk = rig();
    const store = await openDeskStore(owner, desk.host);
    for (const [localId, changes] of docs) await store.putDocument(storedDocument(localId, changes));
    desk.transport.script("list", emptyList);
    await desk.session.start();
    await settleAll();
    return desk;
  }

  it("a keep asked for while one runs joins it and gets the same filing", async () => {
    const words = documentOfText("only here");
    const desk = await readyDesk([
      "gone-1",
      {
        id: 12,
        serverRev: 3,
        serverGoneAt: "2025-03-01T09:00:00.000Z",
        projectId: 5,
        formSlug: "haiku",
        contentJson: words,
        dirty: true,
        syncState: "pending",
      },
    ]);
    desk.transport.script("create", transportAnswerNever());
    const first = desk.session.keepAsNew("gone-1");
    const second = desk.session.keepAsNew("gone-1");
    expect(desk.session.isKept("gone-1")).toBe(true);
    const [a, b] = await Promise.all([first, second]);
    expect(b).toEqual(a);
    expect(a?.filing).toEqual({ projectId: 5, formSlug: "haiku" });
    expect(desk.session.isKept("gone-1")).toBe(true);
    expect(desk.session.storedDocument(a?.localId as string)?.contentJson).toEqual(words);
  });

  it("version reads go to the piece's service id, and answer null while it has none", async () => {
    const desk = await readyDesk(
      ["sent-1", { id: 31, serverRev: 2 }],
      ["loose-1", { id: null, dirty: true, syncState: "pending" }],
    );
    const listing = { versions: [], capUsed: 0, lockedCount: 0 };
    desk.transport.script("versions", { answer: listing });
    desk.transport.script("version", { answer: { version: null } });
    expect(await desk.session.listVersions("sent-1")).toEqual(listing);
    expect(await desk.session.loadVersion("sent-1", 4)).toEqual({ version: null });
    expect(await desk.session.listVersions("loose-1")).toBeNull();
    expect(await desk.session.loadVersion("missing-1", 4)).toBeNull();
    expect(desk.transport.calls.filter((call) => call.method.startsWith("version"))).toEqual([
      { method: "versions", id: 31, body: undefined },
      { method: "version", id: 31, body: { versionId: 4 } },
    ]);
  });

  it("pull listeners hear refreshes that reached the service, not failed ones", async () => {
    const desk = await readyDesk();
    let heard = 0;
    const off = desk.session.onPulled(() => heard++);
    desk.transport.script("list", emptyList);
    await desk.session.refresh();
    expect(heard).toBe(1);
    desk.transport.script("list", { fail: new TransportError("network", "network", null, null) });
    await desk.session.refresh();
    expect(heard).toBe(1);
    off();
    desk.transport.script("list", emptyList);
    await desk.session.refresh();
    expect(heard).toBe(1);
  });
});

function transportAnswerNever() {
  return { hold: new Promise<unknown>(() => undefined) };
}
