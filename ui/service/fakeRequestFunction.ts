import { headerValue } from "../platform/host/http";
import type { RequestFunction, ServiceRequestInit, ServiceResponse } from "./request";

// A stand-in for the host's HTTP client in tests: it records every request
// and answers from a script. Tests only.

export interface RecordedRequest {
  url: string;
  method: string;
  headers: Array<[string, string]>;
  /** The body parsed as JSON, its text when it is not JSON, or null. */
  body: unknown;
  signal: AbortSignal;
}

export interface ScriptedAnswer {
  status?: number;
  headers?: Array<[string, string]>;
  /** A string is sent as it is; anything else as JSON; undefined sends no body. */
  body?: unknown;
  /** Rejects with this instead of answering (for example "network"). */
  reject?: unknown;
  /** Never answers; rejects with "cancelled" once the request is aborted, as the host does. */
  hang?: boolean;
}

export type Script = ScriptedAnswer | ((request: RecordedRequest) => ScriptedAnswer);

function bodyStream(body: unknown): ReadableStream<Uint8Array> | null {
  if (body === undefined) return null;
  const bytes = new TextEncoder().encode(typeof body === "string" ? body : JSON.stringify(body));
  return new ReadableStream({
    start(controller) {
      controller.enqueue(bytes);
      controller.close();
    },
  });
}

function readBody(bytes: Uint8Array | null): unknown {
  if (bytes === null) return null;
  const text = new TextDecoder().decode(bytes);
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return text;
  }
}

/** A request function answering from script (one answer for every request, or per request). */
export function fakeRequestFunction(script: Script = { status: 200, body: {} }) {
  const requests: RecordedRequest[] = [];
  const fetchImpl: RequestFunction = (url: string, init: ServiceRequestInit) => {
    const request: RecordedRequest = {
      url,
      method: init.method,
      headers: init.headers,
      body: readBody(init.body),
      signal: init.signal,
    };
    requests.push(request);
    const answer = typeof script === "function" ? script(request) : script;
    if (answer.hang) {
      return new Promise<ServiceResponse>((_, reject) => {
        init.signal.addEventListener("abort", () => reject("cancelled"));
      });
    }
    if (answer.reject !== undefined) return Promise.reject(answer.reject);
    return Promise.resolve({
      status: answer.status ?? 200,
      statusText: "",
      url,
      headers: answer.headers ?? [],
      body: bodyStream(answer.body),
    });
  };
  return { fetchImpl, requests };
}

/** The value of a recorded request's header (names compare without case), or null. */
export function sentHeader(request: RecordedRequest | undefined, name: string): string | null {
  return request === undefined ? null : headerValue(request.headers, name);
}

/** The rejection of promise, which must be an instance of kind. */
export async function rejectionOf<E>(kind: abstract new (...args: never[]) => E, promise: Promise<unknown>): Promise<E> {
  const reason = await promise.then(
    () => null,
    (error: unknown) => error,
  );
  if (!(reason instanceof kind)) throw new Error(`expected a ${kind.name} rejection, got ${String(reason)}`);
  return reason;
}
