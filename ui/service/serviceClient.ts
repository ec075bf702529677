import type { z } from "zod";
import { headerValue } from "../platform/host/http";
import { parseRetryAfter, readEnvelope, type ServiceFailure } from "./errors";
import { assertBaseOrigin } from "./origin";
import {
  clientHeader,
  decodeJson,
  defaultTimeoutMs,
  encodeJson,
  exchange,
  mergeHeaders,
  type ExchangeResponse,
  type HeaderPairs,
  type RequestFunction,
} from "./request";
import {
  fillPath,
  serviceRoutes,
  type RouteBody,
  type RouteDefinition,
  type RouteKey,
  type RouteParams,
  type RouteQuery,
} from "./routes";

// The one client of the service: a call names its route and gives the
// route's parameters, query and body; the client checks them against the
// route's schemas before anything is sent, sends through the request
// function, and checks the answer on arrival. Every way it can fail is one
// ServiceFailure, returned as a value; the Desk API, the sync transport and
// sign-in are views of it.

export interface ServiceClientOptions {
  /** The service origin; checked by the base-origin rule when the client is built. */
  baseUrl: string;
  fetchImpl: RequestFunction;
  /** Base time-out of every call (default 15000 ms); a route may ask for longer. */
  timeoutMs?: number;
  /** The current session token or null; asked before each call of a route that carries it. */
  getToken?: () => string | null | Promise<string | null>;
  /**
   * A route that carries the token when none is held: "refuse" fails it with
   * `no_token` and sends nothing (default); "send" sends it without
   * `Authorization` and lets the service answer.
   */
  withoutToken?: "refuse" | "send";
  /** Every 401, with the token that was sent (null when none); the call ends after it returns. */
  onUnauthorized?: (sentToken: string | null) => void | Promise<void>;
}

/** A member a route needs, or may not be given. */
type Member<Name extends string, T> = [T] extends [never] ? { [P in Name]?: undefined } : { [P in Name]: T };

/** One call of route K. */
export type RouteCall<K extends RouteKey> = Member<"params", RouteParams<K>> &
  Member<"body", RouteBody<K>> &
  Member<"query", RouteQuery<K>> & {
    /** Sent as the bearer instead of asking getToken (sign-out names the token it ends). */
    token?: string;
    /** Added last; may replace the standard headers. */
    headers?: HeaderPairs;
  };

export interface FileDownload {
  bytes: Uint8Array;
  contentType: string;
  filename: string | null;
}

/** The answer a refused status of route K may still carry; never when it has none. */
type RefusalAnswer<K extends RouteKey> = (typeof serviceRoutes)[K] extends {
  refusalAnswer: { answer: infer S extends z.ZodType };
}
  ? z.output<S>
  : never;

/** What a success of route K holds: the checked answer, or a file. */
export type RouteAnswer<K extends RouteKey> = (typeof serviceRoutes)[K]["answer"] extends infer A
  ? A extends z.ZodType
    ? z.output<A> | RefusalAnswer<K>
    : FileDownload
  : never;

export type ServiceResult<T> =
  { ok: true; status: number; value: T; headers: HeaderPairs } | { ok: false; failure: ServiceFailure };

export interface ServiceClient {
  readonly baseUrl: string;
  /** A failure of the call is a value; it rejects only when getToken or onUnauthorized throws. */
  call<K extends RouteKey>(key: K, request: RouteCall<K>): Promise<ServiceResult<RouteAnswer<K>>>;
}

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

interface CheckedRequest {
  /** From the origin, with the query. */
  path: string;
  /** Undefined when the route sends no body. */
  body: unknown;
}

interface LooseCall {
  params?: Readonly<Record<string, number | string>>;
  body?: unknown;
  query?: unknown;
  token?: string;
  headers?: HeaderPairs;
}

/** The query text, members in the schema's order; empty when none is set. */
function queryText(schema: z.ZodObject, value: Record<string, unknown>): string {
  const parts: string[] = [];
  for (const name of Object.keys(schema.shape)) {
    const member = value[name];
    if (member !== undefined) parts.push(`${name}=${encodeURIComponent(String(member))}`);
  }
  return parts.length === 0 ? "" : `?${parts.join("&")}`;
}

/** Whether every text value of params has a rule on route and passes it, and every rule's value is there. */
function pathTextPasses(route: RouteDefinition, params: Readonly<Record<string, number | string>>): boolean {
  const rules = route.pathText ?? {};
  for (const [name, value] of Object.entries(params)) {
    if (typeof value === "string" && rules[name] === undefined) return false;
  }
  return Object.entries(rules).every(([name, rule]) => rule.safeParse(params[name]).success);
}

/** The path and body of a call once every part passed its check, or the failure that sends nothing. */
function checkRequest(route: RouteDefinition, call: LooseCall): CheckedRequest | ServiceFailure {
  const params = call.params ?? {};
  if (!pathTextPasses(route, params)) return { kind: "invalid_request" };
  let path = fillPath(route.path, params);
  if (path === null) return { kind: "invalid_request" };
  if (route.query !== undefined) {
    const query = route.query.safeParse(call.query);
    if (!query.success) return { kind: "invalid_request", cause: query.error };
    path += queryText(route.query, query.data);
  }
  if (route.body === undefined) return { path, body: undefined };
  const body = route.body.safeParse(call.body);
  if (!body.success) return { kind: "invalid_request", cause: body.error };
  return { path, body: body.data };
}

function failed(failure: ServiceFailure): { ok: false; failure: ServiceFailure } {
  return { ok: false, failure };
}

function fileOf(response: ExchangeResponse): FileDownload {
  const { headers } = response;
  return {
    bytes: response.body,
    contentType: headerValue(headers, "content-type") ?? "application/octet-stream",
    filename: filenameFromContentDisposition(headerValue(headers, "content-disposition")),
  };
}

function readAnswer(route: RouteDefinition, response: ExchangeResponse): ServiceResult<unknown> {
  const { status, headers } = response;
  // A download's body is the file, never an envelope: its refusals are read by status.
  const body = route.answer === "file" ? undefined : decodeJson(response.body);
  if (!(route.success ?? [200]).includes(status)) {
    const other = route.refusalAnswer;
    if (other !== undefined && other.status === status) {
      const parsed = other.answer.safeParse(body);
      if (parsed.success) return { ok: true, status, value: parsed.data, headers };
    }
    const retryAfterMs = parseRetryAfter(headerValue(headers, "retry-after"));
    return failed({ kind: "refused", status, envelope: readEnvelope(body), retryAfterMs });
  }
  if (route.answer === "file") return { ok: true, status, value: fileOf(response), headers };
  const parsed = route.answer.safeParse(body);
  if (parsed.success) return { ok: true, status, value: parsed.data, headers };
  return failed(body === undefined ? { kind: "malformed", status } : { kind: "contract", status, cause: parsed.error });
}

/** Builds the client. Throws the base-origin rule's Error when baseUrl is not a usable origin. */
export function createServiceClient(options: ServiceClientOptions): ServiceClient {
  assertBaseOrigin(options.baseUrl);
  const { baseUrl, fetchImpl } = options;
  const baseTimeoutMs = options.timeoutMs ?? defaultTimeoutMs;
  const refuseWithoutToken = (options.withoutToken ?? "refuse") === "refuse";

  async function tokenFor(route: RouteDefinition, call: LooseCall): Promise<string | null> {
    if (!route.bearer) return null;
    const token = call.token ?? (await options.getToken?.()) ?? null;
    return token === "" ? null : token;
  }

  async function call(key: RouteKey, request: LooseCall): Promise<ServiceResult<unknown>> {
    const route: RouteDefinition = serviceRoutes[key];
    const checked = checkRequest(route, request);
    if ("kind" in checked) return failed(checked);
    const token = await tokenFor(route, request);
    if (route.bearer && token === null && refuseWithoutToken) return failed({ kind: "no_token" });

    const standard: Array<[string, string]> = [];
    // A download is whatever type the file has.
    if (route.answer !== "file") standard.push(["Accept", "application/json"]);
    standard.push([...clientHeader]);
    if (token !== null) standard.push(["Authorization", `Bearer ${token}`]);
    if (checked.body !== undefined) standard.push(["Content-Type", "application/json"]);

    const result = await exchange(fetchImpl, {
      method: route.method,
      url: baseUrl + checked.path,
      headers: mergeHeaders(standard, request.headers ?? []),
      body: checked.body === undefined ? null : encodeJson(checked.body),
      timeoutMs: Math.max(baseTimeoutMs, route.minTimeoutMs ?? 0),
    });
    if (!result.ok) return failed({ kind: result.failure });
    if (result.response.status === 401) await options.onUnauthorized?.(token);
    return readAnswer(route, result.response);
  }

  return {
    baseUrl,
    call: call as ServiceClient["call"],
  };
}
