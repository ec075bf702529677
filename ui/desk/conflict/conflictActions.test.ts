import { describe, expect, it } from "vitest";
import { documentOfText, type ResolveChoice, type StoredDocument } from "../../sync";
import { conflictRecord, syncedPiece } from "../../sync/deskStoreFixtures";
import { HandOverFailedError } from "../gone/handOver";
import { KeepRefusedError, keepMine, takeTheirs, type ConflictActionDeps } from "./conflictActions";

// Called under another name: the hooks lint takes any "use…" call for a hook.
const keepTheirs = takeTheirs;

const inConflict = (text: string): StoredDocument =>
  syncedPiece({ syncState: "conflict", contentJson: documentOfText(text), conflict: conflictRecord });

interface Fake {
  deps: ConflictActionDeps;
  /** What happened, in order: "hand-over", "read", "resolve:<choice>". */
  calls: string[];
}

function fakeDesk(options: { stored?: StoredDocument | null; handOver?: "none" | "ok" | Error; limit?: number } = {}): Fake {
  const calls: string[] = [];
  const stored = options.stored === undefined ? inConflict("my ferry") : options.stored;
  const handOver = options.handOver ?? "ok";
  const deps: ConflictActionDeps = {
    handOverOf: (localId) => {
      expect(localId).toBe("p1");
      if (handOver === "none") return null;
      return async () => {
        calls.push("hand-over");
        if (handOver instanceof Error) throw handOver;
      };
    },
    storedDocument: (localId) => {
      expect(localId).toBe("p1");
      calls.push("read");
      return stored;
    },
    resolveConflict: async (localId, choice: ResolveChoice) => {
      expect(localId).toBe("p1");
      calls.push(`resolve:${choice}`);
      return stored === null ? null : { ...stored, conflict: null, syncState: "pending" };
    },
    limit: options.limit ?? 20_000,
  };
  return { deps, calls };
}

async function refusal(work: Promise<unknown>): Promise<KeepRefusedError> {
  const failure = await work.then(
    () => null,
    (error: unknown) => error,
  );
  expect(failure).toBeInstanceOf(KeepRefusedError);
  return failure as KeepRefusedError;
}

describe("KeepRefusedError", () => {
  it.each([
    { reason: "too_long", measured: 20_500 },
    { reason: "not_saved", measured: null },
  ] as const)("carries $reason in its message and fields", ({ reason, measured }) => {
    const error = new KeepRefusedError(reason, measured);
    expect(error.message).toBe(`keep_refused:${reason}`);
    expect(error.reason).toBe(reason);
    expect(error.measuredLength).toBe(measured);
    expect(error).toBeInstanceOf(Error);
  });
});

describe("keep mine", () => {
  it("hands over the last keystrokes, then resolves with the device's version", async () => {
    const { deps, calls } = fakeDesk();
    const answer = await keepMine(deps, "p1");
    expect(calls).toEqual(["hand-over", "read", "resolve:keep_mine"]);
    expect(answer?.conflict).toBeNull();
  });

  it("resolves without a hand-over when the piece is not open", async () => {
    const { deps, calls } = fakeDesk({ handOver: "none" });
    await keepMine(deps, "p1");
    expect(calls).toEqual(["read", "resolve:keep_mine"]);
  });

  it("resolves a text exactly at the limit", async () => {
    const { deps, calls } = fakeDesk({ stored: inConflict("x".repeat(100)), limit: 100 });
    await keepMine(deps, "p1");
    expect(calls).toEqual(["hand-over", "read", "resolve:keep_mine"]);
  });

  it("refuses a stored text over the limit, with its measured length, and sends nothing", async () => {
    // Two lines of 50: the line feed counts, so the text form is 101 long.
    const { deps, calls } = fakeDesk({ stored: inConflict(`${"x".repeat(50)}\n${"y".repeat(50)}`), limit: 100 });
    const error = await refusal(keepMine(deps, "p1"));
    expect(error.reason).toBe("too_long");
    expect(error.measuredLength).toBe(101);
    expect(calls).toEqual(["hand-over", "read"]);
  });

  it("fails with keep_unavailable when the piece is gone from the store", async () => {
    const { deps, calls } = fakeDesk({ stored: null });
    await expect(keepMine(deps, "p1")).rejects.toThrow(new Error("keep_unavailable"));
    expect(calls).toEqual(["hand-over", "read"]);
  });

  it("leaves a piece that is no longer in conflict as it is", async () => {
    const settled = syncedPiece({ contentJson: documentOfText("x".repeat(300)) });
    const { deps, calls } = fakeDesk({ stored: settled, limit: 100 });
    expect(await keepMine(deps, "p1")).toEqual(settled);
    expect(calls).toEqual(["hand-over", "read"]);
  });
});

describe("a failed hand-over stops either choice", () => {
  const choices = [
    { name: "keep mine", choose: keepMine },
    { name: "use the other version", choose: keepTheirs },
  ];
  const failures = [
    { reason: "too_long", refused: "too_long" },
    { reason: "not_saved", refused: "not_saved" },
  ] as const;

  describe.each(choices)("$name", ({ choose }) => {
    it.each(failures)("hand-over $reason → refused $refused, nothing read or sent", async ({ reason, refused }) => {
      const { deps, calls } = fakeDesk({ handOver: new HandOverFailedError(reason) });
      const error = await refusal(choose(deps, "p1"));
      expect(error.reason).toBe(refused);
      expect(error.measuredLength).toBeNull();
      expect(calls).toEqual(["hand-over"]);
    });

    it("passes on any other failure of the hand-over unchanged", async () => {
      const failure = new Error("store_io");
      const { deps, calls } = fakeDesk({ handOver: failure });
      await expect(choose(deps, "p1")).rejects.toBe(failure);
      expect(calls).toEqual(["hand-over"]);
    });
  });
});

describe("use the other version", () => {
  it("hands over the last keystrokes, then asks the engine for the service's version", async () => {
    const { deps, calls } = fakeDesk();
    await keepTheirs(deps, "p1");
    expect(calls).toEqual(["hand-over", "resolve:keep_server"]);
  });

  it("leaves the length to the engine: a long device text does not stop it", async () => {
    const { deps, calls } = fakeDesk({ stored: inConflict("x".repeat(300)), limit: 100, handOver: "none" });
    await keepTheirs(deps, "p1");
    expect(calls).toEqual(["resolve:keep_server"]);
  });
});
