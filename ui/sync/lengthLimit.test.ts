import { describe, expect, it } from "vitest";
import { lengthLimit, type CapabilityState } from "./lengthLimit";
import type { PieceKind } from "./pieceKind";

describe("lengthLimit", () => {
  it.each<[PieceKind, CapabilityState, number]>([
    ["poem", "available", 20_000],
    ["poem", "unknown", 20_000],
    ["poem", "absent", 20_000],
    ["story", "available", 60_000],
    ["story", "unknown", 60_000],
    ["story", "absent", 20_000],
  ])("a %s with books %s", (kind, books, limit) => {
    expect(lengthLimit(kind, books)).toBe(limit);
  });
});
