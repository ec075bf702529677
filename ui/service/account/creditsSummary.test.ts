// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { AccountRecord } from "../contracts/account";
import { accountRecord } from "../recordFixtures";
import type { AccountState } from "./accountState";
import { creditsSummary } from "./creditsSummary";

function readyWith(credits: Partial<AccountRecord["credits"]>): AccountState {
  const base = accountRecord as AccountRecord;
  return { status: "ready", account: { ...base, credits: { ...base.credits, ...credits } } };
}

describe("the credits summary", () => {
  const cases: Array<[string, AccountState, ReturnType<typeof creditsSummary>]> = [
    ["one credit", readyWith({ remaining: 1, resetsAt: null }), { label: "1 credit" }],
    ["none", readyWith({ remaining: 0, resetsAt: null }), { label: "0 credits" }],
    ["a grouped balance", readyWith({ remaining: 1250, resetsAt: null }), { label: "1,250 credits" }],
    [
      "plan credits with a refresh date",
      readyWith({ remaining: 40, resetsAt: "2026-06-03T12:00:00Z", plan: 30 }),
      { label: "40 credits", refreshes: "Refreshes 3 Jun" },
    ],
    [
      "a refresh date without plan credits",
      readyWith({ remaining: 40, resetsAt: "2026-06-03T12:00:00Z" }),
      { label: "40 credits" },
    ],
    ["no refresh date", readyWith({ remaining: 40, resetsAt: null, plan: 30 }), { label: "40 credits" }],
    ["an unreadable date", readyWith({ remaining: 40, resetsAt: "soon", plan: 30 }), { label: "40 credits" }],
    ["an account still loading", { status: "loading", account: null }, null],
    ["no account", { status: "unavailable", account: null }, null],
  ];

  it.each(cases)("for %s", (_case, state, summary) => {
    expect(creditsSummary(state, "en-GB")).toEqual(summary);
  });
});
