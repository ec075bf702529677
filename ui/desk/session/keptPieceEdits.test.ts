import { describe, expect, it } from "vitest";
import type { TelemetryEvent } from "../../platform/telemetry/events";
import { openDeskStore, type DeskStore } from "../../sync/deskStore";
import { storedDocument } from "../../sync/deskStoreFixtures";
import type { StoredDocument } from "../../sync/deskStoreRecords";
import { createMemoryDeskStoreHost } from "../../sync/memoryDeskStoreHost";
import { createManualClock, createScriptedTransport, eventsNamed } from "../../sync/syncEngineTesting";
import { documentOfText } from "../../sync/textForm";
import { createDeskSession, type DeskSessionDeps } from "./deskSession";

// Edits that arrive for a piece the writer kept as a new piece follow it there.

const text = documentOfText;
const goneAt = "2025-03-01T09:00:00.000Z";

describe("an edit of a piece kept as new", () => {
  const owner = { origin: "http://127.0.0.1:3022", userId: "7" };
  const gonePiece = (localId: string, words: string) =>
    storedDocument(localId, {
      id: localId === "p1" ? 12 : 13,
      serverRev: 4,
      contentJson: text(words),
      body: words,
      serverGoneAt: goneAt,
      dirty: true,
      syncState: "pending",
    });

  async function startDesk(...docs: StoredDocument[]) {
    const clock = createManualClock();
    const host = createMemoryDeskStoreHost();
    const store: DeskStore = await openDeskStore(owner, host);
    for (const doc of docs) await store.putDocument(doc);
    const events: TelemetryEvent[] = [];
    let n = 0;
    const deps: DeskSessionDeps = {
      openStore: () => Promise.resolve(store),
      createTransport: () => createScriptedTransport(),
      record: (event) => events.push(event),
      setSignedIn: () => undefined,
      platformOnline: () => false,
      onConnectivity: () => () => undefined,
      onWindowFocus: () => () => undefined,
      onCloseRequested: () => () => undefined,
      onPageFocus: () => () => undefined,
      savePreferences: async () => undefined,
      destroyWindow: async () => undefined,
      now: clock.now,
      setTimeout: (run, ms) => clock.setTimeout(run, ms),
      clearTimeout: (handle) => clock.clearTimeout(handle),
      engineOptions: { now: clock.now, scheduler: clock, newId: () => `new-${++n}-abcdef` },
    };
    const session = createDeskSession(deps);
    await session.start();
    return { session, store, events };
  }

  type Desk = Awaited<ReturnType<typeof startDesk>>;
  const keepThroughDesk = async (desk: Desk, localId: string) => (await desk.session.keepAsNew(localId))?.localId;
  const keepThroughEngine = async (desk: Desk, localId: string) => (await desk.session.engine()?.keepAsNew(localId))?.localId;

  it.each([
    ["kept through the desk", keepThroughDesk],
    ["kept by the engine and learnt from its event", keepThroughEngine],
  ])("lands on the new piece when %s", async (_, keep) => {
    const desk = await startDesk(gonePiece("p1", "their ferry"));
    const to = await keep(desk, "p1");
    expect(to).toBeTruthy();

    const stored = await desk.session.edit("p1", { contentJson: text("their ferry, after") });

    expect(stored?.localId).toBe(to);
    expect(desk.store.getDocument("p1")).toBeNull();
    expect(desk.store.getDocument(to as string)).toMatchObject({
      id: null,
      contentJson: text("their ferry, after"),
      dirty: true,
      syncState: "pending",
    });
    // The unsent create of the new piece carries the newest words.
    expect(desk.store.listPendingOps().map((op) => [op.localId, op.type, op.payload])).toEqual([
      [to, "create", expect.objectContaining({ contentJson: text("their ferry, after") })],
    ]);
    expect(eventsNamed(desk.events, "app_error")).toEqual([]);
    desk.session.stop();
  });

  it("follows a piece kept twice over", async () => {
    const desk = await startDesk(gonePiece("p1", "their ferry"));
    const first = (await desk.session.keepAsNew("p1"))?.localId as string;
    const middle = desk.store.getDocument(first) as StoredDocument;
    await desk.store.putDocument({ ...middle, serverGoneAt: goneAt });
    const second = (await desk.session.keepAsNew(first))?.localId as string;
    expect(second).not.toBe(first);

    const stored = await desk.session.edit("p1", { title: "Ferry Again" });
    expect(stored?.localId).toBe(second);
    expect(desk.store.getDocument(second)).toMatchObject({ title: "Ferry Again", contentJson: text("their ferry") });
    desk.session.stop();
  });

  it("an edit of a piece that was never kept and no longer exists fails", async () => {
    const desk = await startDesk(gonePiece("p1", "their ferry"));
    await desk.session.keepAsNew("p1");
    await expect(desk.session.edit("other", { title: "x" })).rejects.toThrow("writing-core: unknown document other");
    expect(eventsNamed(desk.events, "app_error")).toEqual([
      expect.objectContaining({ name: "storage_write_failed", fatal: false, area: "storage" }),
    ]);
    desk.session.stop();
  });
});
