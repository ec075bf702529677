import { describe, expect, it } from "vitest";
import { storedDocument } from "../../sync/deskStoreFixtures";
import type { KeepResult, StoredDocument } from "../../sync";
import { createManualClock, settleAll } from "../../sync/syncEngineTesting";
import {
  closeGone,
  deleteGoneFromDesk,
  keepGone,
  restoreFiling,
  type CloseOutcome,
  type DeleteOutcome,
  type FilingLibrary,
  type GoneDesk,
  type KeepOutcome,
  type GoneView,
} from "./goneFlows";
import { closeFailedSentence, deleteSentence, filingSentence, keepSentence } from "./goneMessages";
import { HandOverFailedError } from "./handOver";

const goneAt = "2025-03-01T09:00:00.000Z";
const gone = (changes: Partial<StoredDocument> = {}) =>
  storedDocument("p1", { id: 12, serverGoneAt: goneAt, dirty: true, syncState: "pending", ...changes });
const present = (changes: Partial<StoredDocument> = {}) => storedDocument("p1", { id: 12, ...changes });
const kept = (projectId: number | null, formSlug: string | null): KeepResult => ({
  localId: "n1",
  filing: { projectId, formSlug },
});

type DeskScript = {
  keep?: () => Promise<KeepResult | null>;
  stored?: Record<string, StoredDocument | null | "throws">;
  deleteGone?: () => Promise<boolean>;
  createdId?: number | null;
};

function fakeDesk(script: DeskScript): GoneDesk {
  return {
    keepAsNew: script.keep ?? (async () => kept(null, null)),
    storedDocument(localId) {
      const doc = script.stored?.[localId] ?? null;
      if (doc === "throws") throw new Error("store unreadable");
      return doc;
    },
    deleteGone: script.deleteGone ?? (async () => true),
    whenCreated: async () => (script.createdId === undefined ? 40 : script.createdId),
  };
}

function fakeView(open: boolean, handOver: () => Promise<void> = async () => undefined, letsGo = true) {
  const clock = createManualClock();
  const steps: string[] = [];
  const view: GoneView = {
    handOverOf: () =>
      open
        ? async () => {
            steps.push("hand-over");
            await handOver();
          }
        : null,
    openInPlace: (localId) => void steps.push(`open ${localId}`),
    leaveForDesk: (localId) => {
      steps.push(`leave ${localId}`);
      return letsGo ? Promise.resolve() : new Promise(() => undefined);
    },
    setTimeout: (run, ms) => clock.setTimeout(run, ms),
    clearTimeout: (handle) => clock.clearTimeout(handle),
  };
  return { view, steps, clock };
}

function failing(reason: unknown): () => Promise<never> {
  return () => Promise.reject(reason as Error);
}

type KeepCase = [string, boolean, DeskScript, (() => Promise<void>) | undefined, KeepOutcome, string[], string];
type DeleteCase = [string, DeskScript, DeleteOutcome, ReturnType<typeof deleteSentence>];
type CloseCase = [string, () => Promise<void>, CloseOutcome, string[], string | null];

describe("keeping a gone piece", () => {
  it.each<KeepCase>([
    [
      "kept while open: the new piece takes its place",
      true,
      {},
      undefined,
      { outcome: "kept", kept: kept(null, null) },
      ["hand-over", "open n1"],
      "Kept as a new piece.",
    ],
    [
      "kept from a list: nothing opens",
      false,
      {},
      undefined,
      { outcome: "kept", kept: kept(null, null) },
      [],
      "Kept as a new piece.",
    ],
    [
      "kept from a book",
      false,
      { keep: async () => kept(5, null) },
      undefined,
      { outcome: "kept", kept: kept(5, null) },
      [],
      "Kept as a new piece. It goes back at the end of its book once Kovani has it; if that fails, it stays loose.",
    ],
    [
      "already kept or deleted",
      false,
      { keep: async () => null },
      undefined,
      { outcome: "missing" },
      [],
      "That piece is no longer on this desk. It was already kept or deleted.",
    ],
    [
      "the service has it again",
      false,
      {
        keep: failing(new Error("writing-core: keepAsNew is for a document the server no longer has (p1)")),
        stored: { p1: present() },
      },
      undefined,
      { outcome: "not_gone" },
      [],
      "Kovani has this piece again, so nothing was deleted.",
    ],
    [
      "the keep fails and the piece is still gone",
      false,
      { keep: failing(new Error("writing-core: keepAsNew could not finish (p1)")), stored: { p1: gone() } },
      undefined,
      { outcome: "failed", reason: null },
      [],
      "That couldn't be done on this desk. Nothing was lost; try again.",
    ],
    [
      "the keep fails and the store cannot be read",
      false,
      { keep: failing(new Error("engine_unavailable")), stored: { p1: "throws" } },
      undefined,
      { outcome: "failed", reason: null },
      [],
      "That couldn't be done on this desk. Nothing was lost; try again.",
    ],
    [
      "the hand-over refuses a text over the limit",
      true,
      {},
      failing(new HandOverFailedError("too_long")),
      { outcome: "failed", reason: "too_long" },
      ["hand-over"],
      "This piece is over the length limit, so it can't be kept as a new piece until it's shortened.",
    ],
    [
      "the hand-over cannot save",
      true,
      {},
      failing(new Error("disk full")),
      { outcome: "failed", reason: "not_saved" },
      ["hand-over"],
      "That couldn't be done on this desk. Nothing was lost; try again.",
    ],
  ])("%s", async (_, open, script, handOver, expected, steps, sentence) => {
    let keeps = 0;
    const desk = fakeDesk(script);
    const counted: GoneDesk = { ...desk, keepAsNew: (localId) => (keeps++, desk.keepAsNew(localId)) };
    const rig = fakeView(open, handOver);
    const result = await keepGone("p1", counted, rig.view);
    expect(result).toEqual(expected);
    expect(rig.steps).toEqual(steps);
    // A hand-over that fails stops the keep before it starts.
    expect(keeps).toBe(handOver === undefined ? 1 : 0);
    expect(keepSentence(result)).toBe(sentence);
  });
});

describe("putting a kept piece back where it was", () => {
  function library(script: { available?: boolean | "throws"; move?: "throws"; form?: "throws" } = {}) {
    const calls: string[] = [];
    const lib: FilingLibrary = {
      async bookIsAvailable(projectId) {
        calls.push(`book ${projectId}`);
        if (script.available === "throws") throw new Error("network");
        return script.available ?? true;
      },
      async moveIntoBook(id, projectId) {
        calls.push(`move ${id} ${projectId}`);
        if (script.move === "throws") throw new Error("network");
        return { projectId, updatedAt: "2025-03-01T10:00:00.000Z" };
      },
      async setForm(id, slug) {
        calls.push(`form ${id} ${slug}`);
        if (script.form === "throws") throw new Error("network");
      },
      async adoptFiling(entry) {
        calls.push(`adopt ${entry.id} ${entry.projectId}`);
      },
    };
    return { lib, calls };
  }
  const loose = { n1: storedDocument("n1", { id: 40, projectId: null }) };

  it.each([
    [
      "book and form restored",
      kept(5, "haiku"),
      {},
      loose,
      { book: "restored", form: "restored" },
      ["book 5", "move 40 5", "adopt 40 5", "form 40 haiku"],
      null,
    ],
    ["a loose piece with no form: nothing to do", kept(null, null), {}, loose, { book: null, form: null }, [], null],
    ["a form the desk does not know is not set", kept(null, "rondeau"), {}, loose, { book: null, form: null }, [], null],
    [
      "filed meanwhile by someone else",
      kept(5, null),
      {},
      { n1: storedDocument("n1", { id: 40, projectId: 9 }) },
      { book: "moved_by_member", form: null },
      [],
      null,
    ],
    [
      "the book is in Trash or gone",
      kept(5, null),
      { available: false },
      loose,
      { book: "book_gone", form: null },
      ["book 5"],
      "Its book is in Trash or deleted, so the new piece is loose.",
    ],
    [
      "the move fails, and so does the form",
      kept(5, "villanelle"),
      { move: "throws", form: "throws" },
      loose,
      { book: "failed", form: "failed" },
      ["book 5", "move 40 5", "form 40 villanelle"],
      "The new piece couldn't go back into its book, so it's loose. Move it from its row's menu. The new piece's poem form couldn't be set again. Pick it in the Scaffold tab.",
    ],
    [
      "the book cannot be read",
      kept(5, null),
      { available: "throws" },
      loose,
      { book: "failed", form: null },
      ["book 5"],
      "The new piece couldn't go back into its book, so it's loose. Move it from its row's menu.",
    ],
  ] as const)("%s", async (_, result, script, stored, expected, calls, sentence) => {
    const { lib, calls: made } = library(script as Parameters<typeof library>[0]);
    const outcome = await restoreFiling(result, fakeDesk({ stored: stored as DeskScript["stored"] }), lib);
    expect(outcome).toEqual(expected);
    expect(made).toEqual(calls);
    expect(filingSentence(outcome)).toBe(sentence);
  });

  it("does nothing when the new piece is removed or the desk closes before the service has it", async () => {
    const { lib, calls } = library();
    const outcome = await restoreFiling(kept(5, "haiku"), fakeDesk({ createdId: null, stored: loose }), lib);
    expect(outcome).toEqual({ book: null, form: null });
    expect(calls).toEqual([]);
  });
});

describe("deleting a gone piece from this desk", () => {
  it.each<DeleteCase>([
    ["deleted", {}, "deleted", { notice: "Deleted from this desk." }],
    [
      "already gone from the desk",
      { deleteGone: async () => false },
      "missing",
      { notice: "That piece is no longer on this desk. It was already kept or deleted." },
    ],
    [
      "the service has it again",
      { deleteGone: async () => false, stored: { p1: present() } },
      "not_gone",
      { notice: "Kovani has this piece again, so nothing was deleted." },
    ],
    [
      "refused while it is being sent",
      { deleteGone: async () => false, stored: { p1: gone({ syncState: "syncing" }) } },
      "refused",
      { alert: "That piece couldn't be deleted just now. Try again." },
    ],
    [
      "the store fails",
      { deleteGone: failing(new Error("store_io")) },
      "failed",
      { alert: "That piece couldn't be deleted just now. Try again." },
    ],
  ])("%s", async (_, script, expected, said) => {
    const rig = fakeView(false);
    const result = await deleteGoneFromDesk("p1", fakeDesk(script), rig.view);
    expect(result).toBe(expected);
    expect(deleteSentence(result)).toEqual(said);
  });

  it("an open piece is handed over (failures ignored), left, and deleted once its editor lets go", async () => {
    const rig = fakeView(true, failing(new HandOverFailedError("not_saved")));
    const result = await deleteGoneFromDesk("p1", fakeDesk({}), rig.view);
    expect(result).toBe("deleted");
    expect(rig.steps).toEqual(["hand-over", "leave p1"]);
  });

  it("an editor that never lets go delays the delete by at most 3000 ms", async () => {
    const rig = fakeView(true, async () => undefined, false);
    let deleted = false;
    const desk: GoneDesk = { ...fakeDesk({}), deleteGone: async () => (deleted = true) };
    const result = deleteGoneFromDesk("p1", desk, rig.view);
    await settleAll();
    await rig.clock.advance(2999);
    expect(deleted).toBe(false);
    await rig.clock.advance(1);
    expect(await result).toBe("deleted");
  });
});

describe("closing a gone piece", () => {
  it.each<CloseCase>([
    ["closed", async () => undefined, { outcome: "closed" }, ["hand-over", "leave p1"], null],
    [
      "a text over the limit stays open",
      failing(new HandOverFailedError("too_long")),
      { outcome: "failed", reason: "too_long" },
      ["hand-over"],
      "This piece is over the length limit, so it can't be closed until it's shortened.",
    ],
    [
      "a hand-over that cannot save stays open",
      failing(new HandOverFailedError("not_saved")),
      { outcome: "failed", reason: "not_saved" },
      ["hand-over"],
      "That couldn't be done on this desk. Nothing was lost; try again.",
    ],
  ])("%s", async (_, handOver, expected, steps, sentence) => {
    const rig = fakeView(true, handOver);
    const result = await closeGone("p1", rig.view);
    expect(result).toEqual(expected);
    expect(rig.steps).toEqual(steps);
    expect(closeFailedSentence(result)).toBe(sentence);
  });
});
