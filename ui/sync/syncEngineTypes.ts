import type { TelemetryEvent } from "../platform/telemetry/events";
import type { HttpTransport } from "../service/httpTransport";
import type { DeskStore } from "./deskStore";
import type { DocumentJson } from "./documentJson";
import type { StoredDocument } from "./deskStoreRecords";
import type { PieceKind } from "./pieceKind";

// The contract of the sync engine: what it is built from, what it announces
// and what it offers. The engine is pure: the store, the transport, the
// clock and the timers are all passed in.

/** The draft routes the engine uses, as the sync transport offers them; every failure is a TransportError. */
export type SyncTransport = Pick<HttpTransport, "list" | "create" | "load" | "save" | "resolve" | "archive">;

export type TimerHandle = unknown;

export interface EngineScheduler {
  setTimeout(run: () => void, delayMs: number): TimerHandle;
  clearTimeout(handle: TimerHandle): void;
}

/** Anything with a `record` operation taking one event. */
export interface EngineTelemetry {
  record(event: TelemetryEvent): void;
}

/** Event fields without the time stamp, which the engine adds. */
export type EngineTelemetryEvent = TelemetryEvent extends infer E ? (E extends { ts: string } ? Omit<E, "ts"> : never) : never;

export interface EngineOptions {
  storage: DeskStore;
  transport: SyncTransport;
  now?: () => Date;
  newId?: () => string;
  scheduler?: EngineScheduler;
  retryDelaysMs?: readonly number[];
  autosaveDebounceMs?: number;
  telemetry?: EngineTelemetry;
}

export type EngineEvent =
  | { type: "document"; doc: StoredDocument }
  | { type: "queue"; depth: number }
  | { type: "online"; online: boolean }
  | { type: "kept"; from: string; to: string }
  | { type: "removed"; localId: string };

export type EngineListener = (event: EngineEvent) => void;

export interface DocumentChange {
  contentJson?: DocumentJson;
  title?: string;
}

export interface EditOptions {
  /** The revision the screen showed when the writer typed. */
  typedOnRev?: number | null;
}

export interface ListingOptions {
  includeDeleted?: boolean;
}

export interface ForgetOptions {
  onlyIfSent?: boolean;
  onlyIfGone?: boolean;
}

export interface FilingEntry {
  id: number;
  projectId?: number | null;
  archivedAt?: string | null;
  deletedAt?: string | null;
  updatedAt: string;
}

export interface KeepResult {
  localId: string;
  filing: { projectId: number | null; formSlug: string | null };
}

export type ResolveChoice = "keep_mine" | "keep_server";

export interface SyncEngine {
  /** Start-up repair of the store; sends nothing. */
  recover(): Promise<{ replayed: number; reminted: number }>;
  setOnline(online: boolean): Promise<void>;
  isOnline(): boolean;
  createDocument(kind: PieceKind, title: string, contentJson?: DocumentJson): Promise<StoredDocument>;
  edit(localId: string, change: DocumentChange, options?: EditOptions): Promise<StoredDocument>;
  archive(localId: string, archived: boolean): Promise<StoredDocument>;
  resolveConflict(localId: string, choice: ResolveChoice): Promise<StoredDocument>;
  /** Sends everything that can be sent now and waits; returns when nothing more can progress. */
  flush(): Promise<void>;
  getDocument(localId: string): StoredDocument | null;
  queueDepth(): number;
  subscribe(listener: EngineListener): () => void;
  dispose(): void;

  /** Pulls the list and reconciles every piece; fails with the list's TransportError. */
  pullAll(): Promise<void>;
  /** Reconciles one piece from its full record; null when the service does not have it. */
  pull(id: number): Promise<StoredDocument | null>;
  isListed(doc: StoredDocument, options?: ListingOptions): boolean;
  listDocuments(options?: ListingOptions): StoredDocument[];
  forgetDocument(localId: string, options?: ForgetOptions): Promise<boolean>;
  adoptFiling(entries: readonly FilingEntry[]): Promise<{ adopted: number; skipped: number }>;
  markDeleted(localId: string, deletedAt: string, updatedAt?: string | null): Promise<void>;
  markRestored(localId: string, updatedAt?: string | null): Promise<void>;
  keepAsNew(localId: string): Promise<KeepResult | null>;
  registerOpen(localId: string): void;
  releaseOpen(localId: string): void;
}
