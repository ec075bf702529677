import { hostFetch } from "../platform/host/http";

// The request function the service client sends through, and its one
// exchange: send, read the whole body, cancel on time-out. In the app the
// request function is the host's HTTP client; the web view's own network
// stack is never used. Tests hand in a stand-in of the same shape.

export type HeaderPairs = ReadonlyArray<readonly [string, string]>;

export interface ServiceRequestInit {
  method: string;
  headers: Array<[string, string]>;
  /** Null when the request has no body. */
  body: Uint8Array<ArrayBuffer> | null;
  /** Aborting cancels the request, or its body once the headers are in. */
  signal: AbortSignal;
}

export interface ServiceResponse {
  status: number;
  statusText: string;
  url: string;
  headers: HeaderPairs;
  /** A stream of byte chunks; null for statuses that carry no body. */
  body: ReadableStream<Uint8Array> | null;
}

/** The shape of a web fetch, narrowed to what the layers use. Rejects when nothing was received. */
export type RequestFunction = (url: string, init: ServiceRequestInit) => Promise<ServiceResponse>;

/** The request function of the app: the host's HTTP client, limited by the host to the service origin. */
export const hostRequest: RequestFunction = hostFetch;

/** Sent on every request to the service. */
export const clientHeader: readonly [string, string] = ["x-kovani-client", "native"];

export const defaultTimeoutMs = 15000;

/** Header pairs with later names replacing earlier ones of the same name (without case). */
export function mergeHeaders(...lists: HeaderPairs[]): Array<[string, string]> {
  const merged: Array<[string, string]> = [];
  for (const list of lists) {
    for (const [name, value] of list) {
      const lower = name.toLowerCase();
      const at = merged.findIndex(([existing]) => existing.toLowerCase() === lower);
      if (at >= 0) merged.splice(at, 1);
      merged.push([name, value]);
    }
  }
  return merged;
}

export function encodeJson(value: unknown): Uint8Array<ArrayBuffer> {
  return new TextEncoder().encode(JSON.stringify(value));
}

/** The body as JSON, or undefined when it is empty or not JSON. */
export function decodeJson(bytes: Uint8Array): unknown {
  const text = new TextDecoder().decode(bytes);
  if (text.trim() === "") return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

/** Whether a rejection means the request was cancelled (host code or an aborted fetch). */
export function isCancellation(reason: unknown): boolean {
  if (reason === "cancelled") return true;
  return typeof reason === "object" && reason !== null && (reason as { name?: unknown }).name === "AbortError";
}

export interface ExchangeRequest {
  method: string;
  url: string;
  headers: Array<[string, string]>;
  body: Uint8Array<ArrayBuffer> | null;
  timeoutMs: number;
}

export interface ExchangeResponse {
  status: number;
  headers: HeaderPairs;
  body: Uint8Array;
}

export type ExchangeResult = { ok: true; response: ExchangeResponse } | { ok: false; failure: "timeout" | "network" };

async function readAll(reader: ReadableStreamDefaultReader<Uint8Array>): Promise<Uint8Array> {
  const chunks: Uint8Array[] = [];
  let length = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    chunks.push(value);
    length += value.length;
  }
  const bytes = new Uint8Array(length);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

/**
 * Sends one request and reads its whole body. The time-out covers both; when
 * it fires the request and its body are cancelled and the exchange ends at
 * once, whether or not the request function notices. Never rejects: a request
 * that got no complete answer is a "timeout" (the timer fired or it was
 * cancelled) or a "network" failure.
 */
export async function exchange(fetchImpl: RequestFunction, request: ExchangeRequest): Promise<ExchangeResult> {
  const controller = new AbortController();
  let timedOut = false;
  let bodyReader: ReadableStreamDefaultReader<Uint8Array> | null = null;
  const timer = setTimeout(() => {
    timedOut = true;
    controller.abort();
    // The body may already have failed; it is given up either way.
    bodyReader?.cancel().catch(() => undefined);
  }, request.timeoutMs);
  const abandoned = new Promise<never>((_, reject) => {
    controller.signal.addEventListener("abort", () => reject(new DOMException("timed out", "AbortError")));
  });

  const received = (async (): Promise<ExchangeResponse> => {
    const response = await fetchImpl(request.url, {
      method: request.method,
      headers: request.headers,
      body: request.body,
      signal: controller.signal,
    });
    if (response.body === null) return { status: response.status, headers: response.headers, body: new Uint8Array(0) };
    const reader = response.body.getReader();
    bodyReader = reader;
    if (timedOut) {
      // The headers came after the time-out: nobody reads this body.
      reader.cancel().catch(() => undefined);
      throw new DOMException("timed out", "AbortError");
    }
    const body = await readAll(reader);
    return { status: response.status, headers: response.headers, body };
  })();
  // Whichever of the two loses the race settles unobserved.
  received.catch(() => undefined);
  abandoned.catch(() => undefined);

  try {
    return { ok: true, response: await Promise.race([received, abandoned]) };
  } catch (reason) {
    return { ok: false, failure: timedOut || isCancellation(reason) ? "timeout" : "network" };
  } finally {
    clearTimeout(timer);
  }
}
