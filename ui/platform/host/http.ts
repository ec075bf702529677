import { base64ToBytes, bytesToBase64, textToBase64 } from "./base64";
import { invokeHost, listenHost } from "./bridge";
import type { HostOperationResult } from "./operations";

// The host's HTTP client, limited to the service origin. http.send resolves
// when the response headers arrive; the body follows as "http:chunk" events
// and ends with "http:end" or "http:error". Failures are bare codes:
// "out_of_scope", "network", "cancelled".

export type HeaderList = Array<[string, string]>;
export type ResponseHead = HostOperationResult<"http.send">;

export interface HostFetchInit {
  method?: string;
  headers?: Record<string, string> | ReadonlyArray<readonly [string, string]>;
  /** Text is sent as UTF-8. */
  body?: string | Uint8Array | null;
  /** Aborting cancels the request, or its body once the headers are in. */
  signal?: AbortSignal;
}

export interface HostResponse {
  status: number;
  statusText: string;
  url: string;
  headers: HeaderList;
  /** Errors with the bare code ("network", "cancelled") when the body fails. */
  body: ReadableStream<Uint8Array>;
}

export const cancelled = "cancelled";

/** A request id the host accepts: 8 to 64 of A-Z, a-z, 0-9, "_", "-". */
export function newRequestId(): string {
  return crypto.randomUUID();
}

/** The first value of the named header (names compare without case), or null. */
export function headerValue(headers: ReadonlyArray<readonly [string, string]>, name: string): string | null {
  const wanted = name.toLowerCase();
  const found = headers.find(([candidate]) => candidate.toLowerCase() === wanted);
  return found === undefined ? null : found[1];
}

export function httpSend(request: {
  requestId: string;
  method: string;
  url: string;
  headers: HeaderList;
  body: string | null;
}): Promise<ResponseHead> {
  return invokeHost("http.send", request);
}

export async function httpCancel(requestId: string): Promise<void> {
  await invokeHost("http.cancel", { requestId });
}

function headerList(headers: HostFetchInit["headers"]): HeaderList {
  if (headers === undefined) return [];
  const entries = Array.isArray(headers) ? headers : Object.entries(headers);
  return entries.map(([name, value]): [string, string] => [name, value]);
}

function encodeBody(body: HostFetchInit["body"]): string | null {
  if (body === undefined || body === null) return null;
  return typeof body === "string" ? textToBase64(body) : bytesToBase64(body);
}

/**
 * Sends a request through the host and resolves with its status and headers
 * once they arrive; the body streams in as the host delivers it. Rejects with
 * the host's code, or "cancelled" when signal aborts before the headers.
 */
export function hostFetch(url: string, init: HostFetchInit = {}): Promise<HostResponse> {
  const { signal } = init;
  if (signal?.aborted) return Promise.reject(cancelled);

  let request: { requestId: string; method: string; url: string; headers: HeaderList; body: string | null };
  try {
    request = {
      requestId: newRequestId(),
      method: init.method ?? "GET",
      url,
      headers: headerList(init.headers),
      body: encodeBody(init.body),
    };
  } catch {
    return Promise.reject("bad arguments for http.send: body");
  }
  const { requestId } = request;

  return new Promise<HostResponse>((resolve, reject) => {
    let bodyController!: ReadableStreamDefaultController<Uint8Array>;
    let finished = false;
    let headersArrived = false;
    const stopListening: Array<() => void> = [];

    // Ends the exchange once: no more events, no more abort handling.
    const finish = () => {
      finished = true;
      for (const stop of stopListening) stop();
      signal?.removeEventListener("abort", onAbort);
    };

    const cancelOnHost = () => {
      httpCancel(requestId).catch(() => {
        // The request may already be over on the host; nothing to undo.
      });
    };

    function onAbort() {
      if (finished) return;
      finish();
      cancelOnHost();
      if (headersArrived) bodyController.error(cancelled);
      else reject(cancelled);
    }

    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        bodyController = controller;
      },
      cancel() {
        if (finished) return;
        finish();
        cancelOnHost();
      },
    });

    // Listen before sending: chunks may come right behind the headers.
    stopListening.push(
      listenHost("http:chunk", (event) => {
        if (finished || event.requestId !== requestId) return;
        let bytes: Uint8Array;
        try {
          bytes = base64ToBytes(event.data);
        } catch {
          finish();
          cancelOnHost();
          bodyController.error("network");
          return;
        }
        bodyController.enqueue(bytes);
      }),
      listenHost("http:end", (event) => {
        if (finished || event.requestId !== requestId) return;
        finish();
        bodyController.close();
      }),
      listenHost("http:error", (event) => {
        if (finished || event.requestId !== requestId) return;
        finish();
        bodyController.error(event.code);
      }),
    );
    signal?.addEventListener("abort", onAbort);

    httpSend(request).then(
      (head) => {
        headersArrived = true;
        resolve({ status: head.status, statusText: head.statusText, url: head.url, headers: head.headers, body });
      },
      (code: string) => {
        if (!finished) {
          finish();
          bodyController.error(code);
        }
        reject(code);
      },
    );
  });
}
