import type { TrashAnswer } from "../../service";
import { displayTitle } from "../../sync";
import {
  bookKindLabel,
  bookPieceWord,
  capitalised,
  countWithWord,
  formatTrashDate,
  pieceWord,
  type BookKind,
  type DateFormatOptions,
  type PieceWord,
} from "./displayRules";

// The rows of the Trash page and the trash list, built from the service's
// answer: pieces and books together, newest deletion first.

export interface TrashedPieceRow {
  type: "draft";
  id: number;
  /** The shown title. */
  title: string;
  meta: string;
  deletedAt: string;
  word: PieceWord;
  /** The revision the writer saw; delete forever sends it back. */
  rev: number;
  /** It has a book. */
  inBook: boolean;
  /** Its book is among the trashed books. */
  bookInTrash: boolean;
}

export interface TrashedBookRow {
  type: "book";
  id: number;
  title: string;
  meta: string;
  deletedAt: string;
  kind: BookKind;
  pieceCount: number;
}

export type TrashRow = TrashedPieceRow | TrashedBookRow;

/** What a row is about, for notices that name a piece or a book. */
export interface TrashTarget {
  type: "draft" | "book";
  id: number;
}

const META_SEPARATOR = " · ";

export function trashRows(answer: TrashAnswer, options: DateFormatOptions = {}): TrashRow[] {
  const trashedBooks = new Set(answer.projects.map((book) => book.id));
  const pieces = answer.drafts.map((draft): TrashedPieceRow => {
    const inBook = draft.projectId !== null;
    const word = pieceWord(draft.kind, inBook);
    return {
      type: "draft",
      id: draft.id,
      title: displayTitle(draft.title),
      meta: [capitalised(word), formatTrashDate(draft.deletedAt, options)].join(META_SEPARATOR),
      deletedAt: draft.deletedAt,
      word,
      rev: draft.rev,
      inBook,
      bookInTrash: draft.projectId !== null && trashedBooks.has(draft.projectId),
    };
  });
  const books = answer.projects.map((book): TrashedBookRow => ({
    type: "book",
    id: book.id,
    title: displayTitle(book.title),
    meta: [
      bookKindLabel(book.kind),
      countWithWord(book.pieceCount, bookPieceWord(book.kind)),
      formatTrashDate(book.deletedAt, options),
    ].join(META_SEPARATOR),
    deletedAt: book.deletedAt,
    kind: book.kind,
    pieceCount: book.pieceCount,
  }));
  // Compared as text, as the service writes them; ties keep pieces before books, each in answer order.
  return [...pieces, ...books].sort((a, b) => (a.deletedAt < b.deletedAt ? 1 : a.deletedAt > b.deletedAt ? -1 : 0));
}

/** How many pieces and books the answer holds in Trash. */
export function trashCount(answer: TrashAnswer): number {
  return answer.drafts.length + answer.projects.length;
}
