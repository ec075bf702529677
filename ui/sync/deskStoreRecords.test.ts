// @vitest-environment node
import { describe, expect, it } from "vitest";
import { conflictRecord, draftRecord, fixtureTime, pendingSave, storedDocument } from "./deskStoreFixtures";
import { pendingOpSchema, storedDocumentSchema } from "./deskStoreRecords";
import { documentOfText } from "./textForm";

const doc = documentOfText("a");
const document = storedDocument("piece-1");
const save = pendingSave("op-00001", "piece-1", 1);

describe("storedDocumentSchema", () => {
  it.each<[string, unknown, boolean]>([
    ["the fixture", document, true],
    [
      "every optional member set",
      {
        ...document,
        deletedAt: fixtureTime,
        filingUpdatedAt: fixtureTime,
        serverGoneAt: fixtureTime,
        keptAs: "piece-2",
        adoptedRev: 3,
        pendingBaseRev: 2,
      },
      true,
    ],
    ["optional members null", { ...document, deletedAt: null, keptAs: null, adoptedRev: null }, true],
    ["a conflict", { ...document, syncState: "conflict", conflict: conflictRecord }, true],
    ["a blocked conflict", { ...document, conflict: { ...conflictRecord, blocked: "unpreserved_local" } }, true],
    ["a conflict blocked for another reason", { ...document, conflict: { ...conflictRecord, blocked: "other" } }, false],
    [
      "a conflict whose server copy lacks its body",
      { ...document, conflict: { ...conflictRecord, server: { ...draftRecord, body: undefined } } },
      false,
    ],
    ["a service id", { ...document, id: 2147483647, serverRev: 0 }, true],
    ["a service id of 0", { ...document, id: 0 }, false],
    ["a service id beyond 32 bits", { ...document, id: 2147483648 }, false],
    ["a localId of 64 characters", { ...document, localId: "l".repeat(64) }, true],
    ["a localId of 65 characters", { ...document, localId: "l".repeat(65) }, false],
    ["an empty localId", { ...document, localId: "" }, false],
    ["a story", { ...document, kind: "story" }, true],
    ["a novel", { ...document, kind: "novel" }, false],
    ["a title of 201 characters", { ...document, title: "t".repeat(201) }, false],
    ["content of another type", { ...document, contentJson: { type: "paragraph", content: [] } }, false],
    [
      "content of 8001 blocks",
      { ...document, contentJson: { type: "doc", content: Array(8001).fill({ type: "paragraph" }) } },
      false,
    ],
    ["a negative revision", { ...document, serverRev: -1 }, false],
    ["the display state gone_on_server", { ...document, syncState: "gone_on_server" }, false],
    ["a time without a zone", { ...document, editedAt: "2025-03-01T10:00:00" }, false],
    ["a time with an offset", { ...document, updatedAt: "2025-03-01T12:00:00+02:00" }, true],
    ["a form slug of 65 characters", { ...document, formSlug: "f".repeat(65) }, false],
    ["no body", { ...document, body: undefined }, false],
    ["a last error", { ...document, lastError: { kind: "http_4xx", status: 409, code: "rev_stale", at: fixtureTime } }, true],
    ["a last error without status or code", { ...document, lastError: { kind: "network", at: fixtureTime } }, true],
    ["a last error of the telemetry kind storage", { ...document, lastError: { kind: "storage", at: fixtureTime } }, false],
    ["a last error with status 600", { ...document, lastError: { kind: "http_5xx", status: 600, at: fixtureTime } }, false],
    [
      "a last error with an unknown code",
      { ...document, lastError: { kind: "http_4xx", code: "nonsense", at: fixtureTime } },
      false,
    ],
    ["a member this version does not know", { ...document, mood: "wistful" }, true],
    ["an array", [document], false],
  ])("%s", (_name, value, valid) => {
    expect(storedDocumentSchema.safeParse(value).success).toBe(valid);
  });
});

describe("pendingOpSchema", () => {
  it.each<[string, unknown, boolean]>([
    ["a save", save, true],
    ["a create", { ...save, type: "create", payload: { type: "create", kind: "story", title: "", contentJson: doc } }, true],
    [
      "a resolve",
      { ...save, type: "resolve", payload: { type: "resolve", choice: "keep_server", contentJson: doc, title: "x" } },
      true,
    ],
    ["an archive", { ...save, type: "archive", payload: { type: "archive", archived: false } }, true],
    ["an unknown type", { ...save, type: "delete", payload: { type: "delete" } }, false],
    ["a payload of another type", { ...save, type: "archive" }, false],
    [
      "a resolve choosing both",
      { ...save, type: "resolve", payload: { type: "resolve", choice: "keep_both", contentJson: doc, title: "x" } },
      false,
    ],
    ["an opId of 7 characters", { ...save, opId: "op-0001" }, false],
    ["an opId of 64 characters", { ...save, opId: "o".repeat(64) }, true],
    ["an opId with a dot", { ...save, opId: "op.00001" }, false],
    ["a base revision", { ...save, baseRev: 7 }, true],
    ["negative attempts", { ...save, attempts: -1 }, false],
    ["a fractional seq", { ...save, seq: 1.5 }, false],
    ["a payload title of 201 characters", { ...save, payload: { ...save.payload, title: "t".repeat(201) } }, false],
    ["no createdAt", { ...save, createdAt: undefined }, false],
  ])("%s", (_name, value, valid) => {
    expect(pendingOpSchema.safeParse(value).success).toBe(valid);
  });
});
