import { StorageCorruptError, StorageRetiredError, StoreOwnerMismatchError } from "./deskStoreErrors";
import { deskStoreFileName, type DeskOwner } from "./deskStoreFileName";
import { DeskFileImage } from "./deskStoreImage";
import type { PendingOp, StoredDocument } from "./deskStoreRecords";
import { DeskStoreWriteQueue } from "./deskStoreWriteQueue";

// The device desk store: every piece this device knows and the operations the
// service has not confirmed, for one service origin and account, in one file
// that the host reads and replaces whole.

/**
 * The host's two file commands. They reject with the host's bare code string
 * ("store_bad_name", "store_no_dir", "store_io").
 */
export interface DeskStoreHost {
  /** The file's text, or null when there is no such file. */
  storeRead(name: string): Promise<string | null>;
  /** Replaces the file's whole content atomically. */
  storeWrite(name: string, contents: string): Promise<void>;
}

/**
 * The handle the sync engine works through. Every value it hands out or
 * takes in is a deep copy, so no caller shares an object with the store.
 *
 * Reads answer at once from memory. Each change applies to memory at once and
 * then writes the whole file; its promise settles when a write that contains
 * the change has finished, and rejects with the host's code when that write
 * failed (memory then stays ahead of the disk until a later write succeeds).
 * Writes reach the disk in call order.
 */
export interface DeskStore {
  readonly fileName: string;
  /** True once a newer open of the same file (or `retire`) has taken over. */
  readonly retired: boolean;
  /** The stored document, or null. Throws StorageCorruptError for a quarantined localId. */
  getDocument(localId: string): StoredDocument | null;
  /** Stores the document under its localId, lifting any quarantine of it. */
  putDocument(document: StoredDocument): Promise<void>;
  /**
   * Stores the document in memory only, as putDocument does; the next write
   * carries it. For copies of the service's records, which a crash may lose.
   */
  stageDocument(document: StoredDocument): void;
  /** Writes the file as memory holds it now (what was staged included). */
  writeStaged(): Promise<void>;
  /**
   * Runs `step` at once; the changes it makes through `changes` apply to
   * memory as they are made (reads during the step see them) and all reach
   * the disk in one write. Settles with the step's result when that write has
   * finished, at once when the step changed nothing; rejects with the write's
   * failure, or with the step's own, after writing what it changed before it
   * threw. The changes cannot be used once the step has returned.
   */
  batch<T>(step: (changes: DeskStoreChanges) => T): Promise<T>;
  /** Removes the document and any quarantined entry under the localId. */
  deleteDocument(localId: string): Promise<void>;
  /** Every valid stored document; quarantined entries are not listed. */
  listDocuments(): StoredDocument[];
  /** The first stored document whose `id` is the given service id, or null. */
  findByServerId(id: number): StoredDocument | null;
  /** Every pending operation, by `seq` ascending. */
  listPendingOps(): PendingOp[];
  /** Inserts or replaces the operation under its opId. */
  putPendingOp(op: PendingOp): Promise<void>;
  deletePendingOp(opId: string): Promise<void>;
  getMeta(key: string): string | null;
  putMeta(key: string, value: string): Promise<void>;
  /** The localIds quarantined when this handle was opened. */
  quarantined(): string[];
  /** How many pending operations were dropped when this handle was opened. */
  droppedOpCount(): number;
  /** From now on every change through this handle fails with StorageRetiredError; reads still work. */
  retire(): void;
}

/** The changes of one batch; each throws as its single-change form would reject. */
export interface DeskStoreChanges {
  putDocument(document: StoredDocument): void;
  deleteDocument(localId: string): void;
  putPendingOp(op: PendingOp): void;
  deletePendingOp(opId: string): void;
  putMeta(key: string, value: string): void;
}

/** One file's image and its writes, shared by every handle of it in a run. */
interface OpenFile {
  image: DeskFileImage;
  writes: DeskStoreWriteQueue;
}

interface FileSlot {
  /** Null until the file is read, and again after a failed read. */
  file: Promise<OpenFile> | null;
  /** The newest handle. */
  handle: DeskStoreHandle | null;
  /** Opens started, so that an open overtaken while it ran can tell. */
  opens: number;
}

// A run is one host object: the app passes the same one for its whole life,
// each test its own stand-in.
const runs = new WeakMap<DeskStoreHost, Map<string, FileSlot>>();

function slotOf(host: DeskStoreHost, fileName: string): FileSlot {
  let files = runs.get(host);
  if (files === undefined) runs.set(host, (files = new Map()));
  let slot = files.get(fileName);
  if (slot === undefined) files.set(fileName, (slot = { file: null, handle: null, opens: 0 }));
  return slot;
}

async function readFile(host: DeskStoreHost, fileName: string): Promise<OpenFile> {
  const image = DeskFileImage.read(await host.storeRead(fileName));
  return { image, writes: new DeskStoreWriteQueue(() => host.storeWrite(fileName, image.serialise())) };
}

/**
 * Opens the desk store of an owner through the host's file commands.
 *
 * The file is read once per run and then kept in memory; opening it again
 * reuses that memory and retires the handle opened before. Fails with an
 * Error for a blank origin or account id, StoreUnreadableError when the file
 * is not a JSON object, StoreOwnerMismatchError when it belongs to someone
 * else or holds content without an owner (the file is left untouched), or the
 * host's code when the file cannot be read, or an unclaimed file cannot be
 * written with its new owner.
 */
export async function openDeskStore(owner: DeskOwner, host: DeskStoreHost): Promise<DeskStore> {
  const fileName = deskStoreFileName(owner);
  const slot = slotOf(host, fileName);
  slot.handle?.retire();
  slot.handle = null;
  const ticket = ++slot.opens;

  const loading = (slot.file ??= readFile(host, fileName));
  // A failed read or claim is not kept: the next open reads the file again.
  const forget = (reason: unknown): never => {
    if (slot.file === loading) slot.file = null;
    throw reason;
  };
  const file = await loading.catch(forget);

  switch (file.image.ownerOf(owner)) {
    case "other":
      throw new StoreOwnerMismatchError();
    case "unclaimed":
      file.image.claim(owner);
      await file.writes.request().catch(forget);
      break;
    case "same":
      break;
  }

  const handle = new DeskStoreHandle(fileName, file, file.image.quarantined(), file.image.droppedOpCount());
  if (ticket === slot.opens) slot.handle = handle;
  else handle.retire();
  return handle;
}

class DeskStoreHandle implements DeskStore {
  private isRetired = false;

  constructor(
    readonly fileName: string,
    private readonly file: OpenFile,
    private readonly quarantinedAtOpen: readonly string[],
    private readonly droppedAtOpen: number,
  ) {}

  get retired(): boolean {
    return this.isRetired;
  }

  getDocument(localId: string): StoredDocument | null {
    if (this.file.image.isQuarantined(localId)) throw new StorageCorruptError(localId);
    return this.file.image.document(localId);
  }

  putDocument(document: StoredDocument): Promise<void> {
    return this.change((image) => image.putDocument(document));
  }

  stageDocument(document: StoredDocument): void {
    if (this.isRetired) throw new StorageRetiredError();
    this.file.image.putDocument(document);
  }

  writeStaged(): Promise<void> {
    return this.change(() => undefined);
  }

  batch<T>(step: (changes: DeskStoreChanges) => T): Promise<T> {
    if (this.isRetired) return Promise.reject(new StorageRetiredError());
    const image = this.file.image;
    let open = true;
    let changed = false;
    const apply = (change: () => void) => {
      if (!open) throw new Error("desk store: a batch's changes were used after its step returned");
      change();
      changed = true;
    };
    const changes: DeskStoreChanges = {
      putDocument: (document) => apply(() => image.putDocument(document)),
      deleteDocument: (localId) => apply(() => image.deleteDocument(localId)),
      putPendingOp: (op) => apply(() => image.putPendingOp(op)),
      deletePendingOp: (opId) => apply(() => image.deletePendingOp(opId)),
      putMeta: (key, value) => apply(() => image.putMeta(key, value)),
    };
    let result: T;
    try {
      result = step(changes);
    } catch (reason) {
      // Memory already holds what the step changed: the disk follows before the step's failure is passed on.
      const failed = (): Promise<T> => Promise.reject(reason);
      return changed ? this.file.writes.request().then(failed, failed) : failed();
    } finally {
      open = false;
    }
    return changed ? this.file.writes.request().then(() => result) : Promise.resolve(result);
  }

  deleteDocument(localId: string): Promise<void> {
    return this.change((image) => image.deleteDocument(localId));
  }

  listDocuments(): StoredDocument[] {
    return this.file.image.documentList();
  }

  findByServerId(id: number): StoredDocument | null {
    return this.file.image.documentWithServerId(id);
  }

  listPendingOps(): PendingOp[] {
    return this.file.image.pendingOpList();
  }

  putPendingOp(op: PendingOp): Promise<void> {
    return this.change((image) => image.putPendingOp(op));
  }

  deletePendingOp(opId: string): Promise<void> {
    return this.change((image) => image.deletePendingOp(opId));
  }

  getMeta(key: string): string | null {
    return this.file.image.metaValue(key);
  }

  putMeta(key: string, value: string): Promise<void> {
    return this.change((image) => image.putMeta(key, value));
  }

  quarantined(): string[] {
    return [...this.quarantinedAtOpen];
  }

  droppedOpCount(): number {
    return this.droppedAtOpen;
  }

  retire(): void {
    this.isRetired = true;
  }

  // Memory changes before the write starts; a retired handle changes nothing.
  private change(apply: (image: DeskFileImage) => void): Promise<void> {
    if (this.isRetired) return Promise.reject(new StorageRetiredError());
    try {
      apply(this.file.image);
    } catch (reason) {
      return Promise.reject(reason);
    }
    return this.file.writes.request();
  }
}
