// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { z } from "zod";
import { accountRecordSchema, preferencesRecordSchema, setPreferencesRequestSchema } from "./account";
import {
  bookPieceSchema,
  bookRecordSchema,
  createBookAnswerSchema,
  deleteBookAnswerSchema,
  reorderBookRequestSchema,
  trashAnswerSchema,
  updateBookRequestSchema,
} from "./books";
import {
  createDraftRequestSchema,
  draftListAnswerSchema,
  draftRecordSchema,
  pinVersionRequestSchema,
  resolveDraftRequestSchema,
  saveDraftAnswerSchema,
  versionDetailSchema,
} from "./drafts";
import { inboxListAnswerSchema, inboxQuerySchema, markInboxReadRequestSchema } from "./inbox";
import { publicationRecordSchema, publishRequestSchema } from "./publication";
import { identifierSchema, operationIdSchema, revisionSchema, timestampSchema } from "./scalars";
import { textRunRequestSchema } from "./textTools";
import {
  accountRecord,
  at,
  bookPiece,
  bookRecord,
  draftRecord,
  draftSummary,
  notification,
  preferencesRecord,
  publicationRecord,
  versionRecord,
} from "../recordFixtures";

const accepts = (schema: z.ZodType, value: unknown) => schema.safeParse(value).success;

describe("shared scalars", () => {
  it.each([
    ["identifier", 1, true, identifierSchema],
    ["identifier", 2147483647, true, identifierSchema],
    ["identifier", 0, false, identifierSchema],
    ["identifier", 2147483648, false, identifierSchema],
    ["identifier", 1.5, false, identifierSchema],
    ["identifier", "7", false, identifierSchema],
    ["revision", 0, true, revisionSchema],
    ["revision", -1, false, revisionSchema],
    ["revision", 2147483648, false, revisionSchema],
    ["operation id", "abcd_-12", true, operationIdSchema],
    ["operation id", "abc_-12", false, operationIdSchema],
    ["operation id", "a".repeat(64), true, operationIdSchema],
    ["operation id", "a".repeat(65), false, operationIdSchema],
    ["operation id", "abcd efg", false, operationIdSchema],
    ["timestamp", "2025-03-01T10:00:00Z", true, timestampSchema],
    ["timestamp", "2025-03-01T12:00:00+02:00", true, timestampSchema],
    ["timestamp", "2025-03-01T10:00:00.123Z", true, timestampSchema],
    ["timestamp", "2025-03-01T10:00:00", false, timestampSchema],
    ["timestamp", "2025-03-01", false, timestampSchema],
  ] as Array<[string, unknown, boolean, z.ZodType]>)("%s %j is valid: %s", (_, value, valid, schema) => {
    expect(accepts(schema, value)).toBe(valid);
  });
});

describe("draft records", () => {
  it.each([
    ["deletedAt absent", (({ deletedAt: _, ...rest }) => rest)(draftRecord), true],
    ["deletedAt null", draftRecord, true],
    ["deletedAt a timestamp", { ...draftRecord, deletedAt: at }, true],
    ["contentJson null", { ...draftRecord, contentJson: null }, true],
    ["a title of 200 characters", { ...draftRecord, title: "t".repeat(200) }, true],
    ["a title of 201 characters", { ...draftRecord, title: "t".repeat(201) }, false],
    ["a timestamp without a zone", { ...draftRecord, updatedAt: "2025-03-01T10:00:00" }, false],
    ["an offset timestamp", { ...draftRecord, updatedAt: "2025-03-01T12:00:00+02:00" }, true],
    ["an empty ownerId", { ...draftRecord, ownerId: "" }, false],
    ["a formSlug of 65 characters", { ...draftRecord, formSlug: "f".repeat(65) }, false],
    ["a document of another type", { ...draftRecord, contentJson: { type: "para", content: [] } }, false],
    ["a document of 8001 blocks", { ...draftRecord, contentJson: { type: "doc", content: Array(8001).fill({}) } }, false],
    ["projectId missing", (({ projectId: _, ...rest }) => rest)(draftRecord), false],
  ])("%s", (_, record, valid) => {
    expect(accepts(draftRecordSchema, record)).toBe(valid);
  });

  it("keeps the document's own members and drops the record's unknown ones", () => {
    const contentJson = { type: "doc", content: [], attrs: { lang: "en" } };
    const parsed = draftRecordSchema.parse({ ...draftRecord, contentJson, mood: "wistful" });
    expect(parsed.contentJson).toEqual(contentJson);
    expect(parsed).not.toHaveProperty("mood");
  });
});

describe("the draft list", () => {
  const list = { documents: [draftSummary], serverTime: at };

  it.each([
    ["absent", undefined, []],
    ["a string", "none", []],
    ["an object", { id: 3 }, []],
    ["one valid and one malformed entry", [{ id: 3, purgedAt: at }, { id: 0, purgedAt: at }, "x"], [{ id: 3, purgedAt: at }]],
  ])("reads purged %s leniently", (_, purged, entries) => {
    expect(draftListAnswerSchema.parse({ ...list, purged }).purged).toEqual(entries);
  });

  it("fails the whole list on one summary with a title of 201 characters", () => {
    const documents = [draftSummary, { ...draftSummary, id: 8, title: "t".repeat(201) }];
    expect(accepts(draftListAnswerSchema, { ...list, documents })).toBe(false);
  });
});

describe("save answers", () => {
  it.each([
    [{ outcome: "saved", rev: 4 }, true],
    [{ outcome: "noop", rev: 4, body: "Hi" }, true],
    [{ outcome: "conflict", server: draftRecord, conflictVersionId: null, preserved: false }, true],
    [{ outcome: "conflict", server: draftRecord, preserved: true }, false],
    [{ outcome: "saved" }, false],
    [{ outcome: "merged", rev: 4 }, false],
  ])("save answer %#", (answer, valid) => {
    expect(accepts(saveDraftAnswerSchema, answer)).toBe(valid);
  });
});

describe("versions, books, account and preferences", () => {
  it.each([
    ["a version detail", versionDetailSchema, { ...versionRecord, body: "Hi", contentJson: null }, true],
    ["a version without a title", versionDetailSchema, { ...versionRecord, title: undefined, body: "", contentJson: null }, true],
    [
      "a version of another origin",
      versionDetailSchema,
      { ...versionRecord, origin: "auto", body: "", contentJson: null },
      false,
    ],
    ["a version number 0", versionDetailSchema, { ...versionRecord, versionNumber: 0, body: "", contentJson: null }, false],
    ["a book", bookRecordSchema, bookRecord, true],
    ["a book of another kind", bookRecordSchema, { ...bookRecord, kind: "novel" }, false],
    ["a book with a long description", bookRecordSchema, { ...bookRecord, description: "d".repeat(2001) }, false],
    ["a book piece", bookPieceSchema, bookPiece, true],
    ["a book piece without position", bookPieceSchema, draftSummary, false],
    [
      "Trash",
      trashAnswerSchema,
      { drafts: [{ ...draftSummary, deletedAt: at }], projects: [{ ...bookRecord, deletedAt: at }] },
      true,
    ],
    ["Trash with a draft not deleted", trashAnswerSchema, { drafts: [draftSummary], projects: [] }, false],
    [
      "a new book with its first piece",
      createBookAnswerSchema,
      { project: bookRecord, firstPiece: { piece: bookPiece, document: draftRecord } },
      true,
    ],
    ["a new book alone", createBookAnswerSchema, { project: bookRecord }, true],
    ["a book gone with its pieces loose", deleteBookAnswerSchema, { deleted: true, detachedPieces: 2 }, true],
    ["a book deleted false", deleteBookAnswerSchema, { deleted: false, detachedPieces: 2 }, false],
    ["an account", accountRecordSchema, accountRecord, true],
    ["an account with preferences", accountRecordSchema, { ...accountRecord, preferences: preferencesRecord }, true],
    [
      "an account with a negative balance",
      accountRecordSchema,
      { ...accountRecord, credits: { remaining: -1, resetsAt: null } },
      false,
    ],
    ["an account of an unknown plan", accountRecordSchema, { ...accountRecord, plan: "gold" }, false],
    ["preferences", preferencesRecordSchema, preferencesRecord, true],
    ["preferences of another paper", preferencesRecordSchema, { ...preferencesRecord, paper: "blue" }, false],
    ["a publication", publicationRecordSchema, publicationRecord, true],
    ["a publication with a short handle", publicationRecordSchema, { ...publicationRecord, handle: "ab" }, false],
  ] as Array<[string, z.ZodType, unknown, boolean]>)("%s", (_, schema, value, valid) => {
    expect(accepts(schema, value)).toBe(valid);
  });
});

describe("request bodies are strict", () => {
  const doc = { type: "doc", content: [] };
  it.each([
    ["a create", createDraftRequestSchema, { clientId: "local-0001", kind: "poem", contentJson: doc }, true],
    ["a create with an unknown member", createDraftRequestSchema, { clientId: "local-0001", kind: "poem", rev: 1 }, false],
    ["keep_mine", resolveDraftRequestSchema, { choice: "keep_mine", opId: "op-000001", contentJson: doc }, true],
    ["keep_server with a document", resolveDraftRequestSchema, { choice: "keep_server", contentJson: doc }, false],
    ["a pin label of 80", pinVersionRequestSchema, { label: "l".repeat(80) }, true],
    ["a pin label of 81", pinVersionRequestSchema, { label: "l".repeat(81) }, false],
    ["a book update with a title", updateBookRequestSchema, { title: "T" }, true],
    ["an empty book update", updateBookRequestSchema, {}, false],
    ["an order of 500", reorderBookRequestSchema, { orderedDraftIds: Array.from({ length: 500 }, (_, i) => i + 1) }, true],
    ["an order of 501", reorderBookRequestSchema, { orderedDraftIds: Array.from({ length: 501 }, (_, i) => i + 1) }, false],
    ["an empty order", reorderBookRequestSchema, { orderedDraftIds: [] }, false],
    ["preferences", setPreferencesRequestSchema, { paper: "dark", askBeforeRun: false }, true],
    ["preferences with an unknown member", setPreferencesRequestSchema, { paper: "dark", font: "serif" }, false],
    [
      "a publish with four themes",
      publishRequestSchema,
      { expectedRev: 1, attestationVersion: 1, attested: true, visibility: "public", themeIds: [1, 2, 3, 4] },
      false,
    ],
    [
      "a publish with a bad slug",
      publishRequestSchema,
      { expectedRev: 1, attestationVersion: 1, attested: true, visibility: "public", themeIds: [], slug: "Ode!" },
      false,
    ],
  ] as Array<[string, z.ZodType, unknown, boolean]>)("%s", (_, schema, value, valid) => {
    expect(accepts(schema, value)).toBe(valid);
  });

  it("says why an empty book update is refused", () => {
    expect(updateBookRequestSchema.safeParse({}).error?.issues[0]?.message).toBe("Nothing to update.");
  });
});

describe("text tool requests", () => {
  const rater = { runId: "run-00001", text: "Once.", quotedCost: 1, isChapter: false, previousShortId: null };
  const checker = { runId: "run-00001", text: "Once.", quotedCost: 2 };

  it.each([
    ["story-rater", rater, null],
    ["story-checker", checker, null],
    ["story-checker", { ...checker, isChapter: false }, "Unrecognized key"],
    ["story-rater", { ...rater, isChapter: undefined }, "expected boolean"],
    ["story-checker", { ...checker, quotedCost: 3 }, "Invalid input"],
    ["story-checker", { ...checker, text: "" }, "Too small"],
    ["story-analyzer", { ...checker, text: "x".repeat(60001) }, "Too big"],
    ["story-checker", { ...checker, text: "x".repeat(120000) }, null],
    ["story-checker", { ...checker, text: "a\u0000b" }, "no NUL or unpaired surrogate characters"],
    ["story-checker", { ...checker, text: "a\ud800b" }, "no NUL or unpaired surrogate characters"],
    ["story-checker", { ...checker, text: "a\udc00" }, "no NUL or unpaired surrogate characters"],
    ["story-checker", { ...checker, text: "a\ud83d\ude00" }, null],
    ["story-checker", { ...checker, title: ` ${"t".repeat(200)} ` }, null],
    ["story-checker", { ...checker, author: "a".repeat(201) }, "at most 200 characters"],
    ["story-rater", { ...rater, aim: `${"a".repeat(250)}\r\n${"b".repeat(249)}` }, null],
    ["story-rater", { ...rater, aim: "a".repeat(501) }, "at most 500 characters"],
    ["story-rater", { ...rater, previousShortId: "s".repeat(33) }, "Too big"],
  ] as const)("%s %#", (toolKey, request, problem) => {
    const parsed = textRunRequestSchema(toolKey).safeParse(request);
    if (problem === null) expect(parsed.error?.issues).toBeUndefined();
    else expect(parsed.error?.issues.map((issue) => issue.message).join(" | ")).toContain(problem);
  });
});

describe("inbox", () => {
  const list = (items: unknown[]) => ({ items, nextBefore: null, unread: { total: 1, updates: 0, readers: 1 } });
  const parseItems = (items: unknown[]) => inboxListAnswerSchema.safeParse(list(items));

  it("accepts a kind it does not know with any object as payload, keeping both", () => {
    const item = { ...notification, kind: "poem_featured", payload: { spotlight: { week: 3 } } };
    delete (item as Partial<typeof item>).piece;
    expect(parseItems([item]).data?.items[0]).toMatchObject({
      kind: "poem_featured",
      payload: { spotlight: { week: 3 } },
    });
  });

  it("reads the payload of an unknown kind that is not an object as empty", () => {
    expect(parseItems([{ ...notification, kind: "poem_featured", payload: [1, 2] }]).data?.items[0]?.payload).toEqual({});
  });

  it.each([
    ["report_resolved", { resolution: "archived", target: "comment", reason: "spam" }, { target: "comment", reason: "spam" }],
    ["report_resolved", { resolution: "kept", replyHidden: false }, { resolution: "kept" }],
    ["standing_changed", { from: "new", to: "banned" }, { from: "new" }],
    ["like_new", { count: 2, publicationId: 3, extra: "x" }, { count: 2, publicationId: 3 }],
    ["follow_new", { who: "x" }, {}],
    ["profile_cleared", { strike: true }, { strike: true }],
  ])("reads a %s payload %j as %j", (kind, payload, read) => {
    const parsed = parseItems([{ ...notification, kind, payload }]);
    expect(parsed.data?.items[0]?.payload).toEqual(read);
  });

  it.each([
    ["like_new", { count: -1 }],
    ["strike", { strikes: "two" }],
    ["publication_live", { publicationId: 0 }],
    ["comment_new", "text"],
  ])("fails the whole answer on a %s payload %j", (kind, payload) => {
    expect(
      parseItems([
        { ...notification, id: 1 },
        { ...notification, kind, payload },
      ]).success,
    ).toBe(false);
  });

  it("requires targetType and piece for known kinds", () => {
    const item = { ...notification };
    delete (item as Partial<typeof item>).targetType;
    expect(parseItems([item]).success).toBe(false);
  });

  it.each([
    ["query", { limit: 50 }, true, inboxQuerySchema],
    ["query", { limit: 51 }, false, inboxQuerySchema],
    ["query", { group: "readers", before: 42 }, true, inboxQuerySchema],
    ["query", { page: 2 }, false, inboxQuerySchema],
    ["mark read", { ids: Array.from({ length: 100 }, (_, i) => i + 1) }, true, markInboxReadRequestSchema],
    ["mark read", { ids: Array.from({ length: 101 }, (_, i) => i + 1) }, false, markInboxReadRequestSchema],
    ["mark read", { ids: [] }, false, markInboxReadRequestSchema],
    ["mark read", { all: true, group: "readers" }, true, markInboxReadRequestSchema],
    ["mark read", { all: false }, false, markInboxReadRequestSchema],
    ["mark read", { ids: [1], all: true }, false, markInboxReadRequestSchema],
  ] as Array<[string, unknown, boolean, z.ZodType]>)("%s %# is valid: %s", (_, value, valid, schema) => {
    expect(accepts(schema, value)).toBe(valid);
  });
});
