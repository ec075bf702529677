import type { AccountRecord } from "../contracts/account";
import type { AccountReport } from "./accountLoader";

// The account as views see it. A refresh keeps the last good record
// visible; only the first load shows "loading" or "unavailable".

export type AccountStatus = "loading" | "ready" | "unavailable";

export interface AccountState {
  status: AccountStatus;
  account: AccountRecord | null;
}

export const initialAccountState: AccountState = { status: "loading", account: null };

export function accountStateAfter(state: AccountState, report: AccountReport): AccountState {
  switch (report.kind) {
    case "request":
      return state.account === null ? { status: "loading", account: null } : state;
    case "loaded":
      return { status: "ready", account: report.account };
    case "failed":
      return state.account === null ? { status: "unavailable", account: null } : state;
    case "signed_out":
      return { status: "unavailable", account: null };
  }
}
