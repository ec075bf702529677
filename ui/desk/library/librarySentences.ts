import { DeskApiError, type AccountRecord } from "../../service";
import { bookPieceWord, countWithWord, type BookKind, type PieceWord } from "./displayRules";
import { TrashError } from "./libraryErrors";

// What the writer reads when a library operation ends: one fixed sentence
// per outcome or failure code. Failures arrive as thrown values; anything
// that is not one of the named errors reads as a lost connection.

/** The plan limits the sentences name; null before the account is known. */
export type PlanLimits = Pick<AccountRecord["caps"], "looseDrafts" | "projects"> | null;

/** Book limit assumed by the restore sentence when the account does not say. */
export const ASSUMED_BOOK_LIMIT = 2;
/** Loose-draft limit assumed by the restore sentence when the account does not say. */
export const ASSUMED_LOOSE_DRAFT_LIMIT = 1;

export const RATE_LIMITED = "Too many requests. Try again shortly.";
export const ORDER_STALE = "The order is out of date — reload and try again.";
export const PIECE_DELETED_FOREVER = "This piece was deleted forever from Kovani.";
export const WORDS_STILL_HERE = "Its words are still on this desk.";
export const RESOLVE_FIRST = "Resolve its unsent changes first.";
export const RESTORED = "Restored.";
export const DELETED_FOREVER = "Deleted forever.";

function codeOf(error: unknown): string | null {
  if (error instanceof DeskApiError || error instanceof TrashError) return error.code;
  return null;
}

/** "Too many requests…" for `rate_limited`; for anything else, that the service could not be reached. */
export function connectionSentence(error: unknown, serviceHost: string): string {
  return codeOf(error) === "rate_limited" ? RATE_LIMITED : `Couldn't reach ${serviceHost}.`;
}

/**
 * For book, piece and order operations: the plan-limit sentence of a
 * `capped` refusal whose limit is known, the stale-order sentence, or the
 * operation's own sentence.
 */
export function capSentence(error: unknown, limits: PlanLimits, otherwise: string): string {
  if (!(error instanceof DeskApiError)) return otherwise;
  if (error.code === "order_stale") return ORDER_STALE;
  if (error.code !== "capped") return otherwise;
  if (error.cap === "projects" && typeof limits?.projects === "number") {
    return `Your plan holds ${countWithWord(limits.projects, "book")} at a time. Set one aside to start another.`;
  }
  if (error.cap === "looseDrafts" && typeof limits?.looseDrafts === "number") {
    return `This desk keeps ${countWithWord(limits.looseDrafts, "loose draft")} at a time. File one in a book or set one aside.`;
  }
  return otherwise;
}

/** "This piece was deleted forever from Kovani.", with a second sentence when this desk still holds its words. */
export function pieceDeletedForeverSentence(localWordsRemain: boolean): string {
  return localWordsRemain ? `${PIECE_DELETED_FOREVER} ${WORDS_STILL_HERE}` : PIECE_DELETED_FOREVER;
}

/** What a restore or undo was about. */
export type RestoreSubject = { type: "draft"; word: PieceWord } | { type: "book" };

export interface RestoreSentence {
  text: string;
  /** The book a "Restore the book" button offers, when the refusal names one. */
  restoreBookId: number | null;
}

/** The sentence of a refused restore or undo. */
export function restoreSentence(
  error: unknown,
  subject: RestoreSubject,
  context: { limits: PlanLimits; serviceHost: string },
): RestoreSentence {
  const only = (text: string): RestoreSentence => ({ text, restoreBookId: null });
  if (error instanceof TrashError && error.code === "gone_forever") {
    return only(pieceDeletedForeverSentence(error.localWordsRemain));
  }
  if (!(error instanceof DeskApiError)) return only(connectionSentence(error, context.serviceHost));
  switch (error.code) {
    case "not_found":
      return only(PIECE_DELETED_FOREVER);
    case "capped":
      if (subject.type === "book") {
        const limit = context.limits?.projects ?? ASSUMED_BOOK_LIMIT;
        return only(`Your plan's limit of ${countWithWord(limit, "book")} is reached. Set one aside to restore this one.`);
      } else {
        const limit = context.limits?.looseDrafts ?? ASSUMED_LOOSE_DRAFT_LIMIT;
        return only(`Your plan's limit of ${countWithWord(limit, "loose draft")} is reached. Set one aside to restore this one.`);
      }
    case "in_trashed_book":
      if (subject.type === "draft") {
        const word = subject.word === "poem" ? "poem" : "chapter";
        return {
          text: `This ${word} belongs to a book in Trash. Restore the book to bring it back.`,
          restoreBookId: error.projectId,
        };
      }
      return only(connectionSentence(error, context.serviceHost));
    default:
      return only(connectionSentence(error, context.serviceHost));
  }
}

/** What a delete forever was about. */
export type PurgeSubject = { type: "draft"; word: PieceWord } | { type: "book"; kind: BookKind };

/**
 * The sentence of a refused delete forever, or null when the refusal has
 * none (the dialog then shows the connection sentence as its error line).
 */
export function purgeSentence(error: unknown, subject: PurgeSubject): string | null {
  const word = subject.type === "book" ? "book" : subject.word;
  switch (codeOf(error)) {
    case "unsent_writing":
      return `This ${word} has changes on this desk that Kovani does not have yet. Restore it and look before deleting it forever.`;
    case "rev_stale":
      return subject.type === "book"
        ? `A ${bookPieceWord(subject.kind)} changed after this book went to Trash. Restore the book to look, then trash it again to delete it forever.`
        : "It changed after it went to Trash. Restore it to look, then trash it again to delete it forever.";
    case "not_found":
      return `This ${word} is no longer in Trash. It was restored on another device, or deleted forever from Kovani.`;
    default:
      return null;
  }
}

/** A piece that was in a book came back without it. */
export function restoredLooseSentence(word: PieceWord): string {
  return `Restored as a loose ${word === "poem" ? "poem" : "story"}. Its book is still in Trash.`;
}

/** After delete forever: "Deleted forever.", and where the words still are when this desk kept them. */
export function deletedForeverSentence(localWordsRemain: boolean): string {
  return localWordsRemain ? `${DELETED_FOREVER} ${WORDS_STILL_HERE}` : DELETED_FOREVER;
}
