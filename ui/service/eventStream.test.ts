// @vitest-environment node
import { describe, expect, it } from "vitest";
import { z } from "zod";
import { EVENT_STREAM_BUFFER_LIMIT, createEventStreamReader, readEventStream } from "./eventStream";

const eventSchema = z.discriminatedUnion("event", [
  z.object({ event: z.literal("delta"), data: z.object({ text: z.string() }) }),
  z.object({ event: z.literal("done"), data: z.object({}) }),
  z.object({ event: z.literal("error"), data: z.object({ code: z.string() }) }),
]);

const newReader = () => createEventStreamReader(eventSchema);
const delta = (text: string) => ({ event: "delta", data: { text } });

describe("event-stream reader", () => {
  it("yields a frame split inside its JSON once the second piece arrives", () => {
    const reader = newReader();
    expect(reader.feed('event: delta\ndata: {"te')).toEqual([]);
    expect(reader.feed('xt":"Hi"}\n\n')).toEqual([delta("Hi")]);
    expect(reader.rejected).toBe(0);
  });

  it.each([
    ["data without an event name", 'data: {"text":"Hi"}\n\n'],
    ["an event name without data", "event: delta\n\n"],
    ["data that is not JSON", "event: delta\ndata: Hi\n\n"],
    ["data that fails the event schema", 'event: delta\ndata: {"text":3}\n\n'],
    ["an event the schema does not know", "event: ping\ndata: {}\n\n"],
  ])("rejects a frame with %s", (_, text) => {
    const reader = newReader();
    expect(reader.feed(text)).toEqual([]);
    expect(reader.rejected).toBe(1);
  });

  it.each([
    ["blank lines", "\n\n\n\n"],
    ["comments only", ": keep-alive\n\n:another\r\n\r\n"],
  ])("skips frames of %s without counting them", (_, text) => {
    const reader = newReader();
    expect(reader.feed(text)).toEqual([]);
    expect(reader.rejected).toBe(0);
  });

  it.each([
    ["CR LF line ends", 'event: delta\r\ndata: {"text":"a"}\r\n\r\n', [delta("a")]],
    ["no space after the colon", 'event:delta\ndata:{"text":"a"}\n\n', [delta("a")]],
    ["the last event name", 'event: done\nevent: delta\ndata: {"text":"a"}\n\n', [delta("a")]],
    ["data lines joined by a line feed", 'event: delta\ndata: {"text":\ndata: "a"}\n\n', [delta("a")]],
    ["a comment among the lines", 'event: delta\n: note\nid: 4\ndata: {"text":"a"}\n\n', [delta("a")]],
    [
      "two frames in one chunk",
      'event: delta\ndata: {"text":"a"}\n\nevent: delta\ndata: {"text":"b"}\n\n',
      [delta("a"), delta("b")],
    ],
    [
      "the earlier of the two frame ends",
      'event: delta\ndata: {"text":"a"}\n\nevent: delta\r\ndata: {"text":"b"}\r\n\r\n',
      [delta("a"), delta("b")],
    ],
  ])("reads %s", (_, text, events) => {
    expect(newReader().feed(text)).toEqual(events);
  });

  it("empties an overflowing buffer, counts one rejected frame and carries on", () => {
    const reader = newReader();
    expect(reader.feed("x".repeat(300000))).toEqual([]);
    expect(reader.rejected).toBe(1);
    expect(reader.feed('event: delta\ndata: {"text":"a"}\n\n')).toEqual([delta("a")]);
  });

  it("keeps a buffer exactly at the limit", () => {
    const frame = 'event: delta\ndata: {"text":"a"}\n\n';
    const reader = newReader();
    expect(reader.feed("x".repeat(EVENT_STREAM_BUFFER_LIMIT - frame.length))).toEqual([]);
    expect(reader.rejected).toBe(0);
  });

  it.each([
    ["done", "event: done\ndata: {}\n\n"],
    ["error", 'event: error\ndata: {"code":"in_flight"}\n\n'],
  ])("drops everything after a %s event", (name, terminal) => {
    const reader = newReader();
    const events = reader.feed(`${terminal}event: delta\ndata: {"text":"late"}\n\n`);
    expect(events.map((event) => event.event)).toEqual([name]);
    expect(reader.sawTerminal).toBe(true);
    expect(reader.feed('event: delta\ndata: {"text":"later"}\n\n')).toEqual([]);
  });

  it("finishes with the complete frames and drops the unfinished one", () => {
    const reader = newReader();
    reader.feed('event: delta\ndata: {"text":"a"}');
    expect(reader.finish()).toEqual([]);
    // The dropped frame's end now closes an empty frame, which is skipped.
    expect(reader.feed('\n\nevent: delta\ndata: {"text":"b"}\n\n')).toEqual([delta("b")]);
    expect(reader.rejected).toBe(0);
  });
});

function streamOf(chunks: Uint8Array[], onCancel: () => void): ReadableStream<Uint8Array> {
  let next = 0;
  return new ReadableStream({
    pull(controller) {
      const chunk = chunks[next++];
      if (chunk === undefined) controller.close();
      else controller.enqueue(chunk);
    },
    cancel: onCancel,
  });
}

describe("readEventStream", () => {
  const encode = (text: string) => new TextEncoder().encode(text);

  it("decodes characters split across chunks", async () => {
    const bytes = encode('event: delta\ndata: {"text":"é"}\n\n');
    const split = bytes.indexOf(0xc3) + 1;
    const seen: unknown[] = [];
    await readEventStream(
      streamOf([bytes.slice(0, split), bytes.slice(split)], () => undefined),
      newReader(),
      (events) => seen.push(...events),
    );
    expect(seen).toEqual([delta("é")]);
  });

  it("stops reading at a terminal event and cancels the body", async () => {
    let cancelled = false;
    let pulledAfterDone = false;
    const chunks = [encode("event: done\ndata: {}\n\n"), encode('event: delta\ndata: {"text":"x"}\n\n')];
    const body = new ReadableStream<Uint8Array>({
      pull(controller) {
        const chunk = chunks.shift();
        if (chunk === undefined) {
          pulledAfterDone = true;
          controller.close();
        } else controller.enqueue(chunk);
      },
      cancel() {
        cancelled = true;
      },
    });
    const seen: unknown[] = [];
    await readEventStream(body, newReader(), (events) => seen.push(...events));
    expect(seen).toEqual([{ event: "done", data: {} }]);
    expect(cancelled).toBe(true);
    expect(pulledAfterDone).toBe(false);
  });

  it("hands over the last frame when the stream ends", async () => {
    const seen: unknown[] = [];
    await readEventStream(
      streamOf([encode('event: delta\ndata: {"text":"a"}\n\n')], () => undefined),
      newReader(),
      (events) => seen.push(...events),
    );
    expect(seen).toEqual([delta("a")]);
  });
});
