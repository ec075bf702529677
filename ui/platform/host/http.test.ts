import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { base64ToBytes, textToBase64 } from "./base64";
import { setHostBridgeForTests } from "./bridge";
import { FakeHostBridge } from "./fakeHostBridge";
import { headerValue, hostFetch } from "./http";

const origin = "http://localhost:3022";
const bodyEvents = ["http:chunk", "http:end", "http:error"];
const head = { status: 200, statusText: "OK", url: `${origin}/api/v1/desk/drafts/`, headers: [["Content-Type", "text/plain"]] };

let bridge: FakeHostBridge;
/** Settles the pending http.send with the next value given. */
let answerSend: (answer: { head?: unknown; code?: string }) => void;

beforeEach(() => {
  bridge = new FakeHostBridge();
  bridge.handle(
    "http.send",
    () =>
      new Promise((resolve, reject) => {
        answerSend = ({ head: answer, code }) => (code === undefined ? resolve(answer) : reject(code));
      }),
  );
  bridge.handle("http.cancel", () => null);
  setHostBridgeForTests(bridge);
});

afterEach(() => setHostBridgeForTests(null));

function sentRequestId(): string {
  const id = bridge.callsOf("http.send")[0]?.args.requestId;
  if (typeof id !== "string") throw new Error("http.send was not called");
  return id;
}

async function readText(body: ReadableStream<Uint8Array>): Promise<string> {
  const decoder = new TextDecoder();
  let text = "";
  const reader = body.getReader();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return text + decoder.decode();
    text += decoder.decode(value, { stream: true });
  }
}

const noListenersLeft = () => bodyEvents.every((event) => bridge.listenerCount(event) === 0);

describe("hostFetch", () => {
  it("sends the request with base64 body and header pairs", async () => {
    const response = hostFetch(`${origin}/api/v1/desk/drafts/`, {
      method: "POST",
      headers: { "content-type": "application/json", "x-kovani-client": "native" },
      body: '{"title":"Ode"}',
    });
    const args = bridge.callsOf("http.send")[0]?.args;
    expect(args).toMatchObject({
      method: "POST",
      url: `${origin}/api/v1/desk/drafts/`,
      headers: [
        ["content-type", "application/json"],
        ["x-kovani-client", "native"],
      ],
      body: textToBase64('{"title":"Ode"}'),
    });
    expect(args?.requestId).toMatch(/^[A-Za-z0-9_-]{8,64}$/);
    answerSend({ head });
    await response;
  });

  it("sends no body for a plain GET", async () => {
    void hostFetch(`${origin}/api/v1/desk/drafts/`).catch(() => {});
    expect(bridge.callsOf("http.send")[0]?.args).toMatchObject({ method: "GET", headers: [], body: null });
  });

  it("gives distinct ids to concurrent requests", () => {
    void hostFetch(`${origin}/a`).catch(() => {});
    void hostFetch(`${origin}/b`).catch(() => {});
    const [first, second] = bridge.callsOf("http.send").map((call) => call.args.requestId);
    expect(first).not.toBe(second);
  });

  it("streams the body chunks in order and then ends", async () => {
    const pending = hostFetch(`${origin}/api/chat/stream/`);
    const requestId = sentRequestId();
    // A chunk may arrive before the headers' answer has been handled.
    bridge.emit("http:chunk", { requestId, data: textToBase64("data: one\n") });
    answerSend({ head });
    const response = await pending;
    expect(response).toMatchObject({ status: 200, statusText: "OK", headers: [["Content-Type", "text/plain"]] });

    const text = readText(response.body);
    bridge.emit("http:chunk", { requestId: "someone-elses-request", data: textToBase64("not ours") });
    bridge.emit("http:chunk", { requestId, data: textToBase64("data: twö\n") });
    bridge.emit("http:end", { requestId });
    bridge.emit("http:chunk", { requestId, data: textToBase64("after the end") });
    await expect(text).resolves.toBe("data: one\ndata: twö\n");
    expect(noListenersLeft()).toBe(true);
  });

  it("keeps binary chunks byte for byte", async () => {
    const pending = hostFetch(`${origin}/api/desk/export/1.docx`);
    const requestId = sentRequestId();
    answerSend({ head });
    const response = await pending;
    const reader = response.body.getReader();
    bridge.emit("http:chunk", { requestId, data: "AP+A" });
    expect((await reader.read()).value).toEqual(base64ToBytes("AP+A"));
  });

  it("errors the body with the host's code", async () => {
    const pending = hostFetch(`${origin}/api/chat/stream/`);
    const requestId = sentRequestId();
    answerSend({ head });
    const response = await pending;
    const text = readText(response.body);
    bridge.emit("http:chunk", { requestId, data: textToBase64("partial") });
    bridge.emit("http:error", { requestId, code: "network" });
    await expect(text).rejects.toBe("network");
    expect(noListenersLeft()).toBe(true);
  });

  it.each(["out_of_scope", "network", "cancelled"])("rejects with %s when the host refuses the request", async (code) => {
    const pending = hostFetch("https://elsewhere.example.com/");
    answerSend({ code });
    await expect(pending).rejects.toBe(code);
    expect(noListenersLeft()).toBe(true);
  });

  it("rejects even when the error event came before the refusal", async () => {
    const pending = hostFetch(`${origin}/x`);
    bridge.emit("http:error", { requestId: sentRequestId(), code: "network" });
    answerSend({ code: "network" });
    await expect(pending).rejects.toBe("network");
  });

  it("cancels on the host when aborted before the headers", async () => {
    const abort = new AbortController();
    const pending = hostFetch(`${origin}/api/v1/desk/drafts/`, { signal: abort.signal });
    const requestId = sentRequestId();
    abort.abort();
    await expect(pending).rejects.toBe("cancelled");
    expect(bridge.callsOf("http.cancel").map((call) => call.args)).toEqual([{ requestId }]);
    expect(noListenersLeft()).toBe(true);
    answerSend({ code: "cancelled" });
  });

  it("cancels the body on the host when aborted after the headers", async () => {
    const abort = new AbortController();
    const pending = hostFetch(`${origin}/api/chat/stream/`, { signal: abort.signal });
    const requestId = sentRequestId();
    answerSend({ head });
    const response = await pending;
    const text = readText(response.body);
    bridge.emit("http:chunk", { requestId, data: textToBase64("partial") });
    abort.abort();
    await expect(text).rejects.toBe("cancelled");
    expect(bridge.callsOf("http.cancel").map((call) => call.args)).toEqual([{ requestId }]);
    expect(noListenersLeft()).toBe(true);
  });

  it("cancels on the host when the reader gives up on the body", async () => {
    const pending = hostFetch(`${origin}/api/chat/stream/`);
    const requestId = sentRequestId();
    answerSend({ head });
    await (await pending).body.cancel();
    expect(bridge.callsOf("http.cancel").map((call) => call.args)).toEqual([{ requestId }]);
    expect(noListenersLeft()).toBe(true);
  });

  it("does not cancel a request that has already ended", async () => {
    const abort = new AbortController();
    const pending = hostFetch(`${origin}/x`, { signal: abort.signal });
    const requestId = sentRequestId();
    answerSend({ head });
    const response = await pending;
    bridge.emit("http:end", { requestId });
    abort.abort();
    await expect(readText(response.body)).resolves.toBe("");
    expect(bridge.callsOf("http.cancel")).toEqual([]);
  });

  it("sends nothing when the signal is already aborted", async () => {
    const abort = new AbortController();
    abort.abort();
    await expect(hostFetch(`${origin}/x`, { signal: abort.signal })).rejects.toBe("cancelled");
    expect(bridge.calls).toEqual([]);
  });
});

describe("headerValue", () => {
  const headers: Array<[string, string]> = [
    ["Content-Type", "text/event-stream"],
    ["Retry-After", "30"],
    ["retry-after", "60"],
  ];
  const cases: Array<[string, string | null]> = [
    ["content-type", "text/event-stream"],
    ["RETRY-AFTER", "30"],
    ["x-missing", null],
  ];

  it.each(cases)("%s → %s", (name, value) => {
    expect(headerValue(headers, name)).toBe(value);
  });
});
