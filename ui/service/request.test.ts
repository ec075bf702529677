// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeRequestFunction } from "./fakeRequestFunction";
import { exchange, mergeHeaders, type RequestFunction } from "./request";

const request = {
  method: "GET",
  url: "https://kovani.example/api/v1/desk/account/",
  headers: [],
  body: null,
  timeoutMs: 1000,
};

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("exchange", () => {
  it("reads the whole body of an answer", async () => {
    const { fetchImpl } = fakeRequestFunction({
      status: 201,
      headers: [["Content-Type", "application/json"]],
      body: { a: 1 },
    });
    const result = await exchange(fetchImpl, request);
    expect(result.ok && new TextDecoder().decode(result.response.body)).toBe('{"a":1}');
    expect(result.ok && result.response.status).toBe(201);
  });

  it.each([
    ["a host failure", "network", "network"],
    ["a host cancellation", "cancelled", "timeout"],
    ["an aborted fetch", new DOMException("aborted", "AbortError"), "timeout"],
    ["a type error", new TypeError("fetch failed"), "network"],
  ])("turns %s into %s", async (_, reason, failure) => {
    const { fetchImpl } = fakeRequestFunction({ reject: reason });
    expect(await exchange(fetchImpl, request)).toEqual({ ok: false, failure });
  });

  it("cancels a request that outlasts its time-out", async () => {
    const { fetchImpl, requests } = fakeRequestFunction({ hang: true });
    const pending = exchange(fetchImpl, request);
    await vi.advanceTimersByTimeAsync(999);
    expect(requests[0]?.signal.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(requests[0]?.signal.aborted).toBe(true);
    expect(await pending).toEqual({ ok: false, failure: "timeout" });
  });

  it("ends at the time-out even when the request function ignores the cancellation", async () => {
    const fetchImpl: RequestFunction = () => new Promise(() => undefined);
    const pending = exchange(fetchImpl, request);
    await vi.advanceTimersByTimeAsync(1000);
    expect(await pending).toEqual({ ok: false, failure: "timeout" });
  });

  it("cancels a body that stops arriving", async () => {
    let bodyCancelled = false;
    const fetchImpl: RequestFunction = async (url) => ({
      status: 200,
      statusText: "OK",
      url,
      headers: [],
      body: new ReadableStream<Uint8Array>({
        start(controller) {
          controller.enqueue(new TextEncoder().encode("{"));
        },
        cancel() {
          bodyCancelled = true;
        },
      }),
    });
    const pending = exchange(fetchImpl, request);
    await vi.advanceTimersByTimeAsync(1000);
    expect(await pending).toEqual({ ok: false, failure: "timeout" });
    expect(bodyCancelled).toBe(true);
  });

  it("clears its timer once the answer is in", async () => {
    const { fetchImpl } = fakeRequestFunction({ status: 200, body: {} });
    await exchange(fetchImpl, request);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("mergeHeaders", () => {
  it("lets a later header replace one of the same name whatever its case", () => {
    expect(
      mergeHeaders(
        [
          ["Accept", "application/json"],
          ["x-kovani-client", "native"],
        ],
        [["accept", "text/event-stream"]],
      ),
    ).toEqual([
      ["x-kovani-client", "native"],
      ["accept", "text/event-stream"],
    ]);
  });
});
