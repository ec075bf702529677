import { isJsonObject } from "./documentJson";
import { StoreUnreadableError } from "./deskStoreErrors";
import type { DeskOwner } from "./deskStoreFileName";
import { pendingOpSchema, storedDocumentSchema, type PendingOp, type StoredDocument } from "./deskStoreRecords";

// The in-memory object of one desk store file and its serialisation.
//
// The file is rewritten whole on every change, so each entry keeps its own
// JSON text between writes and a write only joins texts: an edit of one piece
// serialises that piece, not the desk. The text written is byte for byte
// what JSON.stringify gives for the object the file describes.
//
// A section ("documents", "pendingOps", "meta") is written back as it was read
// until the first change to it; from then on it is rebuilt from its checked
// entries. Quarantined documents survive rebuilding (ahead of the valid ones);
// dropped operations and ignored meta values do not.

interface Entry {
  /** The key as JSON text. */
  keyJson: string;
  /** The value as JSON text: the one copy the store keeps. */
  json: string;
}

interface DocumentEntry extends Entry {
  /** The document's `id`, so that finding by service id parses nothing. */
  serverId: number | null;
}

interface PendingOpEntry extends Entry {
  seq: number;
}

interface MetaEntry extends Entry {
  value: string;
}

function entry(key: string, json: string): Entry {
  return { keyJson: JSON.stringify(key), json };
}

/** Serialises a value the caller handed in; rejects what has no JSON form. */
function jsonOf(value: unknown, what: string): { json: string; copy: Record<string, unknown> } {
  const json = JSON.stringify(value) as string | undefined;
  if (json === undefined) throw new TypeError(`${what} has no JSON form`);
  const copy: unknown = JSON.parse(json);
  if (!isJsonObject(copy)) throw new TypeError(`${what} is not an object`);
  return { json, copy };
}

function keyOf(copy: Record<string, unknown>, member: string, what: string): string {
  const key = copy[member];
  if (typeof key !== "string") throw new TypeError(`${what} needs a string ${member}`);
  return key;
}

class KeyedSection<E extends Entry> {
  present = false;
  /** The section as read, while unchanged and not an object (read as empty). */
  rawText: string | null = null;
  /** Key order as read, while unchanged and an object. */
  rawOrder: string[] | null = null;
  readonly valid = new Map<string, E>();
  /** Entries that failed their check, with their text as read. */
  readonly setAside = new Map<string, Entry>();

  /** @param keepSetAside whether set-aside entries are written back after a change. */
  constructor(private readonly keepSetAside: boolean) {}

  /** Reads the section's value; `check` answers the checked entry or null to set it aside. */
  load(value: unknown, check: (key: string, value: unknown, json: string) => E | null): void {
    this.present = true;
    if (!isJsonObject(value)) {
      this.rawText = JSON.stringify(value);
      return;
    }
    this.rawOrder = Object.keys(value);
    for (const key of this.rawOrder) {
      const json = JSON.stringify(value[key]);
      const checked = check(key, value[key], json);
      if (checked !== null) this.valid.set(key, checked);
      else this.setAside.set(key, entry(key, json));
    }
  }

  /** Whether the file holds this section as an object (content, for the owner claim). */
  holdsObject(): boolean {
    return this.present && this.rawText === null;
  }

  /** From now on the section is written from its entries. */
  rebuild(): void {
    this.present = true;
    this.rawText = null;
    this.rawOrder = null;
    if (!this.keepSetAside) this.setAside.clear();
  }

  emit(parts: string[]): void {
    if (this.rawText !== null) {
      parts.push(this.rawText);
      return;
    }
    parts.push("{");
    let first = true;
    const push = (item: Entry) => {
      if (!first) parts.push(",");
      first = false;
      parts.push(item.keyJson, ":", item.json);
    };
    if (this.rawOrder !== null) {
      // Unchanged since read: every key is in exactly one of the two maps.
      for (const key of this.rawOrder) push((this.valid.get(key) ?? this.setAside.get(key)) as Entry);
    } else {
      for (const item of this.setAside.values()) push(item);
      for (const item of this.valid.values()) push(item);
    }
    parts.push("}");
  }
}

type SectionName = "documents" | "pendingOps" | "meta";

export class DeskFileImage {
  /** Top-level keys in file order; sections added later go last. */
  private readonly keys: string[] = [];
  /** Top-level members the store does not know, kept as read. */
  private readonly others = new Map<string, string>();
  private owner: unknown = undefined;
  private readonly documents = new KeyedSection<DocumentEntry>(true);
  /** Service id to localId, built at the first lookup by id and kept up to date. */
  private serverIds: Map<number, string> | null = null;
  private readonly pendingOps = new KeyedSection<PendingOpEntry>(false);
  private readonly meta = new KeyedSection<MetaEntry>(false);

  /**
   * The image of a file's text; null (no file) gives an empty object. Throws
   * StoreUnreadableError for text that is not a JSON object.
   */
  static read(text: string | null): DeskFileImage {
    let parsed: unknown = {};
    if (text !== null) {
      try {
        parsed = JSON.parse(text);
      } catch {
        throw new StoreUnreadableError();
      }
    }
    if (!isJsonObject(parsed)) throw new StoreUnreadableError();
    const image = new DeskFileImage();
    for (const key of Object.keys(parsed)) image.loadMember(key, parsed[key]);
    return image;
  }

  private loadMember(key: string, value: unknown): void {
    this.keys.push(key);
    switch (key) {
      case "owner":
        this.owner = value;
        return;
      case "documents":
        this.documents.load(value, (localId, document, json) => {
          if (!storedDocumentSchema.safeParse(document).success) return null;
          const checked = document as StoredDocument;
          return checked.localId === localId ? { ...entry(localId, json), serverId: checked.id } : null;
        });
        return;
      case "pendingOps":
        this.pendingOps.load(value, (opId, op, json) => {
          if (!pendingOpSchema.safeParse(op).success) return null;
          const checked = op as PendingOp;
          return checked.opId === opId ? { ...entry(opId, json), seq: checked.seq } : null;
        });
        return;
      case "meta":
        this.meta.load(value, (name, member, json) =>
          typeof member === "string" ? { ...entry(name, json), value: member } : null,
        );
        return;
      default:
        this.others.set(key, JSON.stringify(value));
    }
  }

  /**
   * "same" when the file names this owner; "unclaimed" when it names none
   * and holds no content; otherwise "other".
   */
  ownerOf(owner: DeskOwner): "same" | "unclaimed" | "other" {
    if (isJsonObject(this.owner)) {
      return this.owner.origin === owner.origin && this.owner.userId === owner.userId ? "same" : "other";
    }
    const hasContent = this.documents.holdsObject() || this.pendingOps.holdsObject() || this.meta.holdsObject();
    return hasContent ? "other" : "unclaimed";
  }

  claim(owner: DeskOwner): void {
    if (!this.keys.includes("owner")) this.keys.push("owner");
    this.owner = { origin: owner.origin, userId: owner.userId };
  }

  /** The whole file: JSON without whitespace. */
  serialise(): string {
    const parts: string[] = [];
    for (const key of this.keys) {
      parts.push(parts.length === 0 ? "{" : ",", JSON.stringify(key), ":");
      switch (key) {
        case "owner":
          parts.push(JSON.stringify(this.owner));
          break;
        case "documents":
        case "pendingOps":
        case "meta":
          this[key].emit(parts);
          break;
        default:
          parts.push(this.others.get(key) as string);
      }
    }
    if (parts.length === 0) parts.push("{");
    parts.push("}");
    // One join copies every text once into a flat string, so no deferred
    // work is left for whoever reads it.
    return parts.join("");
  }

  private rebuild(name: SectionName): void {
    if (!this[name].present) this.keys.push(name);
    this[name].rebuild();
  }

  // Reads. Every value handed out is parsed afresh from the kept text.

  isQuarantined(localId: string): boolean {
    return this.documents.setAside.has(localId);
  }

  quarantined(): string[] {
    return [...this.documents.setAside.keys()];
  }

  droppedOpCount(): number {
    return this.pendingOps.setAside.size;
  }

  document(localId: string): StoredDocument | null {
    const found = this.documents.valid.get(localId);
    return found === undefined ? null : (JSON.parse(found.json) as StoredDocument);
  }

  documentList(): StoredDocument[] {
    const list: StoredDocument[] = [];
    for (const item of this.documents.valid.values()) list.push(JSON.parse(item.json) as StoredDocument);
    return list;
  }

  documentWithServerId(id: number): StoredDocument | null {
    if (this.serverIds === null) {
      // The first piece in file order holds an id, as a scan would find it.
      this.serverIds = new Map();
      for (const [localId, item] of this.documents.valid) {
        if (item.serverId !== null && !this.serverIds.has(item.serverId)) this.serverIds.set(item.serverId, localId);
      }
    }
    const localId = this.serverIds.get(id);
    return localId === undefined ? null : this.document(localId);
  }

  pendingOpList(): PendingOp[] {
    // Sorting is stable: operations of one seq keep their file order.
    const sorted = [...this.pendingOps.valid.values()].sort((a, b) => a.seq - b.seq);
    return sorted.map((item) => JSON.parse(item.json) as PendingOp);
  }

  metaValue(key: string): string | null {
    return this.meta.valid.get(key)?.value ?? null;
  }

  // Changes. Each serialises its argument first, so a value without a JSON
  // form throws before anything changes.

  putDocument(document: StoredDocument): void {
    const { json, copy } = jsonOf(document, "a stored document");
    const localId = keyOf(copy, "localId", "a stored document");
    const serverId = typeof copy.id === "number" ? copy.id : null;
    this.rebuild("documents");
    this.documents.setAside.delete(localId);
    const before = this.documents.valid.get(localId)?.serverId ?? null;
    this.documents.valid.set(localId, { ...entry(localId, json), serverId });
    if (before !== serverId) this.forgetServerId(before);
    if (serverId !== null && this.serverIds !== null && !this.serverIds.has(serverId)) this.serverIds.set(serverId, localId);
  }

  /** Drops the id index when a piece lets go of an id; the next lookup rebuilds it. */
  private forgetServerId(serverId: number | null): void {
    if (serverId !== null) this.serverIds = null;
  }

  deleteDocument(localId: string): void {
    this.forgetServerId(this.documents.valid.get(localId)?.serverId ?? null);
    this.rebuild("documents");
    this.documents.setAside.delete(localId);
    this.documents.valid.delete(localId);
  }

  putPendingOp(op: PendingOp): void {
    const { json, copy } = jsonOf(op, "a pending operation");
    const opId = keyOf(copy, "opId", "a pending operation");
    const seq = typeof copy.seq === "number" ? copy.seq : 0;
    this.rebuild("pendingOps");
    this.pendingOps.valid.set(opId, { ...entry(opId, json), seq });
  }

  deletePendingOp(opId: string): void {
    this.rebuild("pendingOps");
    this.pendingOps.valid.delete(opId);
  }

  putMeta(key: string, value: string): void {
    if (typeof key !== "string" || typeof value !== "string") throw new TypeError("a meta key and value must be strings");
    this.rebuild("meta");
    this.meta.valid.set(key, { ...entry(key, JSON.stringify(value)), value });
  }
}
