// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { AccountRecord } from "../contracts/account";
import { accountRecord } from "../recordFixtures";
import type { AccountReport } from "./accountLoader";
import { accountStateAfter, initialAccountState, type AccountState } from "./accountState";

const held = accountRecord as AccountRecord;
const fresh: AccountRecord = { ...held, plan: "plus" };
const ready: AccountState = { status: "ready", account: held };

describe("account state", () => {
  it("starts loading with no account", () => {
    expect(initialAccountState).toEqual({ status: "loading", account: null });
  });

  const cases: Array<[string, AccountState, AccountReport, AccountState]> = [
    ["a first request", initialAccountState, { kind: "request" }, { status: "loading", account: null }],
    ["a refresh request", ready, { kind: "request" }, ready],
    ["a load", initialAccountState, { kind: "loaded", account: fresh }, { status: "ready", account: fresh }],
    ["a reload", ready, { kind: "loaded", account: fresh }, { status: "ready", account: fresh }],
    ["a failed first load", initialAccountState, { kind: "failed" }, { status: "unavailable", account: null }],
    ["a failed refresh", ready, { kind: "failed" }, ready],
    ["a sign-out", ready, { kind: "signed_out" }, { status: "unavailable", account: null }],
  ];

  it.each(cases)("after %s", (_case, before, report, after) => {
    expect(accountStateAfter(before, report)).toEqual(after);
  });
});
