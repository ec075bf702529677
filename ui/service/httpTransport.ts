import type { z } from "zod";
import {
  createDraftAnswerSchema,
  draftDocumentAnswerSchema,
  draftListAnswerSchema,
  resolveDraftAnswerSchema,
  saveDraftAnswerSchema,
  versionAnswerSchema,
  versionListAnswerSchema,
  type CreateDraftAnswer,
  type CreateDraftRequest,
  type DraftDocumentAnswer,
  type DraftListAnswer,
  type ResolveDraftAnswer,
  type ResolveDraftRequest,
  type SaveDraftAnswer,
  type SaveDraftRequest,
  type VersionAnswer,
  type VersionListAnswer,
} from "./contracts/drafts";
import { TransportError, readEnvelope, type TransportErrorKind } from "./errors";
import { assertBaseOrigin } from "./origin";
import { clientHeader, decodeJson, defaultTimeoutMs, encodeJson, exchange, type RequestFunction } from "./request";

// The sync engine's transport for the draft routes. It fails with
// TransportError and checks answers only: the engine builds its own bodies,
// and a missing token still sends the request (the service answers 401).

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

const draftsPath = "/api/v1/desk/drafts/";

function kindOfStatus(status: number): TransportErrorKind {
  if (status === 401) return "unauthorized";
  if (status >= 500) return "http_5xx";
  if (status >= 400) return "http_4xx";
  return "unknown";
}

export function createHttpTransport(options: HttpTransportOptions): HttpTransport {
  assertBaseOrigin(options.baseUrl);
  const { baseUrl, getToken, fetchImpl } = options;
  const timeoutMs = options.timeoutMs ?? defaultTimeoutMs;

  async function request<S extends z.ZodType>(
    method: string,
    path: string,
    schema: S,
    body?: unknown,
    accepted: readonly number[] = [200, 201],
  ): Promise<z.output<S>> {
    const headers: Array<[string, string]> = [["Accept", "application/json"], [...clientHeader]];
    if (body !== undefined) headers.push(["Content-Type", "application/json"]);
    const token = await getToken();
    if (token !== null && token !== "") headers.push(["Authorization", `Bearer ${token}`]);

    const result = await exchange(fetchImpl, {
      method,
      url: baseUrl + path,
      headers,
      body: body === undefined ? null : encodeJson(body),
      timeoutMs,
    });
    if (!result.ok) throw new TransportError(result.failure, result.failure);
    const { status } = result.response;
    const json = decodeJson(result.response.body);

    if (!accepted.includes(status)) {
      if (status === 401) options.onUnauthorized?.();
      const envelope = readEnvelope(json);
      const message = envelope === null ? `HTTP ${status}` : envelope.code;
      throw new TransportError(kindOfStatus(status), message, status, envelope?.code ?? null);
    }
    if (json === undefined) throw new TransportError("unknown", "malformed response", status);
    const parsed = schema.safeParse(json);
    if (!parsed.success) throw new TransportError("unknown", "contract violation", status);
    return parsed.data as z.output<S>;
  }

  const draftPath = (id: number) => `${draftsPath}${id}/`;

  return {
    list: () => request("GET", `${draftsPath}?include=trashed`, draftListAnswerSchema),
    create: (body) => request("POST", draftsPath, createDraftAnswerSchema, body),
    load: (id) => request("GET", draftPath(id), draftDocumentAnswerSchema),
    save: (id, body) => request("PUT", draftPath(id), saveDraftAnswerSchema, body, [200, 409]),
    resolve: (id, body) => request("POST", `${draftPath(id)}resolve/`, resolveDraftAnswerSchema, body),
    archive: (id, archived) => request("POST", `${draftPath(id)}archive/`, draftDocumentAnswerSchema, { archived }),
    versions: (id) => request("GET", `${draftPath(id)}versions/`, versionListAnswerSchema),
    version: (id, versionId) => request("GET", `${draftPath(id)}versions/${versionId}/`, versionAnswerSchema),
  };
}
