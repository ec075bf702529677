import { describe, expect, it } from "vitest";
import type { StoredDocument } from "./deskStoreRecords";
import { syncedPiece } from "./deskStoreFixtures";
import { createEngineRig, serverRecord, settleAll, type EngineRig } from "./syncEngineTesting";
import { documentOfText } from "./textForm";

// Every change of the engine rewrites the whole desk file, so each step of
// the writer's work is one store write: the edit, the mark that its operation
// went out, and the answer.

const text = documentOfText;

function deferred() {
  let resolve!: (value: unknown) => void;
  const promise = new Promise<unknown>((r) => (resolve = r));
  return { promise, resolve };
}

/** The desk file as the host holds it now. */
function fileOf(rig: EngineRig): { documents: Record<string, StoredDocument>; pendingOps?: Record<string, unknown> } {
  return JSON.parse(rig.host.files.get(rig.store.fileName) ?? "{}");
}

/** Runs a step and answers how many store writes it handed to the host. */
async function writesOf(rig: EngineRig, step: () => Promise<unknown>): Promise<number> {
  const before = rig.host.writes.length;
  await step();
  return rig.host.writes.length - before;
}

describe("store writes", () => {
  it.each([
    ["saved", "save", { outcome: "saved", rev: 5, body: "one" }, { syncState: "synced", serverRev: 5, dirty: false }],
    ["noop", "save", { outcome: "noop", rev: 4 }, { syncState: "synced", serverRev: 4, dirty: false }],
    [
      "conflict",
      "save",
      { outcome: "conflict", server: serverRecord({ rev: 6 }), conflictVersionId: 40, preserved: true },
      { syncState: "conflict", dirty: true },
    ],
    [
      "created",
      "create",
      { document: serverRecord({ id: 30, rev: 1, text: "one" }), created: true, createdRev: 1 },
      { syncState: "synced", id: 30, serverRev: 1, dirty: false },
    ],
  ] as const)("an edit is one write, its send one and its %s answer one", async (_, method, answer, after) => {
    const rig = await createEngineRig();
    let localId = "p1";
    if (method === "save") await rig.store.putDocument(syncedPiece());
    else localId = (await rig.engine.createDocument("poem", "Tide", text("o"))).localId;
    const held = deferred();
    rig.transport.script(method, { hold: held.promise });

    expect(await writesOf(rig, () => rig.engine.edit(localId, { contentJson: text("one") }))).toBe(1);
    expect(fileOf(rig).documents[localId]).toMatchObject({ contentJson: text("one"), dirty: true, syncState: "pending" });
    expect(Object.values(fileOf(rig).pendingOps ?? {})).toEqual([
      expect.objectContaining({ type: method, attempts: 0, payload: expect.objectContaining({ contentJson: text("one") }) }),
    ]);

    expect(await writesOf(rig, () => rig.clock.advance(800))).toBe(1);
    expect(rig.transport.calls.map((call) => call.method)).toEqual([method]);
    expect(fileOf(rig).documents[localId]?.syncState).toBe("syncing");
    expect(Object.values(fileOf(rig).pendingOps ?? {})).toEqual([expect.objectContaining({ attempts: 1 })]);

    expect(
      await writesOf(rig, async () => {
        held.resolve(answer);
        await settleAll();
      }),
    ).toBe(1);
    expect(fileOf(rig).documents[localId]).toMatchObject({ ...after, contentJson: text("one") });
    expect(fileOf(rig).pendingOps).toEqual({});
  });

  it("a new piece is one write", async () => {
    const rig = await createEngineRig();
    let localId = "";
    expect(await writesOf(rig, async () => (localId = (await rig.engine.createDocument("poem", "Tide")).localId))).toBe(1);
    expect(fileOf(rig).documents[localId]).toMatchObject({ title: "Tide", dirty: true });
    expect(Object.keys(fileOf(rig).pendingOps ?? {})).toEqual([localId]);
  });
});
