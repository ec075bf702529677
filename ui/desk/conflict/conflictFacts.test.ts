import { describe, expect, it } from "vitest";
import { documentOfText, type ConflictRecord } from "../../sync";
import { conflictRecord, syncedPiece } from "../../sync/deskStoreFixtures";
import { serverRecord } from "../../sync/syncEngineTesting";
import { HandOverFailedError } from "../gone/handOver";
import { KeepRefusedError } from "./conflictActions";
import {
  conflictLength,
  cutSentence,
  deviceWord,
  groupedNumber,
  helpTexts,
  lengthFacts,
  noteOfFailure,
  noteText,
  onlyMineCanBeKept,
  relativeTime,
  replaceSentence,
  theirsIsNewer,
  titlesDiffer,
} from "./conflictFacts";

/** A piece whose device text and title still equal the conflict's `mine`. */
const conflicted = (conflict: Partial<ConflictRecord> = {}, piece: { text?: string; title?: string } = {}) => ({
  ...syncedPiece({
    syncState: "conflict",
    contentJson: documentOfText(piece.text ?? "my ferry"),
    title: piece.title ?? "Night Ferry",
  }),
  conflict: { ...conflictRecord, ...conflict },
});

describe("length facts", () => {
  it.each([
    { length: 19_999, limit: 20_000, editorTrimming: false, tooLong: false, trimming: false, over: 0 },
    { length: 20_000, limit: 20_000, editorTrimming: false, tooLong: false, trimming: false, over: 0 },
    { length: 20_001, limit: 20_000, editorTrimming: false, tooLong: true, trimming: true, over: 1 },
    { length: 19_000, limit: 20_000, editorTrimming: true, tooLong: false, trimming: true, over: 0 },
    { length: 60_500, limit: 60_000, editorTrimming: true, tooLong: true, trimming: true, over: 500 },
  ])("$length against $limit, editor trimming $editorTrimming", ({ length, limit, editorTrimming, ...expected }) => {
    expect(lengthFacts(length, limit, editorTrimming)).toEqual({ length, limit, ...expected });
  });

  it("measures the text form, line feeds included", () => {
    expect(conflictLength(documentOfText("ab\ncd"))).toBe(5);
    expect(conflictLength({ type: "doc", content: [] })).toBe(0);
  });
});

describe("only mine can be kept", () => {
  it.each([
    { name: "both versions preserved and unchanged", piece: conflicted(), screen: "my ferry", expected: false },
    {
      name: "the title differs only in outer spaces",
      piece: conflicted({}, { title: "  Night Ferry " }),
      screen: "my ferry",
      expected: false,
    },
    { name: "the service did not preserve mine", piece: conflicted({ preserved: false }), screen: "my ferry", expected: true },
    {
      name: "the engine blocked the other version",
      piece: conflicted({ blocked: "unpreserved_local" }),
      screen: "my ferry",
      expected: true,
    },
    {
      name: "the stored text changed since",
      piece: conflicted({}, { text: "my ferry, later" }),
      screen: "my ferry",
      expected: true,
    },
    { name: "the text on screen changed since", piece: conflicted(), screen: "my ferry, typed", expected: true },
    { name: "the title changed since", piece: conflicted({}, { title: "Crossing" }), screen: "my ferry", expected: true },
    { name: "there is no conflict record", piece: { ...conflicted(), conflict: null }, screen: "my ferry", expected: true },
  ])("$name", ({ piece, screen, expected }) => {
    expect(onlyMineCanBeKept(piece, documentOfText(screen))).toBe(expected);
  });
});

describe("theirs is newer", () => {
  const withTimes = (updatedAt: string, editedAt: string): ConflictRecord => ({
    ...conflictRecord,
    server: serverRecord({ updatedAt }),
    mine: { ...conflictRecord.mine, editedAt },
  });

  it.each([
    { updatedAt: "2025-03-01T10:05:00Z", editedAt: "2025-03-01T10:00:00Z", expected: true },
    { updatedAt: "2025-03-01T10:00:00Z", editedAt: "2025-03-01T10:00:00.000Z", expected: true },
    { updatedAt: "2025-03-01T09:59:59Z", editedAt: "2025-03-01T10:00:00Z", expected: false },
    // The same moment written in two zones.
    { updatedAt: "2025-03-01T11:00:00+01:00", editedAt: "2025-03-01T10:00:00Z", expected: true },
    { updatedAt: "not a time", editedAt: "2025-03-01T10:00:00Z", expected: true },
    { updatedAt: "2025-03-01T09:00:00Z", editedAt: "", expected: true },
  ])("service $updatedAt, device $editedAt → $expected", ({ updatedAt, editedAt, expected }) => {
    expect(theirsIsNewer(withTimes(updatedAt, editedAt))).toBe(expected);
  });
});

describe("titles differ", () => {
  it.each([
    { server: "Night Ferry", device: "Night Ferry", expected: false },
    { server: " Night Ferry ", device: "Night Ferry", expected: false },
    { server: "", device: "Untitled draft", expected: false },
    { server: "", device: "Night Ferry", expected: true },
    { server: "Crossing", device: "Night Ferry", expected: true },
    { server: "night ferry", device: "Night Ferry", expected: true },
    { server: null, device: "Night Ferry", expected: false },
    { server: undefined, device: "Night Ferry", expected: false },
  ])("$server against $device → $expected", ({ server, device, expected }) => {
    expect(titlesDiffer(server, device)).toBe(expected);
  });
});

describe("device word", () => {
  it.each([
    ["windows", "PC"],
    ["macos", "Mac"],
    ["other", "computer"],
  ] as const)("%s → %s", (kind, word) => {
    expect(deviceWord(kind)).toBe(word);
  });
});

describe("relative time", () => {
  const now = new Date("2025-03-01T12:00:00Z");
  it.each([
    { at: "2025-03-01T12:00:00Z", expected: "just now" },
    { at: "2025-03-01T11:59:00.001Z", expected: "just now" },
    { at: "2025-03-01T12:00:30Z", expected: "just now" },
    { at: "2025-03-01T11:59:00Z", expected: "1 min ago" },
    { at: "2025-03-01T11:00:01Z", expected: "59 min ago" },
    { at: "2025-03-01T11:00:00Z", expected: "1 hour ago" },
    { at: "2025-03-01T10:00:00Z", expected: "2 hours ago" },
    { at: "2025-02-28T12:00:01Z", expected: "23 hours ago" },
    { at: "2025-02-28T12:00:00Z", expected: "1 day ago" },
    { at: "2025-02-20T11:00:00Z", expected: "9 days ago" },
    { at: "2025-03-01T13:00:00+02:00", expected: "1 hour ago" },
    { at: "yesterday", expected: "" },
    { at: "", expected: "" },
  ])("$at → '$expected'", ({ at, expected }) => {
    expect(relativeTime(at, now)).toBe(expected);
  });
});

describe("sentences", () => {
  it.each([
    { n: 0, text: "0" },
    { n: 500, text: "500" },
    { n: 20_000, text: "20,000" },
    { n: 1_234_567, text: "1,234,567" },
  ])("groups $n as $text", ({ n, text }) => {
    expect(groupedNumber(n)).toBe(text);
  });

  it.each([
    {
      name: "trimming in the editor",
      facts: { trimming: true, editorTrimming: true, onlyMine: true, device: "Mac" },
      help: [
        "The other version is safe. This one is only on this Mac, and it's too long to keep.",
        "Shorten this version in the editor until it's within the limit. Anything you cut isn't kept. Copy what you want to hold on to first.",
      ],
      replace: "The writing on this Mac isn't saved anywhere else yet, so the other version can't replace it.",
    },
    {
      name: "too long before the editor trims",
      facts: { trimming: true, editorTrimming: false, onlyMine: false, device: "PC" },
      help: ["The other version is safe. This one is only on this PC, and it's too long to keep."],
      replace: "The writing on this PC isn't saved anywhere else yet, so the other version can't replace it.",
    },
    {
      name: "only mine can be kept",
      facts: { trimming: false, editorTrimming: false, onlyMine: true, device: "computer" },
      help: ["The other version is safe. This one is only on this computer, so it's the one you can keep."],
      replace: "The writing on this computer isn't saved anywhere else yet, so it can only be kept.",
    },
    {
      name: "both versions safe",
      facts: { trimming: false, editorTrimming: false, onlyMine: false, device: "PC" },
      help: ["Both versions are safe. Choose which one to keep writing in."],
      replace: null,
    },
  ])("help and footer when $name", ({ facts, help, replace }) => {
    expect(helpTexts(facts)).toEqual(help);
    expect(replaceSentence(facts)).toBe(replace);
  });

  it.each([
    {
      length: 20_500,
      limit: 20_000,
      text: "Cut 500 characters to keep it. This version is 20,500 characters, and this piece's limit is 20,000.",
    },
    {
      length: 61_234,
      limit: 60_000,
      text: "Cut 1,234 characters to keep it. This version is 61,234 characters, and this piece's limit is 60,000.",
    },
  ])("cut sentence for $length over $limit", ({ length, limit, text }) => {
    expect(cutSentence(lengthFacts(length, limit, false))).toBe(text);
  });

  it.each([
    { note: "temporary", text: "Couldn't finish just now — your writing is safe on this PC; try again shortly." },
    {
      note: "too_long",
      text: "It's still longer than 20,000 characters, so it can't be kept yet. Shorten it further, then try again.",
    },
    { note: "not_saved", text: "The shortened version couldn't be saved on this PC, so it hasn't been kept yet. Try again." },
  ] as const)("note $note", ({ note, text }) => {
    expect(noteText(note, "PC", 20_000)).toBe(text);
  });
});

describe("the note a failed choice leaves", () => {
  it.each([
    { name: "refused as too long", failure: new KeepRefusedError("too_long", 20_500), trimmedOnce: false, note: "too_long" },
    { name: "not saved after trimming", failure: new KeepRefusedError("not_saved"), trimmedOnce: true, note: "not_saved" },
    { name: "not saved without trimming", failure: new KeepRefusedError("not_saved"), trimmedOnce: false, note: "temporary" },
    { name: "a raw hand-over failure", failure: new HandOverFailedError("not_saved"), trimmedOnce: true, note: "temporary" },
    { name: "an unavailable piece", failure: new Error("keep_unavailable"), trimmedOnce: true, note: "temporary" },
    { name: "a thrown string", failure: "store_io", trimmedOnce: false, note: "temporary" },
  ])("$name → $note", ({ failure, trimmedOnce, note }) => {
    expect(noteOfFailure(failure, trimmedOnce)).toBe(note);
  });
});
