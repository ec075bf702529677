// @vitest-environment node
import { describe, expect, it } from "vitest";
import { initialPaperSyncState, paperSyncStep, type PaperSyncEvent, type PaperSyncState, type PaperSyncStep } from "./paperSync";

/** Runs events from a state and collects what was adopted and sent on the way. */
function run(state: PaperSyncState, events: PaperSyncEvent[]) {
  const adopted: string[] = [];
  const sent: string[] = [];
  let current = state;
  for (const event of events) {
    const step: PaperSyncStep = paperSyncStep(current, event);
    if (step.adopt !== null) adopted.push(step.adopt);
    if (step.send !== null) sent.push(step.send);
    current = step.state;
  }
  return { state: current, adopted, sent };
}

const online = initialPaperSyncState(true, "available");
const read = (
  paper: "light" | "dark" | "sepia",
  localTheme: "light" | "dark" | "sepia" = "light",
  updatedAt: string | null = "2026-01-01T00:00:00Z",
): PaperSyncEvent => ({
  type: "account_read",
  row: { paper, updatedAt },
  localTheme,
  capability: "available",
});

describe("paper sync", () => {
  it("keeps a choice made offline pending and sends it once when the connection returns", () => {
    const outcome = run(initialPaperSyncState(false, "available"), [
      { type: "choice", paper: "dark" },
      { type: "connection", online: true },
      { type: "connection", online: true },
    ]);
    expect(outcome.sent).toEqual(["dark"]);
    expect(outcome.state).toMatchObject({ pending: "dark", inFlight: "dark" });
  });

  it("ignores one stale read of the old paper after a confirmed choice, and adopts it at the second", () => {
    const outcome = run({ ...online, consumedServer: "light" }, [
      { type: "choice", paper: "dark" },
      { type: "put_ok", paper: "dark" },
      read("light", "dark"),
    ]);
    expect(outcome.sent).toEqual(["dark"]);
    expect(outcome.adopted).toEqual([]);
    expect(outcome.state).toMatchObject({ consumedServer: "dark", pending: null, inFlight: null, staleGrace: 0 });

    const second = run(outcome.state, [read("light", "dark")]);
    expect(second.adopted).toEqual(["light"]);
    expect(second.state.consumedServer).toBe("light");
  });

  it("gives a new account that never stored a paper the device's theme", () => {
    const outcome = run(online, [read("light", "sepia", null)]);
    expect(outcome.sent).toEqual(["sepia"]);
    expect(outcome.adopted).toEqual([]);
  });

  it.each([
    ["the same paper", "light"],
    ["the paper it last confirmed", "dark"],
  ] as const)("sends nothing to an account that never stored a paper when the device shows %s", (_case, localTheme) => {
    const start = { ...online, consumedServer: "dark" as const };
    const outcome = run(start, [read("light", localTheme, null)]);
    expect(outcome).toMatchObject({ sent: [], adopted: [] });
    expect(outcome.state.pending).toBeNull();
  });

  it("adopts a paper chosen on another device", () => {
    const outcome = run(online, [read("light"), read("sepia")]);
    expect(outcome.adopted).toEqual(["light", "sepia"]);
  });

  it("adopts nothing when the service still shows the paper it gave", () => {
    expect(run(online, [read("dark"), read("dark")]).adopted).toEqual(["dark"]);
  });

  it("does nothing with a read while the preferences capability is not available", () => {
    const outcome = run(online, [
      {
        type: "account_read",
        row: { paper: "dark", updatedAt: "2026-01-01T00:00:00Z" },
        localTheme: "light",
        capability: "absent",
      },
    ]);
    expect(outcome).toMatchObject({ adopted: [], sent: [] });
    expect(outcome.state.capability).toBe("absent");
  });

  it("does nothing with a read that has no paper row", () => {
    expect(run(online, [{ type: "account_read", row: null, localTheme: "dark", capability: "available" }])).toMatchObject({
      adopted: [],
      sent: [],
    });
  });

  it("retries a failed paper only after a later event", () => {
    const failed = run(online, [
      { type: "choice", paper: "dark" },
      { type: "put_failed", paper: "dark" },
    ]);
    expect(failed.state).toMatchObject({ pending: "dark", inFlight: null, failed: "dark" });
    expect(run(failed.state, [{ type: "connection", online: false }]).sent).toEqual([]);
    expect(run(failed.state, [{ type: "connection", online: true }]).sent).toEqual(["dark"]);
    expect(run(failed.state, [{ type: "capability", capability: "available" }]).sent).toEqual(["dark"]);
    expect(run(failed.state, [read("light")]).sent).toEqual(["dark"]);
    expect(run(failed.state, [{ type: "choice", paper: "sepia" }]).sent).toEqual(["sepia"]);
  });

  it("sends the newest choice once the paper in flight is confirmed", () => {
    const outcome = run(online, [
      { type: "choice", paper: "dark" },
      { type: "choice", paper: "sepia" },
      { type: "put_ok", paper: "dark" },
      { type: "put_ok", paper: "sepia" },
    ]);
    expect(outcome.sent).toEqual(["dark", "sepia"]);
    expect(outcome.state).toMatchObject({ pending: null, inFlight: null, consumedServer: "sepia", staleServer: "dark" });
  });

  it("waits for the capability before sending", () => {
    const outcome = run(initialPaperSyncState(true, "unknown"), [
      { type: "choice", paper: "dark" },
      { type: "capability", capability: "available" },
    ]);
    expect(outcome.sent).toEqual(["dark"]);
  });

  it("forgets everything of the account when signed out", () => {
    const busy = run(online, [read("light"), { type: "choice", paper: "dark" }]).state;
    const { state } = run(busy, [{ type: "signed_out" }]);
    expect(state).toEqual({ ...initialPaperSyncState(true, "available") });
  });
});
