import type {
  CreateDraftAnswer,
  CreateDraftRequest,
  DraftDocumentAnswer,
  DraftListAnswer,
  ResolveDraftAnswer,
  ResolveDraftRequest,
  SaveDraftAnswer,
  SaveDraftRequest,
  VersionAnswer,
  VersionListAnswer,
} from "./contracts/drafts";
import { transportErrorOf } from "./errors";
import type { RequestFunction } from "./request";
import type { RouteKey } from "./routes";
import { createServiceClient, type RouteAnswer, type RouteCall } from "./serviceClient";

// The sync engine's transport: the service client's draft routes, failing
// with TransportError. A missing token still sends the request (the service
// answers 401), and every 401 is told. The engine's bodies are checked like
// every other: one that breaks its schema is not sent.

export interface HttpTransportOptions {
  /** The service origin; checked by the base-origin rule when the transport is built. */
  baseUrl: string;
  /** The current session token, or null to send without `Authorization`. */
  getToken: () => string | null | Promise<string | null>;
  /** Called on every 401. */
  onUnauthorized?: () => void;
  fetchImpl: RequestFunction;
  timeoutMs?: number;
}

export interface HttpTransport {
  /** Every draft summary, Trash included, with the service time and the drafts purged since. */
  list(): Promise<DraftListAnswer>;
  /** 200 or 201; `created` false when the `clientId` was already known. */
  create(request: CreateDraftRequest): Promise<CreateDraftAnswer>;
  load(id: number): Promise<DraftDocumentAnswer>;
  /** 200 "saved" or "noop"; 409 "conflict" is an answer, not a failure. */
  save(id: number, request: SaveDraftRequest): Promise<SaveDraftAnswer>;
  resolve(id: number, request: ResolveDraftRequest): Promise<ResolveDraftAnswer>;
  archive(id: number, archived: boolean): Promise<DraftDocumentAnswer>;
  versions(id: number): Promise<VersionListAnswer>;
  version(id: number, versionId: number): Promise<VersionAnswer>;
}

export function createHttpTransport(options: HttpTransportOptions): HttpTransport {
  const client = createServiceClient({
    baseUrl: options.baseUrl,
    fetchImpl: options.fetchImpl,
    timeoutMs: options.timeoutMs,
    getToken: options.getToken,
    withoutToken: "send",
    onUnauthorized: () => options.onUnauthorized?.(),
  });

  async function call<K extends RouteKey>(key: K, request: RouteCall<K>): Promise<RouteAnswer<K>> {
    const result = await client.call(key, request);
    if (result.ok) return result.value;
    throw transportErrorOf(result.failure);
  }

  return {
    list: () => call("listDrafts", { query: { include: "trashed" } }),
    create: (body) => call("createDraft", { body }),
    load: (id) => call("loadDraft", { params: { id } }),
    save: (id, body) => call("saveDraft", { params: { id }, body }),
    resolve: (id, body) => call("resolveDraft", { params: { id }, body }),
    archive: (id, archived) => call("archiveDraft", { params: { id }, body: { archived } }),
    versions: (id) => call("listVersions", { params: { id } }),
    version: (id, versionId) => call("loadVersion", { params: { id, versionId } }),
  };
}
