// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { AccountRecord } from "../contracts/account";
import { DeskApiError } from "../errors";
import { accountRecord } from "../recordFixtures";
import { createAccountLoader, type AccountReport } from "./accountLoader";

const account = accountRecord as AccountRecord;

interface Flight {
  resolve: (record: AccountRecord) => void;
  reject: (error: unknown) => void;
}

/** A loader whose clock and account requests the test drives. */
function loaderHarness() {
  let clock = 1_000_000;
  const flights: Flight[] = [];
  const reports: AccountReport["kind"][] = [];
  const loader = createAccountLoader({
    fetchAccount: () =>
      new Promise<AccountRecord>((resolve, reject) => {
        flights.push({ resolve, reject });
      }),
    report: (report) => reports.push(report.kind),
    now: () => clock,
  });
  const settle = async (outcome: AccountRecord | unknown = account) => {
    const flight = flights[flights.length - 1]!;
    if (outcome === account) flight.resolve(account);
    else flight.reject(outcome);
    await Promise.resolve();
    await new Promise((resolve) => setTimeout(resolve, 0));
  };
  return { loader, flights, reports, settle, advance: (ms: number) => (clock += ms) };
}

describe("the account loader", () => {
  it("loads once for two pulls 5 seconds apart, and again for a forced refresh right after", async () => {
    const { loader, flights, reports, settle, advance } = loaderHarness();
    const first = loader.load();
    await settle();
    await first;
    advance(5000);
    await loader.load();
    expect(flights).toHaveLength(1);

    const forced = loader.load(true);
    await settle();
    await forced;
    expect(flights).toHaveLength(2);
    expect(reports).toEqual(["request", "loaded", "request", "loaded"]);
  });

  it("loads again without force once 30000 ms have passed since the last load began", async () => {
    const { loader, flights, settle, advance } = loaderHarness();
    void loader.load();
    advance(10000);
    await settle();
    advance(19999);
    await loader.load();
    expect(flights).toHaveLength(1);
    advance(1);
    void loader.load();
    expect(flights).toHaveLength(2);
  });

  it("shares the flight with every caller, and turns three forced refreshes during it into one more request", async () => {
    const { loader, flights, settle } = loaderHarness();
    const callers = [loader.load(), loader.load(true), loader.load(true), loader.load(true), loader.load()];
    expect(flights).toHaveLength(1);
    await settle();
    expect(flights).toHaveLength(2);
    await settle();
    await Promise.all(callers);
    expect(flights).toHaveLength(2);
  });

  it("stops unforced loads after a refusal that retrying would not mend, until a forced load succeeds", async () => {
    const { loader, flights, reports, settle, advance } = loaderHarness();
    void loader.load();
    await settle(new DeskApiError("plan_required", { status: 403 }));
    advance(60000);
    await loader.load();
    expect(flights).toHaveLength(1);

    void loader.load(true);
    await settle();
    advance(30000);
    void loader.load();
    expect(flights).toHaveLength(3);
    expect(reports.slice(0, 4)).toEqual(["request", "failed", "request", "loaded"]);
  });

  it("stays stuck after a forced load that fails again", async () => {
    const { loader, flights, settle, advance } = loaderHarness();
    void loader.load();
    await settle(new DeskApiError("plan_required", { status: 403 }));
    void loader.load(true);
    await settle(new DeskApiError("plan_required", { status: 403 }));
    advance(60000);
    await loader.load();
    expect(flights).toHaveLength(2);
  });

  it.each([
    ["a network failure", new DeskApiError("network")],
    ["a rate limit", new DeskApiError("rate_limited", { status: 429 })],
    ["a server failure", new DeskApiError("server_error", { status: 503 })],
  ])("retries %s at the next unforced load after 30000 ms", async (_case, error) => {
    const { loader, flights, reports, settle, advance } = loaderHarness();
    void loader.load();
    await settle(error);
    advance(30000);
    void loader.load();
    expect(flights).toHaveLength(2);
    expect(reports).toEqual(["request", "failed", "request"]);
  });

  it.each<[string, unknown, AccountReport["kind"]]>([
    ["unauthorized", new DeskApiError("unauthorized", { status: 401 }), "signed_out"],
    ["a refusal", new DeskApiError("not_found", { status: 404 }), "failed"],
    ["an error that is not the Desk API's", new Error("boom"), "failed"],
  ])("reports %s as %s", async (_case, error, kind) => {
    const { loader, reports, settle } = loaderHarness();
    void loader.load();
    await settle(error);
    expect(reports).toEqual(["request", kind]);
  });

  it("drops reports once closed", async () => {
    const { loader, reports, settle } = loaderHarness();
    void loader.load();
    loader.close();
    await settle();
    expect(reports).toEqual(["request"]);
  });
});
