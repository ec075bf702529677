import type { AccountRecord } from "../contracts/account";

// The service features an account may use, read from its record, and the
// gate every view consults before it offers a feature.

/** Capability names the desk knows (the service may list others). */
export const knownCapabilities = [
  "desk_sync_v1",
  "account",
  "workshop",
  "passage_feedback",
  "reports",
  "submit_review",
  "read_aloud",
  "craft",
  "preferences",
  "projects",
  "versions_write",
  "share",
  "export",
  "delete",
  "progress",
  "arc",
  "native_auth",
  "trash",
  "books",
  "share_reports",
  "publish",
  "inbox",
  "social",
  "review_quote",
  "tool_text_runs",
] as const;
export type CapabilityName = (typeof knownCapabilities)[number];

export type CapabilityState = "unknown" | "available" | "absent";

/** "unknown" without an account record, else whether the record lists the name. */
export function capabilityOf(account: AccountRecord | null, name: string): CapabilityState {
  if (account === null) return "unknown";
  return account.apiCapabilities.includes(name) ? "available" : "absent";
}

export const soonSentence = "Soon";
export const needsConnectionSentence = "Needs a connection";

/**
 * Why a feature cannot run now, or null when it may: "Soon" when the account
 * lacks it; the view's blocked sentence when offline or not yet known.
 */
export function capabilityGate(
  state: CapabilityState,
  online: boolean,
  blockedSentence: string = needsConnectionSentence,
): string | null {
  if (state === "absent") return soonSentence;
  if (!online || state === "unknown") return blockedSentence;
  return null;
}
