import type { z } from "zod";
import { DeskApiError, parseRetryAfter, readEnvelope } from "./errors";
import type { DeskApiErrorCode, DeskApiErrorDetails } from "./errors";
import { assertBaseOrigin } from "./origin";
import {
  clientHeader,
  decodeJson,
  defaultTimeoutMs,
  encodeJson,
  exchange,
  headerOf,
  mergeHeaders,
  type HeaderPairs,
  type RequestFunction,
} from "./request";
import { routeTemplates, type RouteKey } from "./routes";

// The authenticated JSON call under every Desk API operation: the token
// rule, headers, time-out, the 401 rule, and turning refusals into
// DeskApiError. Operations build on `call`, `accept` and `typed`.

export interface DeskApiOptions {
  /** The service origin; checked by the base-origin rule when the client is built. */
  baseUrl: string;
  /** The current session token or null; asked before each request and again after a 401. */
  getToken: () => string | null | Promise<string | null>;
  fetchImpl: RequestFunction;
  /** Base time-out of every call (default 15000 ms). */
  timeoutMs?: number;
  /** A 401 answered to the token that is still current: the session has ended. */
  onUnauthorized?: () => void;
  /** Every failure raised from a response or a failed request, with its route template. */
  onFailure?: (error: DeskApiError, routeTemplate: string) => void;
}

export interface CoreCall {
  method: string;
  /** Path from the origin, with any query. */
  path: string;
  route: RouteKey;
  /** Sent as JSON when present; checked by the operation before the call. */
  body?: unknown;
  /** The time-out is at least this (default 0: the base time-out). */
  minTimeoutMs?: number;
  /** False: no token is asked for and no `Authorization` is sent. */
  bearer?: boolean;
  /** Added last; may replace the standard headers. */
  headers?: HeaderPairs;
}

export interface CoreAnswer {
  status: number;
  /** The parsed JSON body, or undefined when the body is not JSON. */
  body: unknown;
  retryAfterMs: number | null;
  headers: HeaderPairs;
}

/**
 * Which envelope members a refusal copies: most operations take them all;
 * the account, tool, preference and similar operations only `cap` and `reason`.
 */
export type EnvelopeScope = "all" | "capAndReason";

export interface AcceptOptions<S extends z.ZodType> {
  schema: S;
  /** The status (or statuses) of success; default 200. */
  expected?: number | readonly number[];
  envelope?: EnvelopeScope;
}

export interface FileDownload {
  bytes: Uint8Array;
  contentType: string;
  filename: string | null;
}

export const downloadMinTimeoutMs = 60000;

const filenamePattern = /filename\*?=(?:UTF-8'')?"?([^";]+)"?/i;

/** The file name a content-disposition header gives, percent-decoded when it decodes. */
export function filenameFromContentDisposition(value: string | null): string | null {
  if (value === null) return null;
  const captured = filenamePattern.exec(value)?.[1];
  if (captured === undefined) return null;
  try {
    return decodeURIComponent(captured);
  } catch {
    return captured;
  }
}

/** The code of a refused status when no envelope was readable. */
function codeOfStatus(status: number): DeskApiErrorCode {
  if (status === 401) return "unauthorized";
  if (status >= 500) return "server_error";
  return "unknown";
}

/** The code of a refused download, which never reads an envelope. */
function codeOfDownloadStatus(status: number): DeskApiErrorCode {
  if (status === 404) return "not_found";
  if (status === 400) return "invalid_request";
  return codeOfStatus(status);
}

/** Raised by operations for an argument that fails its check: nothing is sent, nothing reported. */
export function invalidRequest(cause?: unknown): DeskApiError {
  return new DeskApiError("invalid_request", {}, cause === undefined ? undefined : { cause });
}

/** The value parsed by a strict request schema, or DeskApiError `invalid_request`. */
export function checkedRequest<S extends z.ZodType>(schema: S, value: unknown): z.output<S> {
  const parsed = schema.safeParse(value);
  if (!parsed.success) throw invalidRequest(parsed.error);
  return parsed.data;
}

export interface DeskApiCore {
  readonly baseUrl: string;
  /** One request; raises only when no token is held or no answer came. */
  call(request: CoreCall): Promise<CoreAnswer>;
  /** The validated body of an expected answer, or the refusal raised (and reported). */
  accept<S extends z.ZodType>(answer: CoreAnswer, route: RouteKey, options: AcceptOptions<S>): z.output<S>;
  /** `call` followed by `accept`. */
  typed<S extends z.ZodType>(request: CoreCall & AcceptOptions<S>): Promise<z.output<S>>;
  /** An authenticated GET of a file (time-out at least 60000 ms). */
  download(path: string, route: RouteKey): Promise<FileDownload>;
}

export function createDeskApiCore(options: DeskApiOptions): DeskApiCore {
  assertBaseOrigin(options.baseUrl);
  const { baseUrl, getToken, fetchImpl } = options;
  const baseTimeoutMs = options.timeoutMs ?? defaultTimeoutMs;

  // The caller must get the request's own failure, whatever the reporter does.
  function fail(error: DeskApiError, route: RouteKey): DeskApiError {
    try {
      options.onFailure?.(error, routeTemplates[route]);
    } catch {
      // Reporting is best effort.
    }
    return error;
  }

  async function tokenFor(bearer: boolean): Promise<string | null> {
    if (!bearer) return null;
    const token = await getToken();
    if (token === null || token === "") throw new DeskApiError("unauthorized");
    return token;
  }

  async function send(
    method: string,
    path: string,
    route: RouteKey,
    token: string | null,
    headers: Array<[string, string]>,
    body: Uint8Array<ArrayBuffer> | null,
    timeoutMs: number,
  ) {
    const result = await exchange(fetchImpl, { method, url: baseUrl + path, headers, body, timeoutMs });
    if (!result.ok) throw fail(new DeskApiError(result.failure), route);
    const { response } = result;
    // A 401 to a token that was replaced meanwhile belongs to the old session.
    if (response.status === 401 && token !== null && (await getToken()) === token) options.onUnauthorized?.();
    return response;
  }

  async function call(request: CoreCall): Promise<CoreAnswer> {
    const token = await tokenFor(request.bearer ?? true);
    const standard: Array<[string, string]> = [["Accept", "application/json"], [...clientHeader]];
    if (token !== null) standard.push(["Authorization", `Bearer ${token}`]);
    const hasBody = request.body !== undefined;
    if (hasBody) standard.push(["Content-Type", "application/json"]);
    const response = await send(
      request.method,
      request.path,
      request.route,
      token,
      mergeHeaders(standard, request.headers ?? []),
      hasBody ? encodeJson(request.body) : null,
      Math.max(baseTimeoutMs, request.minTimeoutMs ?? 0),
    );
    return {
      status: response.status,
      body: decodeJson(response.body),
      retryAfterMs: parseRetryAfter(headerOf(response.headers, "retry-after")),
      headers: response.headers,
    };
  }

  function accept<S extends z.ZodType>(answer: CoreAnswer, route: RouteKey, acceptOptions: AcceptOptions<S>) {
    const expected = acceptOptions.expected ?? 200;
    const expectedList: readonly number[] = typeof expected === "number" ? [expected] : expected;
    if (!expectedList.includes(answer.status)) {
      const envelope = readEnvelope(answer.body);
      const details: DeskApiErrorDetails = { status: answer.status, retryAfterMs: answer.retryAfterMs };
      if (envelope !== null) {
        details.cap = envelope.cap;
        details.reason = envelope.reason;
        if ((acceptOptions.envelope ?? "all") === "all") {
          details.projectId = envelope.projectId;
          details.field = envelope.field;
          details.rev = envelope.rev;
          details.line = envelope.line;
        }
      }
      throw fail(new DeskApiError(envelope?.code ?? codeOfStatus(answer.status), details), route);
    }
    const parsed = acceptOptions.schema.safeParse(answer.body);
    if (!parsed.success) {
      throw fail(new DeskApiError("unknown", { status: answer.status }, { cause: parsed.error }), route);
    }
    return parsed.data as z.output<S>;
  }

  async function download(path: string, route: RouteKey): Promise<FileDownload> {
    const token = await tokenFor(true);
    const headers: Array<[string, string]> = [[...clientHeader], ["Authorization", `Bearer ${token}`]];
    const timeoutMs = Math.max(baseTimeoutMs, downloadMinTimeoutMs);
    const response = await send("GET", path, route, token, headers, null, timeoutMs);
    if (response.status !== 200) {
      const retryAfterMs = parseRetryAfter(headerOf(response.headers, "retry-after"));
      throw fail(
        new DeskApiError(codeOfDownloadStatus(response.status), { status: response.status, retryAfterMs }),
        route,
      );
    }
    return {
      bytes: response.body,
      contentType: headerOf(response.headers, "content-type") ?? "application/octet-stream",
      filename: filenameFromContentDisposition(headerOf(response.headers, "content-disposition")),
    };
  }

  return {
    baseUrl,
    call,
    accept,
    async typed(request) {
      return accept(await call(request), request.route, request);
    },
    download,
  };
}
