import type { PieceWord } from "./displayRules";
import { needsConnectionSentence } from "../../service/account/capabilities";
import type { TrashTarget } from "./trashRows";

// The trash notice: one at a time, each with a fresh key, until it is
// closed, replaced or cleared by an operation. A moved notice offers to undo
// the move; a said notice carries a sentence and may offer to restore a book.

export const MOVED_TO_TRASH = "Moved to Trash.";
export const UNDO = "Undo";
export const CLOSE = "Close";
export const RESTORE_THE_BOOK = "Restore the book";

/** What a moved notice remembers, so that Undo can put it back. */
export type MovedSubject = { type: "draft"; id: number; inBook: boolean; word: PieceWord } | { type: "book"; id: number };

export type NoticeTone = "polite" | "alert";

export type TrashNotice =
  | { kind: "moved"; key: number; moved: MovedSubject }
  | { kind: "said"; key: number; text: string; tone: NoticeTone; restoreBookId: number | null; takesFocus: boolean };

/** A notice before it is shown; showing gives it its key. */
export type NoticeContent = TrashNotice extends infer N ? (N extends TrashNotice ? Omit<N, "key"> : never) : never;

export interface SayOptions {
  tone?: NoticeTone;
  /** The book a "Restore the book" button restores; none by default. */
  restoreBookId?: number | null;
  /** Whether the notice takes focus when shown; it does by default. */
  takesFocus?: boolean;
}

export function saidNotice(text: string, options: SayOptions = {}): NoticeContent {
  return {
    kind: "said",
    text,
    tone: options.tone ?? "polite",
    restoreBookId: options.restoreBookId ?? null,
    takesFocus: options.takesFocus ?? true,
  };
}

export function movedNotice(moved: MovedSubject): NoticeContent {
  return { kind: "moved", moved };
}

/** The notice after a clear asked for the notice with `key`: only that notice goes. */
export function afterClear(notice: TrashNotice | null, key: number): TrashNotice | null {
  return notice !== null && notice.key === key ? null : notice;
}

/** The notice after what it moved came back: a moved notice about that piece or book goes. */
export function afterClearMovedFor(notice: TrashNotice | null, target: TrashTarget): TrashNotice | null {
  if (notice === null || notice.kind !== "moved") return notice;
  return notice.moved.type === target.type && notice.moved.id === target.id ? null : notice;
}

export interface NoticeButton {
  label: string;
  disabled: boolean;
  /** The button's title when it is disabled. */
  reason: string | null;
}

/** What a view shows of the notice. */
export interface NoticeView {
  text: string;
  /** How a screen reader hears it: polite notices wait their turn, alerts interrupt. */
  live: "polite" | "assertive";
  takesFocus: boolean;
  undo: NoticeButton | null;
  restoreBook: NoticeButton | null;
  close: NoticeButton;
  /** Shown beside the buttons of a moved notice while offline. */
  note: string | null;
}

/**
 * While offline the buttons that need the service are disabled; Close stays
 * usable, since dismissing a notice needs no connection.
 */
export function noticeView(notice: TrashNotice, online: boolean): NoticeView {
  const action = (label: string): NoticeButton => ({
    label,
    disabled: !online,
    reason: online ? null : needsConnectionSentence,
  });
  const close: NoticeButton = { label: CLOSE, disabled: false, reason: null };
  if (notice.kind === "moved") {
    return {
      text: MOVED_TO_TRASH,
      live: "polite",
      takesFocus: true,
      undo: action(UNDO),
      restoreBook: null,
      close,
      note: online ? null : needsConnectionSentence,
    };
  }
  return {
    text: notice.text,
    live: notice.tone === "alert" ? "assertive" : "polite",
    takesFocus: notice.takesFocus,
    undo: null,
    restoreBook: notice.restoreBookId === null ? null : action(RESTORE_THE_BOOK),
    close,
    note: null,
  };
}
