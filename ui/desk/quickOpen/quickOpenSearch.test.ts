import fuzzysort from "fuzzysort";
import { describe, expect, it, vi } from "vitest";
import { documentOfText, type StoredDocument } from "../../sync";
import { fixtureTime, storedDocument } from "../../sync/deskStoreFixtures";
import { QUICK_OPEN_LIMIT, createQuickOpenIndexer, searchQuickOpen, type QuickOpenMatch } from "./quickOpenSearch";

/** A piece whose text on this desk is `text`; the service's copy of its body is older. */
const piece = (localId: string, title: string, text: string, changes: Partial<StoredDocument> = {}) =>
  storedDocument(localId, { title, contentJson: documentOfText(text), body: "an older version", ...changes });

const setAside = { archivedAt: fixtureTime };
const trashed = { deletedAt: fixtureTime };
const gone = { serverGoneAt: fixtureTime, id: 40 };

/** A small desk: loose, set-aside, trashed and gone pieces, in the desk's order. */
const desk: StoredDocument[] = [
  piece("heron", "Heron", "the heron stands\nin the shallows"),
  piece("ferry", "Night Ferry", "the ferry came\nround the point"),
  piece("winter", "Winter Harbour", "Boats asleep under snow", setAside),
  piece("tide", "Tide Table", "salt and the Harbour lights"),
  piece("binned", "Harbour Song", "harbour harbour", trashed),
  piece("lost", "Lighthouse", "a lamp over the harbour", gone),
  piece("blank", "Untitled draft", ""),
];

const ids = (matches: readonly QuickOpenMatch[]) => matches.map((match) => match.doc.localId);
const search = (query: string, docs: readonly StoredDocument[] = desk) =>
  ids(searchQuickOpen(createQuickOpenIndexer()(docs), query));

describe("quick open's search", () => {
  it.each([
    ["an empty query lists the pieces not set aside, gone ones included", "", ["heron", "ferry", "tide", "lost", "blank"]],
    ["a blank query is an empty one", "   ", ["heron", "ferry", "tide", "lost", "blank"]],
  ])("%s, in the desk's order", (_name, query, expected) => {
    expect(search(query)).toEqual(expected);
  });

  it.each([
    ["searches set-aside and gone pieces, ignoring case, never Trash", "harbour", ["lost", "tide", "winter"]],
    ["a lower-case query finds a set-aside body's capitalised word", "boats", ["winter"]],
    ["trims the query", "  heron  ", ["heron"]],
    ["matches a title's letters in order when they are not side by side", "nght fry", ["ferry"]],
    ["matches the shown title of an untitled piece", "untitled", ["blank"]],
    ["finds nothing when nothing holds the query", "zebra", []],
    ["searches the text on this desk, not the service's older copy", "older", []],
  ])("%s", (_name, query, expected) => {
    expect(search(query).sort()).toEqual(expected);
  });

  it.each([
    [
      "a title before a body that holds the query",
      [piece("body", "Estuary", "a lantern on the quay"), piece("title", "Lantern", "")],
      "lantern",
      ["title", "body"],
    ],
    [
      "a title that holds the query before one that only has its letters",
      [piece("scattered", "Late Nights In Town", ""), piece("whole", "Lantern", "")],
      "lant",
      ["whole", "scattered"],
    ],
    [
      "a good body match before a long body that only holds the query somewhere",
      [
        piece("long", "One", `${"the tide went out and the boats lay down ".repeat(40)}a kestrel`),
        piece("short", "Two", "kestrel"),
      ],
      "kestrel",
      ["short", "long"],
    ],
  ])("ranks %s", (_name, docs, query, expected) => {
    expect(search(query, docs)).toEqual(expected);
  });

  it("finds a long body that holds the query however low its fuzzy score", () => {
    const long = piece("long", "One", `${"the tide went out and the boats lay down ".repeat(60)}a kestrel hung there`);
    expect(search("kestrel hung", [long])).toEqual(["long"]);
  });

  it("shows at most eight pieces, for an empty query and for a search", () => {
    const many = Array.from({ length: 12 }, (_, n) => piece(`p${n}`, `Gull ${n}`, "gulls over the pier"));
    expect(search("", many)).toEqual(many.slice(0, QUICK_OPEN_LIMIT).map((doc) => doc.localId));
    expect(search("gull", many)).toHaveLength(QUICK_OPEN_LIMIT);
  });

  it("prepares each text once per list, not per keystroke, and only changed texts for a new list", () => {
    const prepare = vi.spyOn(fuzzysort, "prepare");
    const index = createQuickOpenIndexer();
    const first = index(desk);
    const once = prepare.mock.calls.length;
    expect(once).toBeGreaterThan(0);

    for (const query of ["h", "ha", "har", "harb", "harbour"]) searchQuickOpen(first, query);
    expect(searchQuickOpen(first, "shallows").map((match) => match.text)).toEqual(["the heron stands\nin the shallows"]);
    expect(prepare.mock.calls.length).toBe(once);

    // The writer retitled one piece: only its new title is prepared.
    const retitled = desk.map((doc) => (doc.localId === "heron" ? { ...doc, title: "Grey Heron" } : doc));
    const second = index(retitled);
    expect(prepare.mock.calls.slice(once).map(([text]) => text)).toEqual(["Grey Heron"]);
    expect(ids(searchQuickOpen(second, "grey"))).toEqual(["heron"]);
  });
});
