import { describe, expect, it } from "vitest";
import { documentOfText, type StoredDocument } from "../../sync";
import { storedDocument, syncedPiece } from "../../sync/deskStoreFixtures";
import {
  MAX_SHED_LEVEL,
  cappedSentence,
  chipOf,
  editedAt,
  editedLabel,
  limitWarning,
  shownAtLevel,
  statusFacts,
  syncSentence,
  textFigures,
  waitingWarning,
  type SheddableItem,
  type StatusInput,
} from "./statusFacts";

const now = new Date(2025, 2, 1, 18, 0);
const gone = { serverGoneAt: "2025-03-01T09:00:00Z" };
const refused = (code: "capped" | "invalid_request") => ({
  kind: "http_4xx" as const,
  status: 403,
  code,
  at: "2025-03-01T09:00:00Z",
});
const newPiece = (changes: Partial<StoredDocument> = {}) => storedDocument("n1", changes);
const cappedPiece = () => newPiece({ syncState: "error", lastError: refused("capped") });

describe("the chip", () => {
  it.each<[string, StoredDocument, boolean, string, string]>([
    ["synced", syncedPiece(), false, "synced", "Synced"],
    ["pending", newPiece(), false, "pending", "Unsent"],
    ["syncing", syncedPiece({ syncState: "syncing" }), false, "syncing", "Syncing"],
    ["conflict", syncedPiece({ syncState: "conflict" }), false, "conflict", "Two versions"],
    ["error", syncedPiece({ syncState: "error" }), false, "error", "Not sent"],
    ["gone, whatever its sync state", syncedPiece({ syncState: "pending", ...gone }), false, "gone_on_server", "Deleted forever"],
    ["a failed write on a synced piece", syncedPiece(), true, "error", "Not sent"],
    ["a failed write on a gone piece", syncedPiece(gone), true, "error", "Not sent"],
  ])("%s", (_, piece, saveFailed, state, label) => {
    expect(chipOf(piece, saveFailed)).toEqual({ state, label, className: `chip chip--${state}` });
  });
});

describe("the sync sentence", () => {
  it.each<[string, StatusInput & { piece: StoredDocument }, string]>([
    ["synced", { piece: syncedPiece() }, "Saved to Kovani"],
    ["synced and archived", { piece: syncedPiece({ archivedAt: "2025-02-01T00:00:00Z" }) }, "Archived — saved to Kovani"],
    ["pending online", { piece: newPiece() }, "Saved here — sending to Kovani"],
    ["pending offline", { piece: newPiece(), online: false }, "Saved here — will send when you are online"],
    ["syncing", { piece: syncedPiece({ syncState: "syncing" }) }, "Sending to Kovani"],
    ["conflict", { piece: syncedPiece({ syncState: "conflict" }) }, "This piece changed on another device"],
    ["error", { piece: syncedPiece({ syncState: "error" }) }, "Saved here — Kovani has not accepted it yet"],
    [
      "error from another refusal of a new piece",
      { piece: newPiece({ syncState: "error", lastError: refused("invalid_request") }) },
      "Saved here — Kovani has not accepted it yet",
    ],
    [
      "capped, but the piece already has a service id",
      { piece: syncedPiece({ syncState: "error", lastError: refused("capped") }) },
      "Saved here — Kovani has not accepted it yet",
    ],
    ["gone with nothing unsent", { piece: syncedPiece(gone) }, "Deleted forever from Kovani — this copy is only on this desk"],
    [
      "gone with unsent edits",
      { piece: syncedPiece({ ...gone, dirty: true, syncState: "pending" }) },
      "Deleted forever from Kovani — these words are only on this desk",
    ],
    [
      "save failed beats everything",
      { piece: syncedPiece(gone), saveFailed: true, unsentKeystrokes: true },
      "Not saved on this device",
    ],
    ["unsent keystrokes beat gone", { piece: syncedPiece(gone), unsentKeystrokes: true }, "Saving on this device…"],
    ["unsent keystrokes beat the state", { piece: syncedPiece(), unsentKeystrokes: true }, "Saving on this device…"],
  ])("%s", (_, input, sentence) => {
    expect(syncSentence(input)).toBe(sentence);
  });

  it("says why a new piece the service refused as capped stays here, naming the cap", () => {
    const sentence = syncSentence({ piece: cappedPiece(), looseDraftCap: 3 });
    expect(sentence).toBe(cappedSentence(3));
    expect(sentence).toMatch(/^Saved on this device\./);
    expect(sentence).toContain("at most 3 loose drafts at a time");
    expect(sentence).toContain("couldn't take this new piece yet");
    expect(sentence).toContain("file a draft in a book or set one aside, then edit this piece");
  });

  it.each<[string, number | null | undefined, string, RegExp]>([
    ["one", 1, "at most 1 loose draft at a time", /loose drafts/],
    ["a large cap, grouped", 1200, "at most 1,200 loose drafts", /1200/],
    ["an unknown cap", null, "loose-draft limit on Kovani is full", /at most/],
    ["an absent cap", undefined, "loose-draft limit on Kovani is full", /at most/],
    ["a cap that is not a positive whole number", 0, "loose-draft limit on Kovani is full", /at most/],
  ])("words the capped sentence for %s", (_, cap, says, never) => {
    const sentence = cappedSentence(cap);
    expect(sentence).toContain(says);
    expect(sentence).not.toMatch(never);
  });
});

describe("the warnings", () => {
  it.each<[string, boolean, number | null, number, string | null]>([
    ["under the limit", false, 19_999, 20_000, null],
    ["exactly at the limit", false, 20_000, 20_000, "Limit reached (20,000 characters)"],
    ["over the limit", false, 20_001, 20_000, "Limit reached (20,000 characters)"],
    ["a refused commit under the limit", true, 10, 60_000, "Limit reached (60,000 characters)"],
    ["a refused commit with no text", true, null, 20_000, "Limit reached (20,000 characters)"],
    ["no text and nothing refused", false, null, 20_000, null],
  ])("limit: %s", (_, overLimit, length, limit, warning) => {
    expect(limitWarning(overLimit, length, limit)).toBe(warning);
  });

  it.each<[number | undefined, string | null]>([
    [undefined, null],
    [0, null],
    [1, "1 waiting to send"],
    [12, "12 waiting to send"],
  ])("waiting %s", (waiting, warning) => {
    expect(waitingWarning(waiting)).toBe(warning);
  });
});

describe("the edited time", () => {
  const earlier = "2025-03-01T08:00:00.000Z";
  const later = "2025-03-01T09:30:00.000Z";
  it.each<[string, StatusInput, string | null]>([
    [
      "a clean piece: the later of editedAt and updatedAt",
      { piece: syncedPiece({ editedAt: earlier, updatedAt: later }) },
      later,
    ],
    ["the later one whichever it is", { piece: syncedPiece({ editedAt: later, updatedAt: earlier }) }, later],
    ["a dirty piece: its editedAt", { piece: syncedPiece({ dirty: true, editedAt: earlier, updatedAt: later }) }, earlier],
    ["only editedAt readable", { piece: syncedPiece({ editedAt: earlier, updatedAt: "not a time" }) }, earlier],
    ["only updatedAt readable", { piece: syncedPiece({ editedAt: "not a time", updatedAt: later }) }, later],
    ["neither readable", { piece: syncedPiece({ editedAt: "x", updatedAt: "y" }) }, null],
    ["dirty with an unreadable editedAt", { piece: syncedPiece({ dirty: true, editedAt: "x", updatedAt: later }) }, null],
    [
      "a book page: the book's time",
      { piece: syncedPiece({ updatedAt: later }), book: { pieces: 3, editedAt: earlier } },
      earlier,
    ],
    ["no piece and no book", {}, null],
  ])("%s", (_, input, expected) => {
    expect(editedAt(input)?.toISOString() ?? null).toBe(expected);
  });

  it.each<[string, Date, string, string]>([
    ["the same day, in US English", new Date(2025, 2, 1, 9, 7), "en-US", "Edited 9:07 AM"],
    ["the same day, in British English", new Date(2025, 2, 1, 9, 7), "en-GB", "Edited 9:07"],
    ["just after midnight", new Date(2025, 2, 1, 0, 5), "en-GB", "Edited 0:05"],
    ["yesterday", new Date(2025, 1, 28, 23, 59), "en-GB", "Edited 28 Feb, 23:59"],
    ["the same date a year before", new Date(2024, 2, 1, 9, 7), "en-US", "Edited Mar 1, 9:07 AM"],
  ])("%s", (_, at, locale, label) => {
    // Intl may put a narrow no-break space before AM; compare with plain spaces.
    expect(editedLabel(at, now, locale).replace(/[\u202f\u00a0]/g, " ")).toBe(label);
  });
});

describe("the counts", () => {
  it("measures the text form: block boundaries and scene breaks count, words are runs between whitespace", () => {
    expect(textFigures(documentOfText("one two\nthree"))).toEqual({ length: 13, words: 3 });
    expect(textFigures({ type: "doc", content: [{ type: "sceneBreak" }] })).toEqual({ length: 5, words: 3 });
    expect(textFigures(documentOfText(""))).toEqual({ length: 0, words: 0 });
    expect(textFigures("not a document")).toEqual({ length: 0, words: 0 });
  });

  it("a poem of exactly 20,000 characters is at its limit", () => {
    const text = documentOfText("a".repeat(20_000));
    const facts = statusFacts({ piece: syncedPiece(), text }, now);
    expect(facts.limitWarning).toBe("Limit reached (20,000 characters)");
    expect(facts.capacity).toBe("20,000 / 20,000");
    expect(facts.words).toBe("1 word");
  });

  it.each<[string, StatusInput, Partial<Record<keyof ReturnType<typeof statusFacts>, string | null>>]>([
    [
      "a story takes its kind's limit and the text on screen over the stored one",
      { piece: syncedPiece({ kind: "story" }), text: documentOfText("one two three") },
      { words: "3 words", capacity: "13 / 60,000", limitWarning: null },
    ],
    [
      "a given limit wins over the kind's",
      { piece: syncedPiece({ kind: "story" }), text: documentOfText("abcd"), limit: 4 },
      { capacity: "4 / 4", limitWarning: "Limit reached (4 characters)" },
    ],
    ["without a text on screen the stored text counts", { piece: syncedPiece() }, { words: "2 words", capacity: "11 / 20,000" }],
    [
      "no piece: only what is given",
      { online: false },
      { chip: null, syncSentence: null, words: null, capacity: null, limitWarning: null, edited: null },
    ],
    [
      "a book page",
      { book: { pieces: 1, editedAt: "2025-03-01T09:00:00.000Z" } },
      { pieces: "1 piece", words: null, capacity: null },
    ],
    ["two pieces in a book", { book: { pieces: 2, editedAt: "2025-03-01T09:00:00Z" } }, { pieces: "2 pieces" }],
    [
      "credits",
      { credits: { balance: "1,250 credits", refreshes: "Refreshes 3 Jun" } },
      { creditBalance: "1,250 credits", creditRefresh: "Refreshes 3 Jun" },
    ],
    ["credits without a refresh date", { credits: { balance: "1 credit" } }, { creditBalance: "1 credit", creditRefresh: null }],
  ])("%s", (_, input, expected) => {
    expect(statusFacts(input, now)).toMatchObject(expected);
  });

  const poem = { kind: "poem" as const, gutterOn: true, served: true, formName: "Sonnet", syllables: 140, overCap: false };
  it.each<[string, StatusInput["craft"], string | null, string | null]>([
    ["a poem with a form and a total", poem, "Sonnet", "140 syllables"],
    ["one syllable", { ...poem, syllables: 1 }, "Sonnet", "1 syllable"],
    ["a total of zero", { ...poem, syllables: 0 }, "Sonnet", "0 syllables"],
    ["the gutter off", { ...poem, gutterOn: false }, "Sonnet", null],
    ["the craft feature not served", { ...poem, served: false }, "Sonnet", null],
    ["over the analysis cap", { ...poem, overCap: true }, "Sonnet", null],
    ["no analysis yet", { ...poem, syllables: null }, "Sonnet", null],
    ["no form chosen", { ...poem, formName: null }, null, "140 syllables"],
    ["a story", { ...poem, kind: "story" }, null, null],
  ])("craft: %s", (_, craft, formName, syllables) => {
    expect(statusFacts({ piece: syncedPiece(), craft }, now)).toMatchObject({ formName, syllables });
  });
});

describe("the edge cases of the line", () => {
  it("offline with a new piece: unsent, will send when online, one waiting", () => {
    const facts = statusFacts({ piece: newPiece(), online: false, waiting: 1 }, now);
    expect(facts).toMatchObject({
      chip: { label: "Unsent", state: "pending" },
      syncSentence: "Saved here — will send when you are online",
      waitingWarning: "1 waiting to send",
    });
  });

  it("a failed write on a synced piece: not sent, not saved on this device", () => {
    const facts = statusFacts({ piece: syncedPiece(), saveFailed: true }, now);
    expect(facts).toMatchObject({ chip: { label: "Not sent" }, syncSentence: "Not saved on this device" });
  });

  it("a capped new piece names the account's cap and says it is on the device", () => {
    const facts = statusFacts({ piece: cappedPiece(), looseDraftCap: 3 }, now);
    expect(facts.chip?.label).toBe("Not sent");
    expect(facts.syncSentence).toContain("Saved on this device");
    expect(facts.syncSentence).toContain("3 loose drafts");
  });
});

describe("shedding", () => {
  // The order in which items give way as the level rises.
  const items: SheddableItem[] = ["formName", "syllables", "capacity", "creditRefresh", "words", "syncSentence"];
  it.each<[number, SheddableItem[]]>([
    [0, items],
    [1, items],
    [2, items],
    [3, ["syllables", "capacity", "creditRefresh", "words", "syncSentence"]],
    [4, ["creditRefresh", "words", "syncSentence"]],
    [5, ["words", "syncSentence"]],
    [6, ["syncSentence"]],
    [MAX_SHED_LEVEL, []],
  ])("level %i shows %j", (level, shown) => {
    expect(items.filter((item) => shownAtLevel(item, level))).toEqual(shown);
  });
});
