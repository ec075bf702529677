import { displayTitle } from "../../sync";

// Moving one piece within a book's order, and what a keyboard move says.

/** The service takes at most this many pieces in one order. */
export const REORDER_LIMIT = 500;

export interface ReorderRequest<T> {
  /** The book's pieces in their current order. */
  order: readonly T[];
  /** Index of the piece to move. */
  source: number;
  /** Index it should take; clamped into the order. */
  target: number;
  /** Another reorder of this page is running. */
  running: boolean;
}

export interface ReorderMove<T> {
  order: T[];
  /** The index the piece moved to. */
  to: number;
}

/**
 * The new order, or null when the move does nothing: fewer than two pieces,
 * a source out of range, a target that clamps to the source, more pieces
 * than one order may hold, or a reorder already running.
 */
export function reorderMove<T>(request: ReorderRequest<T>): ReorderMove<T> | null {
  const { order, source, running } = request;
  const count = order.length;
  if (running || count < 2 || count > REORDER_LIMIT) return null;
  if (!Number.isInteger(source) || source < 0 || source >= count) return null;
  const to = Math.min(Math.max(Math.trunc(request.target), 0), count - 1);
  if (Number.isNaN(to) || to === source) return null;
  const next = [...order];
  const [moved] = next.splice(source, 1);
  next.splice(to, 0, moved as T);
  return { order: next, to };
}

/** Said in a hidden live region after a keyboard move; `to` counts from 0. */
export function reorderAnnouncement(title: string, to: number, count: number): string {
  return `${displayTitle(title)} moved to ${to + 1} of ${count}.`;
}
