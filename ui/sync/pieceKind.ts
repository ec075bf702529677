/** The two kinds of piece; no other value is accepted anywhere. */
export type PieceKind = "poem" | "story";

export const pieceKinds: readonly PieceKind[] = ["poem", "story"];

export function isPieceKind(value: unknown): value is PieceKind {
  return value === "poem" || value === "story";
}
