import { describe, expect, it, vi } from "vitest";
import type { TelemetryEvent } from "../platform/telemetry/events";
import { TransportError } from "../service/errors";
import type { DeskStore } from "./deskStore";
import { pendingSave, syncedPiece } from "./deskStoreFixtures";
import type { PendingOp, StoredDocument } from "./deskStoreRecords";
import { createSyncEngine } from "./syncEngine";
import {
  createEngineRig,
  createManualClock,
  createScriptedTransport,
  eventsNamed,
  serverRecord,
  settleAll,
  transportFailure,
  type EngineRig,
  type Scripted,
} from "./syncEngineTesting";
import type { EngineScheduler } from "./syncEngineTypes";
import { documentOfText } from "./textForm";

// Refused sends that reveal a piece deleted on the service, forgetting gone
// pieces, and the steps after a commit.

const text = documentOfText;
const goneAt = "2025-03-01T09:00:00.000Z";

async function rigWith(extra: Parameters<typeof createEngineRig>[0], ...docs: StoredDocument[]): Promise<EngineRig> {
  const rig = await createEngineRig(extra);
  for (const doc of docs) await rig.store.putDocument(doc);
  return rig;
}

function opsOf(rig: EngineRig, localId = "p1"): PendingOp[] {
  return rig.store.listPendingOps().filter((op) => op.localId === localId);
}

describe("a save refused as not found", () => {
  it.each([
    ["the probe also answers 404 not_found", 404, "not_found", transportFailure("http_4xx", 404, "not_found"), true, true],
    ["the probe finds the piece", 404, "not_found", { answer: { document: serverRecord({ rev: 5 }) } }, true, false],
    ["the probe fails on the network", 404, "not_found", transportFailure("network"), true, false],
    [
      "the probe answers 404 with another code",
      404,
      "not_found",
      transportFailure("http_4xx", 404, "invalid_request"),
      true,
      false,
    ],
    ["the save was refused 404 with another code", 404, "invalid_request", null, false, false],
    ["the save was refused 410 gone_forever", 410, "gone_forever", null, false, false],
  ] as const)("when %s", async (_, status, code, probeAnswer, probed, gone) => {
    const rig = await rigWith({}, syncedPiece());
    await rig.engine.edit("p1", { contentJson: text("my unsent words") });
    rig.transport.script("save", transportFailure("http_4xx", status, code));
    if (probeAnswer !== null) rig.transport.script("load", probeAnswer as Scripted);
    await rig.clock.advance(800);
    await settleAll();

    const methods = rig.transport.calls.map((call) => [call.method, call.id]);
    expect(methods).toEqual(
      probed
        ? [
            ["save", 12],
            ["load", 12],
          ]
        : [["save", 12]],
    );
    const doc = rig.engine.getDocument("p1");
    // The writer's words stay whatever the probe says.
    expect(doc).toMatchObject({ contentJson: text("my unsent words"), dirty: true, syncState: "error" });
    expect(doc?.lastError).toMatchObject({ status, code });
    expect(doc?.serverGoneAt != null).toBe(gone);
    expect(opsOf(rig).map((op) => [op.type, op.attempts])).toEqual([["save", 1]]);
    const goneEvents = eventsNamed(rig.telemetry, "sync_gone");
    expect(goneEvents).toEqual(gone ? [expect.objectContaining({ markedGone: 1, hidden: 0, pruned: 0 })] : []);
    // A gone piece holds unsent work, so it stays listed.
    expect(rig.engine.listDocuments().map((listed) => listed.localId)).toEqual(["p1"]);
  });

  it("is not marked gone before the probe answers", async () => {
    const rig = await rigWith({}, syncedPiece());
    await rig.engine.edit("p1", { contentJson: text("my unsent words") });
    let answerProbe!: (value: unknown) => void;
    const held = new Promise((resolve) => (answerProbe = resolve));
    rig.transport.script("save", transportFailure("http_4xx", 404, "not_found"));
    rig.transport.script("load", { hold: held });
    await rig.clock.advance(800);
    await settleAll();
    expect(rig.transport.calls.map((call) => call.method)).toEqual(["save", "load"]);
    expect(rig.engine.getDocument("p1")?.serverGoneAt ?? null).toBeNull();
    expect(eventsNamed(rig.telemetry, "sync_gone")).toEqual([]);

    answerProbe(Promise.reject(new TransportError("http_4xx", "not_found", 404, "not_found")));
    await settleAll();
    expect(rig.engine.getDocument("p1")?.serverGoneAt).toBe(rig.clock.now().toISOString());
  });
});

describe("a create refused as gone forever", () => {
  it.each([
    ["410 gone_forever", 410, "gone_forever", true],
    ["410 with another code", 410, "invalid_request", false],
    ["404 gone_forever", 404, "gone_forever", false],
  ] as const)("refused with %s", async (_, status, code, gone) => {
    const rig = await createEngineRig();
    const created = await rig.engine.createDocument("poem", "Low Water", text("the tide went out"));
    rig.transport.script("create", transportFailure("http_4xx", status, code));
    await rig.clock.advance(800);
    await settleAll();

    expect(rig.transport.calls.map((call) => call.method)).toEqual(["create"]);
    const doc = rig.engine.getDocument(created.localId);
    // The words are kept, marked or not.
    expect(doc).toMatchObject({
      id: null,
      title: "Low Water",
      contentJson: text("the tide went out"),
      dirty: true,
      syncState: "error",
    });
    expect(doc?.serverGoneAt ?? null).toBe(gone ? rig.clock.now().toISOString() : null);
    expect(opsOf(rig, created.localId).map((op) => op.type)).toEqual(["create"]);
    expect(eventsNamed(rig.telemetry, "sync_gone")).toEqual(
      gone ? [expect.objectContaining({ markedGone: 1, hidden: 0, pruned: 0 })] : [],
    );
    expect(rig.engine.listDocuments().map((listed) => listed.localId)).toEqual([created.localId]);
  });

  it("a gone piece is not sent again by a flush or by going online", async () => {
    const rig = await createEngineRig();
    const created = await rig.engine.createDocument("poem", "Low Water", text("the tide went out"));
    rig.transport.script("create", transportFailure("http_4xx", 410, "gone_forever"));
    await rig.clock.advance(800);
    await settleAll();
    await rig.engine.setOnline(false);
    await rig.engine.setOnline(true);
    await rig.engine.flush();
    await rig.clock.advance(120_000);
    expect(rig.transport.calls.map((call) => call.method)).toEqual(["create"]);
    expect(rig.engine.getDocument(created.localId)?.serverGoneAt).toBeTruthy();
  });

  it("the words of the gone piece can be kept as a new piece", async () => {
    const rig = await createEngineRig();
    const created = await rig.engine.createDocument("poem", "Low Water", text("the tide went out"));
    rig.transport.script("create", transportFailure("http_4xx", 410, "gone_forever"));
    await rig.clock.advance(800);
    await settleAll();
    const kept = await rig.engine.keepAsNew(created.localId);
    const target = rig.engine.getDocument(kept?.localId as string);
    expect(target).toMatchObject({ id: null, title: "Low Water", contentJson: text("the tide went out"), syncState: "pending" });
    expect(target?.serverGoneAt ?? null).toBeNull();
    expect(rig.engine.getDocument(created.localId)).toBeNull();
  });
});

describe("forgetting only a gone piece", () => {
  it.each([
    ["gone and pending, nothing in flight", "pending", false, true],
    ["gone and in error, nothing in flight", "error", false, true],
    ["gone and stored as syncing", "syncing", false, false],
    ["gone while its drain waits for the service", "syncing", true, false],
    ["gone, stored as pending, while its drain waits for the service", "pending", true, false],
  ] as const)("%s", async (_, syncState, draining, forgotten) => {
    const rig = await rigWith({}, syncedPiece({ dirty: true, syncState: "pending", contentJson: text("unsent") }));
    await rig.store.putPendingOp(
      pendingSave("s1", "p1", 1, { payload: { type: "save", contentJson: text("unsent"), title: "Night Ferry" } }),
    );
    let fail!: (reason: unknown) => void;
    if (draining) {
      rig.transport.script("save", { hold: new Promise((_, reject) => (fail = reject)) });
      void rig.engine.flush();
      await settleAll();
      expect(rig.transport.calls.map((call) => call.method)).toEqual(["save"]);
    }
    const before = rig.engine.getDocument("p1") as StoredDocument;
    await rig.store.putDocument({ ...before, serverGoneAt: goneAt, syncState });
    rig.events.length = 0;

    expect(await rig.engine.forgetDocument("p1", { onlyIfGone: true })).toBe(forgotten);

    if (forgotten) {
      expect(rig.engine.getDocument("p1")).toBeNull();
      expect(opsOf(rig)).toEqual([]);
      expect(rig.events).toEqual([
        { type: "removed", localId: "p1" },
        { type: "queue", depth: 0 },
      ]);
    } else {
      expect(rig.engine.getDocument("p1")).toMatchObject({ contentJson: text("unsent"), serverGoneAt: goneAt });
      expect(opsOf(rig).map((op) => op.opId)).toEqual(["s1"]);
      expect(rig.events.filter((event) => event.type === "removed")).toEqual([]);
    }
    if (draining) {
      // Once the send has ended the piece can be forgotten.
      fail(new TransportError("network", "network", null, null));
      await settleAll();
      expect(await rig.engine.forgetDocument("p1", { onlyIfGone: true })).toBe(true);
      expect(rig.engine.getDocument("p1")).toBeNull();
    }
  });
});

describe("steps after a commit that fail", () => {
  /** A store whose listPendingOps throws once, right after the given piece's document is deleted. */
  function storeFailingAfterDelete(store: DeskStore, localId: string): DeskStore {
    let armed = false;
    return new Proxy(store, {
      get(target, key) {
        const value = Reflect.get(target, key, target) as unknown;
        if (typeof value !== "function") return value;
        if (key === "deleteDocument") {
          return async (id: string) => {
            await (value as (id: string) => Promise<void>).call(target, id);
            if (id === localId) armed = true;
          };
        }
        if (key === "listPendingOps") {
          return () => {
            if (armed) {
              armed = false;
              throw new Error("queue unreadable");
            }
            return (value as () => PendingOp[]).call(target);
          };
        }
        return (value as (...args: unknown[]) => unknown).bind(target);
      },
    });
  }

  /** Timers that can be told to fail. */
  function breakableScheduler(inner: EngineScheduler) {
    const broken = { set: false, clear: false };
    const scheduler: EngineScheduler = {
      setTimeout: (run, ms) => {
        if (broken.set) throw new Error("timers unavailable");
        return inner.setTimeout(run, ms);
      },
      clearTimeout: (handle) => {
        if (broken.clear) throw new Error("timers unavailable");
        inner.clearTimeout(handle);
      },
    };
    return { scheduler, broken };
  }

  const goneWithWords = syncedPiece({ serverGoneAt: goneAt, dirty: true, syncState: "pending", contentJson: text("kept words") });

  type Finish = "asked" | "last lease" | "recovery";
  /** Finishes the keep of p1 the given way; a piece caught mid-keep already points at t1. */
  async function finishKeep(engine: ReturnType<typeof createSyncEngine>, how: Finish): Promise<void> {
    if (how === "asked") {
      await engine.keepAsNew("p1");
    } else if (how === "last lease") {
      engine.releaseOpen("p1");
      await vi.waitFor(() => expect(engine.getDocument("p1")).toBeNull());
    } else {
      await engine.recover();
    }
    await settleAll();
  }

  it.each([
    ["asked for", "keeping the queue depth", "asked", "keep_queue_depth", "store"],
    ["asked for", "cancelling the old piece's timers", "asked", "keep_timers", "clear"],
    ["asked for", "scheduling the new piece's send", "asked", "keep_schedule", "set"],
    ["finished by the last lease", "keeping the queue depth", "last lease", "keep_queue_depth", "store"],
    ["finished by the last lease", "cancelling the old piece's timers", "last lease", "keep_timers", "clear"],
    ["finished by the last lease", "scheduling the new piece's send", "last lease", "keep_schedule", "set"],
    ["finished by recovery", "keeping the queue depth", "recovery", "keep_queue_depth", "store"],
  ] as const)("a keep %s whose step of %s fails still finishes and records it", async (_, _step, how, area, breaks) => {
    const clock = createManualClock();
    const { scheduler, broken } = breakableScheduler(clock);
    const rig = await createEngineRig({ scheduler }, undefined, clock);
    // Asked for: a gone piece. Otherwise a keep stopped after marking the piece.
    await rig.store.putDocument(how === "asked" ? goneWithWords : { ...goneWithWords, keptAs: "t1" });
    if (how === "last lease") rig.engine.registerOpen("p1");
    // An edit leaves a send timer waiting for the old piece.
    if (how !== "recovery") await rig.engine.edit("p1", { contentJson: text("kept words") });
    const engine =
      breaks === "store"
        ? createSyncEngine({
            storage: storeFailingAfterDelete(rig.store, "p1"),
            transport: rig.transport,
            now: clock.now,
            scheduler,
            newId: () => "t1",
            telemetry: { record: (event) => rig.telemetry.push(event) },
          })
        : rig.engine;
    if (how === "last lease" && engine !== rig.engine) engine.registerOpen("p1");
    const seen: unknown[] = [];
    engine.subscribe((event) => seen.push(event));
    if (breaks === "set") broken.set = true;
    if (breaks === "clear") broken.clear = true;

    await finishKeep(engine, how);
    broken.set = broken.clear = false;

    const kept = seen.find((event) => (event as { type: string }).type === "kept") as { to: string } | undefined;
    const to = kept?.to as string;
    expect(to).toBeTruthy();
    expect(rig.store.getDocument("p1")).toBeNull();
    expect(rig.store.getDocument(to)).toMatchObject({ id: null, contentJson: text("kept words"), syncState: "pending" });
    expect(rig.store.listPendingOps().map((op) => [op.localId, op.type])).toEqual([[to, "create"]]);
    expect(seen).toContainEqual({ type: "kept", from: "p1", to });
    expect(seen).toContainEqual({ type: "removed", localId: "p1" });
    expect(eventsNamed(rig.telemetry, "app_error")).toEqual([
      expect.objectContaining({ name: "post_commit_step_failed", fatal: false, area }),
    ]);
  });

  it("a pruned piece whose queue depth cannot be kept is still removed and counted", async () => {
    const clock = createManualClock();
    const rig = await createEngineRig({}, undefined, clock);
    await rig.store.putDocument(syncedPiece());
    const transport = createScriptedTransport();
    const telemetry: TelemetryEvent[] = [];
    const engine = createSyncEngine({
      storage: storeFailingAfterDelete(rig.store, "p1"),
      transport,
      now: clock.now,
      scheduler: clock,
      newId: () => "n1",
      telemetry: { record: (event) => telemetry.push(event) },
    });
    const seen: unknown[] = [];
    engine.subscribe((event) => seen.push(event));
    transport.script("list", {
      answer: { documents: [], serverTime: "2025-03-01T10:00:00.000Z", purged: [{ id: 12, purgedAt: goneAt }] },
    });

    await engine.pullAll();

    expect(rig.store.getDocument("p1")).toBeNull();
    expect(seen).toContainEqual({ type: "removed", localId: "p1" });
    expect(eventsNamed(telemetry, "app_error")).toEqual([
      expect.objectContaining({ name: "post_commit_step_failed", fatal: false, area: "prune_queue_depth" }),
    ]);
    expect(eventsNamed(telemetry, "sync_gone")).toEqual([expect.objectContaining({ markedGone: 0, hidden: 0, pruned: 1 })]);
  });
});
