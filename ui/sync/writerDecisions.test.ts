// @vitest-environment node
import { describe, expect, it } from "vitest";
import { conflictRecord, syncedPiece } from "./deskStoreFixtures";
import type { StoredDocument } from "./deskStoreRecords";
import type { FilingEntry } from "./syncEngineTypes";
import { documentOfText } from "./textForm";
import {
  archivedDocument,
  editedDocument,
  filedDocument,
  serverSideTaken,
  trashedDocument,
  unsentPiece,
} from "./writerDecisions";

const text = documentOfText;
const at = "2025-03-01T11:00:00.000Z";
const earlier = "2025-03-01T09:00:00.000Z";
const later = "2025-03-01T12:00:00.000Z";

describe("editedDocument", () => {
  /** A clean piece whose screen adopted revision 6. */
  const adopted = syncedPiece({ serverRev: 6, adoptedRev: 6 });
  const refusal = { kind: "http_4xx", status: 429, code: "rate_limited", at: earlier } as const;

  it.each<[string, StoredDocument, number | null | undefined, boolean, number | undefined]>([
    ["typed on an older revision", adopted, 4, false, 4],
    ["typed on the adopted revision", adopted, 6, false, undefined],
    ["typed on a revision that cannot be one", adopted, -3, false, 0],
    ["typed on a fractional revision", adopted, 2.5, false, 0],
    ["typed without a revision", adopted, null, false, undefined],
    ["typed on an older revision with a save queued", adopted, 4, true, undefined],
    ["typed on an older revision while dirty", { ...adopted, dirty: true }, 4, false, undefined],
    ["typed on an older revision of a piece never adopted", { ...adopted, adoptedRev: null }, 4, false, undefined],
    ["typed on an older revision of a piece the service lacks", { ...adopted, id: null }, 4, false, undefined],
  ])("%s: the save's base", (_, doc, typedOnRev, contentQueued, pendingBaseRev) => {
    const next = editedDocument(doc, { contentJson: text("typed") }, typedOnRev, contentQueued, at);
    expect(next.pendingBaseRev).toBe(pendingBaseRev);
  });

  it.each<[string, StoredDocument, string, object]>([
    ["a synced piece", syncedPiece(), "Night Ferry", { syncState: "pending", lastError: null }],
    [
      "a piece stopped by a refusal",
      syncedPiece({ syncState: "error", lastError: refusal }),
      "Night Ferry",
      { syncState: "pending", lastError: null },
    ],
    [
      "a piece in conflict",
      syncedPiece({ syncState: "conflict", conflict: conflictRecord, lastError: refusal }),
      "Night Ferry",
      { syncState: "conflict", lastError: refusal },
    ],
  ])("%s becomes dirty with the new text", (_, doc, title, state) => {
    const next = editedDocument(doc, { contentJson: text("typed"), title: `  ${title}  ` }, undefined, false, at);
    expect(next).toEqual({ ...doc, ...state, contentJson: text("typed"), title, dirty: true, editedAt: at, updatedAt: at });
  });

  it("keeps what the change leaves out and stores an empty title as untitled", () => {
    expect(editedDocument(syncedPiece(), { title: " " }, undefined, false, at)).toMatchObject({
      title: "Untitled draft",
      contentJson: text("their ferry"),
    });
  });
});

describe("archivedDocument", () => {
  it.each([
    ["archiving a piece", null, true, at],
    ["archiving an archived piece keeps its time", earlier, true, earlier],
    ["taking a piece out of the archive", earlier, false, null],
  ] as const)("%s", (_, before, archived, archivedAt) => {
    expect(archivedDocument(syncedPiece({ archivedAt: before }), archived, at)).toEqual(
      syncedPiece({ archivedAt, updatedAt: at }),
    );
  });
});

describe("serverSideTaken", () => {
  const inConflict = (changes: Partial<StoredDocument> = {}) =>
    syncedPiece({ dirty: true, syncState: "conflict", contentJson: text("my ferry"), conflict: conflictRecord, ...changes });

  it.each<[string, StoredDocument]>([
    ["the service did not keep the device's side", inConflict({ conflict: { ...conflictRecord, preserved: false } })],
    ["the writer typed since", inConflict({ contentJson: text("my ferry, more") })],
    ["the writer retitled since", inConflict({ title: "Day Ferry" })],
    ["the piece is gone", inConflict({ serverGoneAt: earlier })],
  ])("is blocked when %s", (_, doc) => {
    const blocked = { ...conflictRecord, ...doc.conflict, blocked: "unpreserved_local" };
    expect(serverSideTaken(doc)).toEqual({ taken: false, doc: { ...doc, conflict: blocked } });
  });

  it("takes the service's record when the device's side is safe", () => {
    const { taken, doc } = serverSideTaken(inConflict());
    expect(taken).toBe(true);
    expect(doc).toMatchObject({
      contentJson: text("their ferry"),
      conflict: null,
      dirty: false,
      syncState: "synced",
      adoptedRev: 4,
    });
  });

  it("clears the conflict of a piece holding a newer revision than the record", () => {
    const doc = inConflict({ serverRev: 9 });
    expect(serverSideTaken(doc)).toEqual({
      taken: true,
      doc: { ...doc, conflict: null, dirty: false, syncState: "synced", lastError: null },
    });
  });

  it("leaves a piece without a conflict as it is", () => {
    expect(serverSideTaken(syncedPiece())).toEqual({ taken: false, doc: syncedPiece() });
  });
});

describe("trashedDocument", () => {
  const filed = syncedPiece({ filingUpdatedAt: at });
  it.each<[string, string | null, string | null | undefined, StoredDocument | null]>([
    ["trashed by a later change", later, later, { ...filed, deletedAt: later, filingUpdatedAt: later }],
    ["trashed by a change as old as the filing", at, at, { ...filed, deletedAt: at, filingUpdatedAt: at }],
    ["trashed by an older change", earlier, earlier, null],
    ["restored without a time", null, null, { ...filed, deletedAt: null }],
    ["restored with an unreadable time", null, "soon", { ...filed, deletedAt: null }],
  ])("%s", (_, deletedAt, updatedAt, next) => {
    expect(trashedDocument(filed, deletedAt, updatedAt)).toEqual(next);
  });
});

describe("filedDocument", () => {
  const filed = syncedPiece({ filingUpdatedAt: at });
  it.each<[string, StoredDocument | null, FilingEntry, ReturnType<typeof filedDocument>]>([
    ["an unknown piece", null, { id: 12, projectId: 5, updatedAt: later }, { adopted: false }],
    ["an unreadable time", filed, { id: 12, projectId: 5, updatedAt: "soon" }, { adopted: false }],
    ["an older filing", filed, { id: 12, projectId: 5, updatedAt: earlier }, { adopted: false }],
    [
      "a later project",
      filed,
      { id: 12, projectId: 5, updatedAt: later },
      { adopted: true, doc: { ...filed, projectId: 5, filingUpdatedAt: later } },
    ],
    [
      "a later trash and archive",
      filed,
      { id: 12, archivedAt: later, deletedAt: later, updatedAt: later },
      { adopted: true, doc: { ...filed, archivedAt: later, deletedAt: later, filingUpdatedAt: later } },
    ],
    ["the same filing again", filed, { id: 12, projectId: null, updatedAt: at }, { adopted: true, doc: null }],
    [
      "a first filing of a piece without one",
      syncedPiece(),
      { id: 12, updatedAt: earlier },
      { adopted: true, doc: syncedPiece({ filingUpdatedAt: earlier }) },
    ],
  ])("%s", (_, doc, entry, outcome) => {
    expect(filedDocument(doc, entry)).toEqual(outcome);
  });
});

describe("unsentPiece", () => {
  it("is dirty, pending, loose and without a form, with the text's plain form as body", () => {
    const contentJson = text("low\nwater");
    const fields = { localId: "n1", kind: "story" as const, title: "Tide", contentJson, editedAt: earlier, updatedAt: at };
    const loose = { id: null, serverRev: null, conflict: null, projectId: null, formSlug: null, archivedAt: null };
    expect(unsentPiece(fields)).toEqual({
      ...fields,
      ...loose,
      body: "low\nwater",
      dirty: true,
      syncState: "pending",
      lastError: null,
    });
    expect(unsentPiece({ ...fields, archivedAt: at }).archivedAt).toBe(at);
  });
});
