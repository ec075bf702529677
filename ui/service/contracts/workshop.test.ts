// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { z } from "zod";
import {
  clearWorkshopAnswerSchema,
  workshopStreamEventSchema,
  workshopStreamRefusalSchema,
  workshopStreamRequestSchema,
  workshopTranscriptSchema,
} from "./workshop";
import { workshopTranscript } from "../toolRecordFixtures";

const accepts = (schema: z.ZodType, value: unknown) => schema.safeParse(value).success;

describe("the workshop conversation", () => {
  it.each([
    [1, 1],
    [0, 0],
    [2, undefined],
    ["1", undefined],
    [undefined, undefined],
  ])("reads a next message cost of %j as %j", (nextMessageCost, read) => {
    expect(workshopTranscriptSchema.parse({ ...workshopTranscript, nextMessageCost }).nextMessageCost).toBe(read);
  });

  it.each([
    ["a message of another role", { messages: [{ ...workshopTranscript.messages[0], role: "system" }] }],
    ["a message with id 0", { messages: [{ ...workshopTranscript.messages[0], id: 0 }] }],
    ["a message at revision -1", { messages: [{ ...workshopTranscript.messages[0], draftRev: -1 }] }],
    ["no truncated member", { truncated: undefined }],
  ])("refuses a transcript with %s", (_, change) => {
    expect(accepts(workshopTranscriptSchema, { ...workshopTranscript, ...change })).toBe(false);
  });

  it("answers a clear with the count", () => {
    expect(accepts(clearWorkshopAnswerSchema, { draftId: 7, cleared: 0 })).toBe(true);
    expect(accepts(clearWorkshopAnswerSchema, { draftId: 7, cleared: -1 })).toBe(false);
  });

  it.each([
    [
      { target: "workshop", draftId: 7, message: "  Is it earned? " },
      { target: "workshop", draftId: 7, message: "Is it earned?" },
    ],
    [
      { target: "workshop", draftId: 7, message: "m".repeat(2000) },
      { target: "workshop", draftId: 7, message: "m".repeat(2000) },
    ],
    [{ target: "workshop", draftId: 7, message: "   " }, null],
    [{ target: "workshop", draftId: 7, message: "m".repeat(2001) }, null],
    [{ target: "arc", draftId: 7, message: "Hi" }, null],
    [{ target: "workshop", draftId: 0, message: "Hi" }, null],
    [{ target: "workshop", draftId: 7, message: "Hi", rev: 3 }, null],
  ])("sends the stream request %# as %j", (request, sent) => {
    const parsed = workshopStreamRequestSchema.safeParse(request);
    expect(parsed.success ? parsed.data : null).toEqual(sent);
  });

  it.each([
    [{ event: "delta", data: { text: "The end" } }, true],
    [{ event: "done", data: { reply: "The end is earned." } }, true],
    [{ event: "done", data: { reply: "The end is earned.", nextMessageCost: 0 } }, true],
    [{ event: "done", data: { reply: "x", nextMessageCost: 2 } }, false],
    [{ event: "error", data: { message: "Gave up." } }, true],
    [{ event: "delta", data: { reply: "x" } }, false],
    [{ event: "ping", data: {} }, false],
  ])("a stream event %j is valid: %s", (event, expected) => {
    expect(accepts(workshopStreamEventSchema, event)).toBe(expected);
  });

  it.each([
    [{ error: "limit" }, true],
    [{ error: "in_flight", message: "One at a time." }, true],
    [{ error: "teapot" }, false],
  ])("a stream refusal %j is valid: %s", (body, expected) => {
    expect(accepts(workshopStreamRefusalSchema, body)).toBe(expected);
  });
});
