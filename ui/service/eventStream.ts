import type { z } from "zod";

// Reads a text/event-stream reply into checked events. A frame that cannot
// be read is counted and skipped rather than ending the stream; the buffer is
// bounded so that a reply without frame ends cannot grow it without limit.

/** The most unfinished frame text the reader holds. */
export const EVENT_STREAM_BUFFER_LIMIT = 262144;

/** Events after which the stream has nothing more to say. */
export const terminalEventNames: readonly string[] = ["done", "error"];

/** What the stream's event schema is given for each frame. */
export interface RawStreamEvent {
  event: string;
  data: unknown;
}

export interface EventStreamReader<T> {
  /** Appends text and returns the events of the frames it completed. */
  feed(text: string): T[];
  /** Returns the events of the complete frames left and drops the rest. */
  finish(): T[];
  /** A terminal event was returned; the caller stops reading. */
  readonly sawTerminal: boolean;
  /** How many frames were rejected (an overflowing buffer counts as one). */
  readonly rejected: number;
}

/** The earliest frame end in text: its index and length, or null. */
function frameEnd(text: string): { at: number; length: number } | null {
  const lf = text.indexOf("\n\n");
  const crlf = text.indexOf("\r\n\r\n");
  if (lf < 0 && crlf < 0) return null;
  if (crlf < 0 || (lf >= 0 && lf < crlf)) return { at: lf, length: 2 };
  return { at: crlf, length: 4 };
}

const isSkippedLine = (line: string) => line === "" || line.startsWith(":");

/**
 * A reader whose frames are checked against schema, given `{event, data}`
 * with data parsed as JSON. `done` and `error` are terminal: nothing after
 * the first one is returned.
 */
export function createEventStreamReader<S extends z.ZodType>(schema: S): EventStreamReader<z.output<S>> {
  let buffer = "";
  let sawTerminal = false;
  let rejected = 0;

  // Null when the frame holds only blank and comment lines.
  function parseFrame(frame: string): { accepted: true; event: z.output<S>; name: string } | { accepted: false } | null {
    const lines = frame.split("\n").map((line) => (line.endsWith("\r") ? line.slice(0, -1) : line));
    if (lines.every(isSkippedLine)) return null;
    let name = "";
    const data: string[] = [];
    for (const line of lines) {
      if (isSkippedLine(line)) continue;
      const colon = line.indexOf(":");
      const field = colon < 0 ? line : line.slice(0, colon);
      let value = colon < 0 ? "" : line.slice(colon + 1);
      if (value.startsWith(" ")) value = value.slice(1);
      if (field === "event") name = value;
      else if (field === "data") data.push(value);
    }
    if (name === "" || data.length === 0) return { accepted: false };
    let json: unknown;
    try {
      json = JSON.parse(data.join("\n"));
    } catch {
      return { accepted: false };
    }
    const parsed = schema.safeParse({ event: name, data: json } satisfies RawStreamEvent);
    return parsed.success ? { accepted: true, event: parsed.data as z.output<S>, name } : { accepted: false };
  }

  function drain(): Array<z.output<S>> {
    const events: Array<z.output<S>> = [];
    for (let end = frameEnd(buffer); end !== null; end = frameEnd(buffer)) {
      const frame = buffer.slice(0, end.at);
      buffer = buffer.slice(end.at + end.length);
      if (sawTerminal) continue;
      const result = parseFrame(frame);
      if (result === null) continue;
      if (!result.accepted) {
        rejected++;
        continue;
      }
      events.push(result.event);
      if (terminalEventNames.includes(result.name)) sawTerminal = true;
    }
    return events;
  }

  return {
    feed(text) {
      buffer += text;
      if (buffer.length > EVENT_STREAM_BUFFER_LIMIT) {
        buffer = "";
        rejected++;
        return [];
      }
      return drain();
    },
    finish() {
      const events = drain();
      buffer = "";
      return events;
    },
    get sawTerminal() {
      return sawTerminal;
    },
    get rejected() {
      return rejected;
    },
  };
}

/**
 * Reads an event-stream body through reader, handing each batch of events
 * to onEvents, until the stream ends or a terminal event was seen. The body
 * is always cancelled when reading stops, so the host stops sending too.
 * Rejects when the body fails (for example when the caller cancels it).
 */
export async function readEventStream<T>(
  body: ReadableStream<Uint8Array>,
  reader: EventStreamReader<T>,
  onEvents: (events: T[]) => void,
): Promise<void> {
  const decoder = new TextDecoder();
  const chunks = body.getReader();
  const hand = (events: T[]) => {
    if (events.length > 0) onEvents(events);
  };
  try {
    while (!reader.sawTerminal) {
      const { done, value } = await chunks.read();
      if (done) {
        hand(reader.feed(decoder.decode()));
        hand(reader.finish());
        return;
      }
      hand(reader.feed(decoder.decode(value, { stream: true })));
    }
  } finally {
    chunks.cancel().catch(() => undefined);
  }
}
