// @vitest-environment node
import { describe, expect, it } from "vitest";
import { openDeskStore, type DeskStore, type DeskStoreChanges, type DeskStoreHost } from "./deskStore";
import { StorageCorruptError, StorageRetiredError, StoreOwnerMismatchError, StoreUnreadableError } from "./deskStoreErrors";
import { BLANK_OWNER_MESSAGE, deskStoreFileName, type DeskOwner } from "./deskStoreFileName";
import { pendingSave, storedDocument } from "./deskStoreFixtures";
import type { StoredDocument } from "./deskStoreRecords";
import { createMemoryDeskStoreHost, type MemoryDeskStoreHost } from "./memoryDeskStoreHost";

const owner: DeskOwner = { origin: "http://localhost:3022", userId: "user-7" };
const otherAccount: DeskOwner = { origin: "http://localhost:3022", userId: "user-8" };
const fileName = deskStoreFileName(owner);

function hostWithFile(content: unknown): MemoryDeskStoreHost {
  return createMemoryDeskStoreHost({ [fileName]: JSON.stringify(content) });
}

function fileOf(host: MemoryDeskStoreHost, name = fileName): Record<string, unknown> {
  const text = host.files.get(name);
  if (text === undefined) throw new Error(`${name} was never written`);
  return JSON.parse(text) as Record<string, unknown>;
}

async function openFresh(): Promise<{ host: MemoryDeskStoreHost; store: DeskStore }> {
  const host = hostWithFile({ owner });
  return { host, store: await openDeskStore(owner, host) };
}

describe("opening", () => {
  it("writes a first file with only the owner", async () => {
    const host = createMemoryDeskStoreHost();
    const store = await openDeskStore(owner, host);
    expect(host.writes).toEqual([{ name: fileName, contents: JSON.stringify({ owner }) }]);
    expect(store.listDocuments()).toEqual([]);
    expect(store.listPendingOps()).toEqual([]);
    expect(store.getMeta("seq")).toBeNull();
    expect(store.quarantined()).toEqual([]);
    expect(store.droppedOpCount()).toBe(0);
  });

  it.each<[string, unknown]>([
    ["an empty object", {}],
    ["an owner that is not an object", { owner: "user-7" }],
    ["sections that are not objects", { documents: [], pendingOps: null, meta: "x" }],
  ])("claims a file holding %s", async (_name, content) => {
    const host = hostWithFile(content);
    await openDeskStore(owner, host);
    expect(fileOf(host).owner).toEqual(owner);
  });

  it("opens a file it owns without writing it", async () => {
    const host = hostWithFile({ owner, documents: { a: storedDocument("a") } });
    const store = await openDeskStore(owner, host);
    expect(host.writes).toEqual([]);
    expect(store.listDocuments()).toEqual([storedDocument("a")]);
  });

  it.each<[string, unknown]>([
    ["documents without an owner", { documents: { a: storedDocument("a") } }],
    ["empty documents without an owner", { documents: {} }],
    ["pending operations without an owner", { pendingOps: {} }],
    ["meta without an owner", { meta: { seq: "4" } }],
    ["another account's owner", { owner: otherAccount }],
    ["another origin's owner", { owner: { ...owner, origin: "https://desk.kovani.example" } }],
    ["an owner missing its account", { owner: { origin: owner.origin } }],
  ])("refuses a file holding %s and leaves it unchanged", async (_name, content) => {
    const host = hostWithFile(content);
    const before = host.files.get(fileName);
    const opening = openDeskStore(owner, host);
    await expect(opening).rejects.toBeInstanceOf(StoreOwnerMismatchError);
    await expect(opening).rejects.toThrow("the local library belongs to another account");
    expect(host.writes).toEqual([]);
    expect(host.files.get(fileName)).toBe(before);
  });

  it.each(["not json", "[]", "42", "null", '"text"', ""])("refuses the file text %j as unreadable", async (text) => {
    const host = createMemoryDeskStoreHost({ [fileName]: text });
    const opening = openDeskStore(owner, host);
    await expect(opening).rejects.toBeInstanceOf(StoreUnreadableError);
    await expect(opening).rejects.toThrow("the local library file could not be read");
    expect(host.writes).toEqual([]);
  });

  it.each([
    ["", "user-7"],
    ["http://localhost:3022", "  "],
  ])("refuses the origin %j with the account %j", async (origin, userId) => {
    const host = createMemoryDeskStoreHost();
    await expect(openDeskStore({ origin, userId }, host)).rejects.toThrow(BLANK_OWNER_MESSAGE);
    expect(host.reads).toEqual([]);
  });

  it("reads the file again after a failed read", async () => {
    const host = hostWithFile({ owner, documents: { a: storedDocument("a") } });
    host.failReads("store_io");
    await expect(openDeskStore(owner, host)).rejects.toBe("store_io");
    const store = await openDeskStore(owner, host);
    expect(store.listDocuments()).toEqual([storedDocument("a")]);
    expect(host.reads).toEqual([fileName, fileName]);
  });

  it("reads the file again after it was unreadable", async () => {
    const host = createMemoryDeskStoreHost({ [fileName]: "{" });
    await expect(openDeskStore(owner, host)).rejects.toBeInstanceOf(StoreUnreadableError);
    host.files.set(fileName, JSON.stringify({ owner, meta: { seq: "3" } }));
    const store = await openDeskStore(owner, host);
    expect(store.getMeta("seq")).toBe("3");
  });

  it("fails with the host's code when the claim cannot be written, and claims again at the next open", async () => {
    const host = createMemoryDeskStoreHost();
    host.failWrites("store_io");
    await expect(openDeskStore(owner, host)).rejects.toBe("store_io");
    expect(host.files.has(fileName)).toBe(false);
    await openDeskStore(owner, host);
    expect(host.reads).toHaveLength(2);
    expect(fileOf(host)).toEqual({ owner });
  });

  it("reuses the file read earlier in the run, memory ahead of the disk included", async () => {
    const { host, store } = await openFresh();
    host.failWrites("store_io");
    await expect(store.putDocument(storedDocument("a"))).rejects.toBe("store_io");
    const again = await openDeskStore(owner, host);
    expect(host.reads).toHaveLength(1);
    expect(again.getDocument("a")).toEqual(storedDocument("a"));

    // A new run reads the disk, which never got the document.
    const nextRun = createMemoryDeskStoreHost(Object.fromEntries(host.files));
    expect((await openDeskStore(owner, nextRun)).getDocument("a")).toBeNull();
  });
});

describe("quarantine and dropped operations", () => {
  const foreign = storedDocument("piece-elsewhere");
  const broken = { ...storedDocument("broken"), kind: "novel" };
  const unknownOp = { ...pendingSave("op-unknown", "a", 1), type: "delete", payload: { type: "delete" } };
  const misfiledOp = pendingSave("op-written", "a", 2);

  function damagedFile() {
    return {
      owner,
      documents: { "piece-here": foreign, a: storedDocument("a"), broken, scalar: 5 },
      pendingOps: { "op-unknown": unknownOp, "op-misfiled": misfiledOp, "op-good-1": pendingSave("op-good-1", "a", 3) },
      meta: { seq: "3", count: 4 },
    };
  }

  it("sets bad entries aside at open and counts them", async () => {
    const store = await openDeskStore(owner, hostWithFile(damagedFile()));
    expect(store.quarantined()).toEqual(["piece-here", "broken", "scalar"]);
    expect(store.droppedOpCount()).toBe(2);
    expect(store.listDocuments()).toEqual([storedDocument("a")]);
    expect(store.listPendingOps()).toEqual([pendingSave("op-good-1", "a", 3)]);
    expect(store.getMeta("seq")).toBe("3");
    expect(store.getMeta("count")).toBeNull();
  });

  it.each(["piece-here", "broken", "scalar"])("fails to read the quarantined document %s", async (localId) => {
    const store = await openDeskStore(owner, hostWithFile(damagedFile()));
    expect(() => store.getDocument(localId)).toThrow(StorageCorruptError);
    expect(() => store.getDocument(localId)).toThrow(`stored document ${localId} could not be read`);
    try {
      store.getDocument(localId);
    } catch (error) {
      expect((error as StorageCorruptError).localId).toBe(localId);
    }
  });

  it("keeps a quarantined document in the file, unchanged, through later writes", async () => {
    const host = hostWithFile(damagedFile());
    const store = await openDeskStore(owner, host);
    await store.putDocument(storedDocument("b"));
    await store.deleteDocument("a");
    await store.putPendingOp(pendingSave("op-next-1", "b", 4));
    await store.putMeta("seq", "4");
    const documents = fileOf(host).documents as Record<string, unknown>;
    expect(documents["piece-here"]).toEqual(foreign);
    expect(documents.broken).toEqual(broken);
    expect(documents.scalar).toBe(5);
    expect(Object.keys(documents)).toEqual(["piece-here", "broken", "scalar", "b"]);
  });

  it("lifts the quarantine of a localId when a valid document is put under it", async () => {
    const host = hostWithFile(damagedFile());
    const store = await openDeskStore(owner, host);
    const repaired = storedDocument("piece-here");
    await store.putDocument(repaired);
    expect(store.getDocument("piece-here")).toEqual(repaired);
    expect((fileOf(host).documents as Record<string, unknown>)["piece-here"]).toEqual(repaired);
    // The list at open does not change.
    expect(store.quarantined()).toContain("piece-here");
    expect((await openDeskStore(owner, host)).quarantined()).toEqual(["broken", "scalar"]);
  });

  it("removes a quarantined entry when its localId is deleted", async () => {
    const host = hostWithFile(damagedFile());
    const store = await openDeskStore(owner, host);
    await store.deleteDocument("broken");
    expect(fileOf(host).documents).not.toHaveProperty("broken");
    expect(store.getDocument("broken")).toBeNull();
  });

  it("keeps dropped operations and ignored meta values until their own section is written", async () => {
    const host = hostWithFile(damagedFile());
    const store = await openDeskStore(owner, host);

    await store.putDocument(storedDocument("b"));
    expect(fileOf(host).pendingOps).toEqual(damagedFile().pendingOps);
    expect(fileOf(host).meta).toEqual(damagedFile().meta);

    await store.putMeta("seq", "4");
    expect(fileOf(host).meta).toEqual({ seq: "4" });
    expect(fileOf(host).pendingOps).toEqual(damagedFile().pendingOps);

    await store.deletePendingOp("op-none");
    expect(fileOf(host).pendingOps).toEqual({ "op-good-1": pendingSave("op-good-1", "a", 3) });
  });

  it("counts again at a reopen what the file still holds", async () => {
    const host = hostWithFile(damagedFile());
    const store = await openDeskStore(owner, host);
    expect((await openDeskStore(owner, host)).droppedOpCount()).toBe(2);
    const newest = await openDeskStore(owner, host);
    await newest.putPendingOp(pendingSave("op-next-1", "a", 4));
    expect((await openDeskStore(owner, host)).droppedOpCount()).toBe(0);
    expect(store.droppedOpCount()).toBe(2);
  });
});

describe("the handle", () => {
  it("stores, lists, finds and deletes documents", async () => {
    const { host, store } = await openFresh();
    const first = storedDocument("a", { id: 5, serverRev: 2 });
    const second = storedDocument("b", { id: 5, title: "Second" });
    const third = storedDocument("c", { id: 9 });
    await store.putDocument(first);
    await store.putDocument(second);
    await store.putDocument(third);
    expect(store.getDocument("b")).toEqual(second);
    expect(store.getDocument("missing")).toBeNull();
    expect(store.listDocuments()).toEqual([first, second, third]);
    expect(store.findByServerId(5)).toEqual(first);
    expect(store.findByServerId(9)).toEqual(third);
    expect(store.findByServerId(6)).toBeNull();
    // Pieces stored after a lookup are found by their ids too.
    const fourth = storedDocument("d", { id: 11 });
    await store.putDocument(fourth);
    expect(store.findByServerId(11)).toEqual(fourth);
    await store.deleteDocument("d");
    expect(store.findByServerId(11)).toBeNull();

    const moved = { ...first, id: 6 };
    await store.putDocument(moved);
    expect(store.findByServerId(6)).toEqual(moved);
    expect(store.findByServerId(5)).toEqual(second);

    await store.deleteDocument("a");
    expect(store.getDocument("a")).toBeNull();
    expect(store.listDocuments()).toEqual([second, third]);
    expect(fileOf(host).documents).toEqual({ b: second, c: third });
  });

  it("lists pending operations by seq and replaces them by opId", async () => {
    const { host, store } = await openFresh();
    await store.putPendingOp(pendingSave("op-third", "a", 3));
    await store.putPendingOp(pendingSave("op-first", "a", 1));
    await store.putPendingOp(pendingSave("op-second", "b", 2));
    expect(store.listPendingOps().map((op) => op.opId)).toEqual(["op-first", "op-second", "op-third"]);

    await store.putPendingOp(pendingSave("op-third", "a", 0, { attempts: 2, baseRev: 4 }));
    expect(store.listPendingOps().map((op) => [op.opId, op.attempts])).toEqual([
      ["op-third", 2],
      ["op-first", 0],
      ["op-second", 0],
    ]);

    await store.deletePendingOp("op-first");
    expect(store.listPendingOps().map((op) => op.opId)).toEqual(["op-third", "op-second"]);
    expect(Object.keys(fileOf(host).pendingOps as object)).toEqual(["op-third", "op-second"]);
  });

  it("keeps meta strings", async () => {
    const { host, store } = await openFresh();
    await store.putMeta("seq", "1");
    await store.putMeta("seq", "2");
    await store.putMeta("constructor", "x");
    expect(store.getMeta("seq")).toBe("2");
    expect(store.getMeta("constructor")).toBe("x");
    expect(store.getMeta("toString")).toBeNull();
    expect(fileOf(host).meta).toEqual({ seq: "2", constructor: "x" });
  });

  it("writes exactly the JSON of the object the file describes", async () => {
    const host = hostWithFile({
      extra: { kept: [1, 2] },
      owner,
      documents: { q: "quarantined", a: storedDocument("a") },
      meta: { seq: "1" },
    });
    const store = await openDeskStore(owner, host);
    const unicode = storedDocument("b", { title: 'Ünïcode \u2028 "quoted" \\ 🎉' });
    await store.putDocument(unicode);
    await store.putPendingOp(pendingSave("op-00001", "b", 2));
    await store.putDocument(storedDocument("a", { dirty: false, syncState: "synced" }));
    const expected = {
      extra: { kept: [1, 2] },
      owner,
      documents: { q: "quarantined", a: storedDocument("a", { dirty: false, syncState: "synced" }), b: unicode },
      meta: { seq: "1" },
      pendingOps: { "op-00001": pendingSave("op-00001", "b", 2) },
    };
    expect(host.files.get(fileName)).toBe(JSON.stringify(expected));
  });

  it("drops members without a JSON form from what it stores", async () => {
    const { store } = await openFresh();
    await store.putDocument({ ...storedDocument("a"), deletedAt: undefined });
    expect(store.getDocument("a")).not.toHaveProperty("deletedAt");
  });

  const cyclic: Record<string, unknown> = { ...storedDocument("a") };
  cyclic.self = cyclic;
  // Values the types forbid, as a caller outside TypeScript could pass them.
  const untyped = <T>(value: unknown) => value as T;

  it.each<[string, (store: DeskStore) => Promise<void>]>([
    ["a cyclic document", (store) => store.putDocument(untyped(cyclic))],
    ["a document without a localId", (store) => store.putDocument(untyped({ ...storedDocument("a"), localId: undefined }))],
    ["an operation with a numeric opId", (store) => store.putPendingOp(untyped({ ...pendingSave("op-00001", "a", 1), opId: 7 }))],
    ["a meta value that is not a string", (store) => store.putMeta("seq", untyped(3))],
  ])("refuses %s without changing anything", async (_name, put) => {
    const { host, store } = await openFresh();
    await expect(put(store)).rejects.toBeInstanceOf(TypeError);
    expect(host.writes).toEqual([]);
    expect(store.listDocuments()).toEqual([]);
    expect(store.listPendingOps()).toEqual([]);
  });
});

describe("deep copies", () => {
  const readers: [string, (store: DeskStore) => StoredDocument | undefined | null][] = [
    ["getDocument", (store) => store.getDocument("a")],
    ["listDocuments", (store) => store.listDocuments()[0]],
    ["findByServerId", (store) => store.findByServerId(5)],
  ];

  it.each(readers)("%s hands out a copy", async (_name, read) => {
    const { store } = await openFresh();
    await store.putDocument(storedDocument("a", { id: 5 }));
    const copy = read(store) as StoredDocument;
    copy.title = "changed";
    copy.contentJson.content.push({ type: "paragraph" });
    expect(read(store)).toEqual(storedDocument("a", { id: 5 }));
  });

  it("takes in a copy of a document", async () => {
    const { store } = await openFresh();
    const document = storedDocument("a", { id: 5 });
    await store.putDocument(document);
    document.title = "changed";
    document.contentJson.content.length = 0;
    expect(store.getDocument("a")).toEqual(storedDocument("a", { id: 5 }));
  });

  it("takes in and hands out copies of pending operations", async () => {
    const { store } = await openFresh();
    const op = pendingSave("op-00001", "a", 1);
    await store.putPendingOp(op);
    op.attempts = 9;
    const listed = store.listPendingOps()[0];
    if (listed === undefined) throw new Error("no operation listed");
    listed.seq = 7;
    expect(store.listPendingOps()).toEqual([pendingSave("op-00001", "a", 1)]);
  });
});

describe("writing", () => {
  it("carries everything to the disk at the next write after a failed one", async () => {
    const { host, store } = await openFresh();
    host.failWrites("store_io");
    await expect(store.putDocument(storedDocument("a"))).rejects.toBe("store_io");
    expect(store.getDocument("a")).toEqual(storedDocument("a"));
    expect(fileOf(host).documents).toBeUndefined();

    await store.putMeta("seq", "1");
    expect(fileOf(host)).toEqual({ owner, documents: { a: storedDocument("a") }, meta: { seq: "1" } });
  });

  it("writes one at a time, each change in a write that starts after it", async () => {
    const { host, store } = await openFresh();
    host.holdWrites(true);
    const settled: string[] = [];
    const track = (name: string, write: Promise<void>) =>
      write.then(
        () => settled.push(name),
        (reason: unknown) => settled.push(`${name} failed with ${String(reason)}`),
      );

    void track("a", store.putDocument(storedDocument("a")));
    expect(host.writes).toHaveLength(1);
    void track("b", store.putDocument(storedDocument("b")));
    void track("seq", store.putMeta("seq", "2"));
    expect(host.writes).toHaveLength(1);

    await host.completeWrite();
    expect(settled).toEqual(["a"]);
    expect(host.writes).toHaveLength(2);
    expect(Object.keys(JSON.parse(host.writes[0]?.contents ?? "{}").documents)).toEqual(["a"]);
    expect(JSON.parse(host.writes[1]?.contents ?? "{}")).toEqual({
      owner,
      documents: { a: storedDocument("a"), b: storedDocument("b") },
      meta: { seq: "2" },
    });

    void track("c", store.deleteDocument("a"));
    await host.completeWrite("store_io");
    expect(settled).toEqual(["a", "b failed with store_io", "seq failed with store_io"]);
    expect(host.writes).toHaveLength(3);

    await host.completeWrite();
    expect(settled).toEqual(["a", "b failed with store_io", "seq failed with store_io", "c"]);
    expect(fileOf(host)).toEqual({ owner, documents: { b: storedDocument("b") }, meta: { seq: "2" } });
    expect(host.heldWriteCount()).toBe(0);
  });

  it("a staged document is read at once and reaches the disk with the next write", async () => {
    const { host, store } = await openFresh();
    const before = host.writes.length;
    store.stageDocument(storedDocument("a"));
    store.stageDocument(storedDocument("b"));
    expect(store.getDocument("a")).toEqual(storedDocument("a"));
    expect(host.writes).toHaveLength(before);
    await store.writeStaged();
    expect(host.writes).toHaveLength(before + 1);
    expect(fileOf(host).documents).toEqual({ a: storedDocument("a"), b: storedDocument("b") });
  });

  it("fails the caller and goes on writing when the host throws instead of rejecting", async () => {
    const disk = hostWithFile({ owner });
    let calls = 0;
    const throwing: DeskStoreHost = {
      storeRead: (name) => disk.storeRead(name),
      storeWrite: () => {
        calls++;
        throw "store_io";
      },
    };
    const store = await openDeskStore(owner, throwing);
    await expect(store.putMeta("seq", "1")).rejects.toBe("store_io");
    await expect(store.putMeta("seq", "2")).rejects.toBe("store_io");
    expect(calls).toBe(2);
  });
});

describe("batches", () => {
  it("applies a step's changes at once and writes them in one write", async () => {
    const { host, store } = await openFresh();
    await store.putDocument(storedDocument("gone"));
    const before = host.writes.length;
    const seen = await store.batch((changes) => {
      changes.putDocument(storedDocument("a"));
      changes.putPendingOp(pendingSave("op-00001", "a", 1));
      changes.deletePendingOp("op-00001");
      changes.putPendingOp(pendingSave("op-00002", "a", 2));
      changes.putMeta("seq", "2");
      changes.deleteDocument("gone");
      return store.listPendingOps().map((op) => op.opId);
    });
    expect(seen).toEqual(["op-00002"]);
    expect(host.writes).toHaveLength(before + 1);
    expect(fileOf(host)).toEqual({
      owner,
      documents: { a: storedDocument("a") },
      pendingOps: { "op-00002": pendingSave("op-00002", "a", 2) },
      meta: { seq: "2" },
    });
  });

  it("writes nothing for a step that changes nothing", async () => {
    const { host, store } = await openFresh();
    const before = host.writes.length;
    expect(await store.batch(() => "read only")).toBe("read only");
    expect(host.writes).toHaveLength(before);
  });

  it("writes what a failing step changed before it threw, then fails with the step's failure", async () => {
    const { host, store } = await openFresh();
    const failure = new Error("step failed");
    const batch = store.batch((changes) => {
      changes.putDocument(storedDocument("a"));
      throw failure;
    });
    await expect(batch).rejects.toBe(failure);
    expect(fileOf(host).documents).toEqual({ a: storedDocument("a") });
  });

  it("joins the write queue: a batch waits behind a running write and fails with its own write", async () => {
    const { host, store } = await openFresh();
    host.holdWrites(true);
    const first = store.putDocument(storedDocument("a"));
    const kept: DeskStoreChanges[] = [];
    const batch = store.batch((changes) => {
      kept.push(changes);
      changes.putDocument(storedDocument("b"));
      changes.putMeta("seq", "1");
    });
    const joined = store.putDocument(storedDocument("c"));
    expect(host.heldWriteCount()).toBe(1);
    await host.completeWrite();
    await first;
    expect(host.heldWriteCount()).toBe(1);
    const failures = Promise.all([expect(batch).rejects.toBe("store_io"), expect(joined).rejects.toBe("store_io")]);
    await host.completeWrite("store_io");
    await failures;
    expect(() => kept[0]?.putDocument(storedDocument("d"))).toThrow("a batch's changes were used after its step returned");
    expect(store.getDocument("d")).toBeNull();
    host.holdWrites(false);
    await store.writeStaged();
    expect(Object.keys(fileOf(host).documents as object)).toEqual(["a", "b", "c"]);
  });

  it("refuses a retired handle without running the step", async () => {
    const { store } = await openFresh();
    store.retire();
    let ran = false;
    await expect(store.batch(() => (ran = true))).rejects.toBeInstanceOf(StorageRetiredError);
    expect(ran).toBe(false);
  });
});

describe("reopening and accounts", () => {
  it("retires the first handle when the same file is opened again", async () => {
    const { host, store: first } = await openFresh();
    await first.putDocument(storedDocument("a"));
    const second = await openDeskStore(owner, host);
    expect(first.retired).toBe(true);
    expect(second.retired).toBe(false);

    const refused = first.putDocument(storedDocument("b"));
    await expect(refused).rejects.toBeInstanceOf(StorageRetiredError);
    await expect(refused).rejects.toThrow("this local library was reopened; the old handle no longer writes");
    await expect(first.putMeta("seq", "1")).rejects.toBeInstanceOf(StorageRetiredError);
    expect(second.getDocument("b")).toBeNull();
    expect(first.getDocument("a")).toEqual(storedDocument("a"));

    await second.putDocument(storedDocument("c"));
    expect(Object.keys(fileOf(host).documents as object)).toEqual(["a", "c"]);
  });

  it("retires an open that another open overtook while it read", async () => {
    const host = hostWithFile({ owner });
    const [first, second] = await Promise.all([openDeskStore(owner, host), openDeskStore(owner, host)]);
    expect(host.reads).toHaveLength(1);
    expect(first.retired).toBe(true);
    expect(second.retired).toBe(false);
    await expect(first.putMeta("seq", "1")).rejects.toBeInstanceOf(StorageRetiredError);
    await second.putMeta("seq", "1");
    expect(fileOf(host).meta).toEqual({ seq: "1" });
  });

  it("refuses writes after retire but still reads", async () => {
    const { store } = await openFresh();
    await store.putDocument(storedDocument("a"));
    store.retire();
    await expect(store.deleteDocument("a")).rejects.toBeInstanceOf(StorageRetiredError);
    await expect(store.deletePendingOp("op-00001")).rejects.toBeInstanceOf(StorageRetiredError);
    await expect(store.putPendingOp(pendingSave("op-00001", "a", 1))).rejects.toBeInstanceOf(StorageRetiredError);
    expect(() => store.stageDocument(storedDocument("b"))).toThrow(StorageRetiredError);
    await expect(store.writeStaged()).rejects.toBeInstanceOf(StorageRetiredError);
    expect(store.getDocument("a")).toEqual(storedDocument("a"));
    expect(store.getDocument("b")).toBeNull();
  });

  it("keeps two accounts in two files and reopens the first with its unsent work", async () => {
    const host = createMemoryDeskStoreHost();
    const first = await openDeskStore(owner, host);
    await first.putDocument(storedDocument("a"));
    await first.putPendingOp(pendingSave("op-00001", "a", 1));

    const second = await openDeskStore(otherAccount, host);
    expect(first.retired).toBe(false);
    expect(second.listDocuments()).toEqual([]);
    await second.putDocument(storedDocument("z"));

    const otherName = deskStoreFileName(otherAccount);
    expect(otherName).not.toBe(fileName);
    expect(fileOf(host).owner).toEqual(owner);
    expect(fileOf(host, otherName)).toEqual({ owner: otherAccount, documents: { z: storedDocument("z") } });

    for (const run of [host, createMemoryDeskStoreHost(Object.fromEntries(host.files))]) {
      const again = await openDeskStore(owner, run);
      expect(again.listDocuments()).toEqual([storedDocument("a")]);
      expect(again.listPendingOps()).toEqual([pendingSave("op-00001", "a", 1)]);
    }
  });
});
