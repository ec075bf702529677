// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { AccountRecord } from "../contracts/account";
import { accountRecord } from "../recordFixtures";
import { capabilityGate, capabilityOf, knownCapabilities, type CapabilityState } from "./capabilities";

const account: AccountRecord = { ...(accountRecord as AccountRecord), apiCapabilities: ["workshop", "export"] };

describe("capabilities", () => {
  it("are all unknown without an account record", () => {
    for (const name of knownCapabilities) expect(capabilityOf(null, name)).toBe("unknown");
  });

  it.each<[string, CapabilityState]>([
    ["workshop", "available"],
    ["export", "available"],
    ["share", "absent"],
    ["Workshop", "absent"],
  ])("%s is %s for an account listing workshop and export", (name, state) => {
    expect(capabilityOf(account, name)).toBe(state);
  });
});

describe("the capability gate", () => {
  const cases: Array<[CapabilityState, boolean, string | undefined, string | null]> = [
    ["absent", true, undefined, "Soon"],
    ["absent", false, undefined, "Soon"],
    ["unknown", true, undefined, "Needs a connection"],
    ["unknown", false, "Save to Kovani first", "Save to Kovani first"],
    ["available", false, undefined, "Needs a connection"],
    ["available", true, undefined, null],
  ];

  it.each(cases)("a capability %s, online %s, blocked sentence %s gives %s", (state, online, blocked, reason) => {
    expect(capabilityGate(state, online, blocked)).toBe(reason);
  });
});
