import { describe, expect, it } from "vitest";
import { DeskApiError } from "../../service";
import { TrashError } from "./libraryErrors";
import {
  capSentence,
  connectionSentence,
  deletedForeverSentence,
  pieceDeletedForeverSentence,
  purgeSentence,
  restoredLooseSentence,
  restoreSentence,
  type PlanLimits,
} from "./librarySentences";

const host = "kovani.example";
const limits: PlanLimits = { looseDrafts: 5, projects: 3 };
const capped = (cap: "projects" | "looseDrafts") => new DeskApiError("capped", { status: 403, cap });

describe("the connection sentence", () => {
  it.each([
    ["rate_limited", new DeskApiError("rate_limited", { status: 429 }), "Too many requests. Try again shortly."],
    ["a network failure", new DeskApiError("network"), "Couldn't reach kovani.example."],
    ["a server error", new DeskApiError("server_error", { status: 500 }), "Couldn't reach kovani.example."],
    ["anything thrown", new Error("boom"), "Couldn't reach kovani.example."],
  ])("for %s", (_, error, sentence) => {
    expect(connectionSentence(error, host)).toBe(sentence);
  });
});

describe("the cap sentence", () => {
  it.each([
    ["a book cap", capped("projects"), limits, "Your plan holds 3 books at a time. Set one aside to start another."],
    [
      "a loose-draft cap",
      capped("looseDrafts"),
      limits,
      "This desk keeps 5 loose drafts at a time. File one in a book or set one aside.",
    ],
    [
      "a cap of one",
      capped("looseDrafts"),
      { looseDrafts: 1, projects: 1 },
      "This desk keeps 1 loose draft at a time. File one in a book or set one aside.",
    ],
    [
      "a stale order",
      new DeskApiError("order_stale", { status: 409 }),
      limits,
      "The order is out of date — reload and try again.",
    ],
    ["a cap whose limit is unknown", capped("projects"), null, "That piece could not be added."],
    [
      "a cap the plan does not limit",
      capped("projects"),
      { looseDrafts: null, projects: null },
      "That piece could not be added.",
    ],
    ["a versions cap", capped("manualVersions" as "projects"), limits, "That piece could not be added."],
    ["another refusal", new DeskApiError("not_found", { status: 404 }), limits, "That piece could not be added."],
  ])("for %s", (_, error, planLimits, sentence) => {
    expect(capSentence(error, planLimits, "That piece could not be added.")).toBe(sentence);
  });
});

describe("the restore sentence", () => {
  const context = { limits, serviceHost: host };
  const poem = { type: "draft", word: "poem" } as const;
  const chapter = { type: "draft", word: "chapter" } as const;
  const bookSubject = { type: "book" } as const;

  it.each([
    [
      "a piece gone with its words here",
      new TrashError("gone_forever", { localWordsRemain: true }),
      poem,
      "This piece was deleted forever from Kovani. Its words are still on this desk.",
    ],
    ["a piece gone", new TrashError("gone_forever"), poem, "This piece was deleted forever from Kovani."],
    ["not found", new DeskApiError("not_found", { status: 404 }), chapter, "This piece was deleted forever from Kovani."],
    [
      "a capped book",
      new DeskApiError("capped", { status: 403, cap: "projects" }),
      bookSubject,
      "Your plan's limit of 3 books is reached. Set one aside to restore this one.",
    ],
    [
      "a capped piece",
      new DeskApiError("capped", { status: 403, cap: "looseDrafts" }),
      poem,
      "Your plan's limit of 5 loose drafts is reached. Set one aside to restore this one.",
    ],
    ["rate limited", new DeskApiError("rate_limited", { status: 429 }), poem, "Too many requests. Try again shortly."],
    ["a network failure", new DeskApiError("network"), bookSubject, "Couldn't reach kovani.example."],
    [
      "a book refused as in a trashed book",
      new DeskApiError("in_trashed_book", { status: 409 }),
      bookSubject,
      "Couldn't reach kovani.example.",
    ],
  ])("for %s", (_, error, subject, text) => {
    expect(restoreSentence(error, subject, context)).toEqual({ text, restoreBookId: null });
  });

  it.each([
    ["a book", { type: "book" } as const, "Your plan's limit of 2 books is reached. Set one aside to restore this one."],
    ["a piece", poem, "Your plan's limit of 1 loose draft is reached. Set one aside to restore this one."],
  ])("a capped %s with limits unknown assumes the plan's usual limit", (_, subject, text) => {
    const error = new DeskApiError("capped", { status: 403 });
    expect(restoreSentence(error, subject, { limits: null, serviceHost: host }).text).toBe(text);
    expect(restoreSentence(error, subject, { limits: { looseDrafts: null, projects: null }, serviceHost: host }).text).toBe(text);
  });

  it.each([
    [chapter, "This chapter belongs to a book in Trash. Restore the book to bring it back."],
    [poem, "This poem belongs to a book in Trash. Restore the book to bring it back."],
  ])("a piece in a trashed book offers its book (%o)", (subject, text) => {
    const error = new DeskApiError("in_trashed_book", { status: 409, projectId: 44 });
    expect(restoreSentence(error, subject, context)).toEqual({ text, restoreBookId: 44 });
  });
});

describe("the purge sentence", () => {
  const chapter = { type: "draft", word: "chapter" } as const;
  const prose = { type: "book", kind: "story" } as const;
  const poetry = { type: "book", kind: "poem_collection" } as const;

  it.each([
    [
      "unsent words of a piece",
      new TrashError("unsent_writing"),
      chapter,
      "This chapter has changes on this desk that Kovani does not have yet. Restore it and look before deleting it forever.",
    ],
    [
      "unsent words of a book",
      new TrashError("unsent_writing"),
      prose,
      "This book has changes on this desk that Kovani does not have yet. Restore it and look before deleting it forever.",
    ],
    [
      "a stale piece",
      new DeskApiError("rev_stale", { status: 409 }),
      chapter,
      "It changed after it went to Trash. Restore it to look, then trash it again to delete it forever.",
    ],
    [
      "a stale prose book",
      new DeskApiError("rev_stale", { status: 409 }),
      prose,
      "A chapter changed after this book went to Trash. Restore the book to look, then trash it again to delete it forever.",
    ],
    [
      "a stale collection",
      new DeskApiError("rev_stale", { status: 409 }),
      poetry,
      "A poem changed after this book went to Trash. Restore the book to look, then trash it again to delete it forever.",
    ],
    [
      "a piece no longer in Trash",
      new DeskApiError("not_found", { status: 404 }),
      { type: "draft", word: "poem" } as const,
      "This poem is no longer in Trash. It was restored on another device, or deleted forever from Kovani.",
    ],
    [
      "a book no longer in Trash",
      new DeskApiError("not_found", { status: 404 }),
      poetry,
      "This book is no longer in Trash. It was restored on another device, or deleted forever from Kovani.",
    ],
    ["a network failure", new DeskApiError("network"), chapter, null],
    ["rate limited", new DeskApiError("rate_limited", { status: 429 }), prose, null],
  ])("for %s", (_, error, subject, sentence) => {
    expect(purgeSentence(error, subject)).toBe(sentence);
  });
});

describe("outcome sentences", () => {
  it.each([
    ["poem", "Restored as a loose poem. Its book is still in Trash."],
    ["chapter", "Restored as a loose story. Its book is still in Trash."],
  ] as const)("a %s back without its book", (word, sentence) => {
    expect(restoredLooseSentence(word)).toBe(sentence);
  });

  it.each([
    [false, "This piece was deleted forever from Kovani.", "Deleted forever."],
    [
      true,
      "This piece was deleted forever from Kovani. Its words are still on this desk.",
      "Deleted forever. Its words are still on this desk.",
    ],
  ])("with local words remaining %s", (remain, gone, deleted) => {
    expect(pieceDeletedForeverSentence(remain)).toBe(gone);
    expect(deletedForeverSentence(remain)).toBe(deleted);
  });
});
