import { useCallback, useEffect, useRef, useState } from "react";
import type { BookAnswer, BookPiece } from "../../service";
import { bookPageTexts, capSentence, reorderAnnouncement, reorderMove, type PlanLimits } from "../library";

// Moving pieces within a book's order on its page. The new order shows at once and goes to the
// service whole; the answer's order replaces it, and a refusal puts the held order back.

/** The pieces in the order of their positions; equal positions keep the answered order. */
export function inPositionOrder(pieces: readonly BookPiece[]): BookPiece[] {
  return pieces
    .map((piece, listed) => ({ piece, listed }))
    .sort((a, b) => a.piece.position - b.piece.position || a.listed - b.listed)
    .map((entry) => entry.piece);
}

export interface BookReorderDeps {
  projectId: number;
  /** The book as the book list holds it. */
  held: BookAnswer | undefined;
  /** Why the page cannot change the book now, or null. */
  blocked: string | null;
  limits: PlanLimits;
  reorderPieces(projectId: number, orderedDraftIds: readonly number[]): Promise<BookPiece[]>;
  /** Fetches the book again; never fails. */
  refetch(): Promise<void>;
  say(text: string, options: { tone: "alert" }): void;
  /** The title a keyboard move announces. */
  titleOf(piece: BookPiece): string;
}

export interface MoveOptions {
  /** Said in the hidden live region: the writer moved it with the keyboard. */
  announce: boolean;
}

export interface BookReorder {
  /** The pieces as the page shows them. */
  pieces: BookPiece[];
  running: boolean;
  /** The last keyboard move, for the hidden live region. */
  announcement: string;
  move(source: number, target: number, options: MoveOptions): void;
}

interface Shown {
  pieces: BookPiece[];
  /** The held answer the order was shown over; a newer one takes its place once no reorder runs. */
  basis: BookAnswer | undefined;
}

export function useBookReorder(deps: BookReorderDeps): BookReorder {
  const { held } = deps;
  const [shown, setShown] = useState<Shown | null>(null);
  const [running, setRunning] = useState(false);
  const [announcement, setAnnouncement] = useState("");
  // Read synchronously, so that a second move in the same tick sees the first.
  const runningNow = useRef(false);
  const latest = useRef(deps);
  useEffect(() => {
    latest.current = deps;
  });

  const heldPieces = held === undefined ? [] : inPositionOrder(held.pieces);
  const pieces = shown !== null && (running || shown.basis === held) ? shown.pieces : heldPieces;
  const piecesNow = useRef(pieces);
  piecesNow.current = pieces;

  const move = useCallback((source: number, target: number, options: MoveOptions) => {
    const { projectId, blocked, limits, say, titleOf } = latest.current;
    const next = reorderMove({ order: piecesNow.current, source, target, running: runningNow.current });
    if (next === null) return;
    if (blocked !== null) {
      say(blocked, { tone: "alert" });
      return;
    }
    runningNow.current = true;
    setRunning(true);
    setShown({ pieces: next.order, basis: latest.current.held });
    if (options.announce) {
      const moved = next.order[next.to] as BookPiece;
      setAnnouncement(reorderAnnouncement(titleOf(moved), next.to, next.order.length));
    }
    void (async () => {
      try {
        const answered = await latest.current.reorderPieces(
          projectId,
          next.order.map((piece) => piece.id),
        );
        setShown({ pieces: inPositionOrder(answered), basis: latest.current.held });
      } catch (error) {
        setShown(null);
        latest.current.say(capSentence(error, limits, bookPageTexts.reorderFailed), { tone: "alert" });
      } finally {
        runningNow.current = false;
        setRunning(false);
      }
      await latest.current.refetch();
    })();
  }, []);

  return { pieces, running, announcement, move };
}
