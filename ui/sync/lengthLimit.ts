import type { PieceKind } from "./pieceKind";

/**
 * What the account says about one service feature: "unknown" until the
 * account has been read, then "available" or "absent".
 */
export type CapabilityState = "unknown" | "available" | "absent";

export const POEM_LENGTH_LIMIT = 20_000;
export const STORY_LENGTH_LIMIT = 60_000;

/**
 * The longest text form a piece of this kind may have, in UTF-16 code units.
 * A service without books keeps stories to the poem limit; while the account
 * is unread the kind's own limit applies.
 */
export function lengthLimit(kind: PieceKind, books: CapabilityState): number {
  if (kind === "poem" || books === "absent") return POEM_LENGTH_LIMIT;
  return STORY_LENGTH_LIMIT;
}
