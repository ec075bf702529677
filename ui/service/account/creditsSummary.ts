import type { AccountState } from "./accountState";

// The credits line of the status line: the balance, and when plan credits
// next refresh.

export interface CreditsSummary {
  /** For example "1,250 credits". */
  label: string;
  /** For example "Refreshes 3 Jun"; absent when the date is unknown or the plan gives no credits. */
  refreshes?: string;
}

/** None unless the account is ready. locale: the writer's (the web view's by default). */
export function creditsSummary(state: AccountState, locale?: string): CreditsSummary | null {
  if (state.status !== "ready" || state.account === null) return null;
  const { remaining, resetsAt, plan } = state.account.credits;
  const label = `${remaining.toLocaleString(locale)} ${remaining === 1 ? "credit" : "credits"}`;
  if (resetsAt === null || plan === undefined) return { label };
  const date = new Date(resetsAt);
  if (Number.isNaN(date.getTime())) return { label };
  return { label, refreshes: `Refreshes ${date.toLocaleDateString(locale, { day: "numeric", month: "short" })}` };
}
