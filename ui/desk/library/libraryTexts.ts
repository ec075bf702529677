import { isIdentifier, type CreateBookRequest } from "../../service";
import { displayTitle } from "../../sync";
import { bookPieceWord, countWithWord, type BookKind, type BookPieceWord, type PieceWord } from "./displayRules";

// The fixed texts of the library's pages and dialogs, and the few rules that
// put a title or a count into them. Titles given to these functions are the
// stored ones; they are shown by the "Untitled" rule.

export const trashPageTexts = {
  heading: "Trash",
  intro: "Delete moves a piece to Trash. Restore it there, or delete it forever.",
  empty: "Nothing in Trash.",
  tryAgain: "Try again",
  restore: "Restore",
  deleteForever: "Delete forever",
  cancel: "Cancel",
} as const;

export const restoreLabel = (title: string) => `Restore: ${displayTitle(title)}`;
export const deleteForeverLabel = (title: string) => `Delete forever: ${displayTitle(title)}`;

/** The note on a piece whose book is in Trash. */
export function bookInTrashNote(word: PieceWord): string {
  return `Its book is in Trash. Restore the book first to put this ${word === "poem" ? "poem" : "chapter"} back in it.`;
}

/** The delete-forever confirmation: its title is the question, its body the rest. */
export interface PurgeConfirmation {
  title: string;
  body: string;
}

export function purgePieceConfirmation(word: PieceWord): PurgeConfirmation {
  return { title: `Delete this ${word} forever?`, body: "Its versions and share links go with it." };
}

export function purgeBookConfirmation(kind: BookKind, pieceCount: number): PurgeConfirmation {
  return {
    title: `Delete this book and its ${countWithWord(pieceCount, bookPieceWord(kind))} forever?`,
    body: "Their versions and share links go with them.",
  };
}

// The delete dialog, when Trash is not served: deleting is immediate and permanent.
export const deleteDialogTexts = {
  pieceBody: "Its versions, share links and Workshop notes go with it. This cannot be undone.",
  deletePiece: "Delete",
  deleteBook: "Delete book",
  cancel: "Cancel",
  failed: "That could not be deleted. Nothing was removed; try again.",
} as const;

export const deletePieceTitle = (title: string) => `Delete “${displayTitle(title)}”?`;
export const deleteBookTitle = (title: string) => `Delete the book “${displayTitle(title)}”?`;

export function deleteBookBody(pieceCount: number): string {
  const gone = "The book itself is gone for good.";
  if (pieceCount === 0) return gone;
  return `Its ${countWithWord(pieceCount, "piece")} ${pieceCount === 1 ? "stays" : "stay"} on your desk as loose drafts. ${gone}`;
}

export const newBookTexts = {
  label: "New book",
  proseKind: "Prose, with chapters",
  poetryKind: "Poetry collection",
  titleField: "Book title",
  titlePlaceholder: "Untitled book",
  start: "Start the book",
  starting: "Creating…",
  cancel: "Cancel",
  failed: "The book could not be started. Your title is still here. Try again.",
} as const;

/** The kinds in the order the dialog offers them; the first is chosen when it opens. */
export const newBookKinds: readonly BookKind[] = ["story", "poem_collection"];

/** The create request of the dialog: a prose book asks for a first chapter when the service offers `books`. */
export function newBookRequest(kind: BookKind, typedTitle: string, booksAvailable: boolean): CreateBookRequest {
  const title = typedTitle.trim();
  return {
    kind,
    title: title === "" ? newBookTexts.titlePlaceholder : title,
    withFirstChapter: kind === "story" && booksAvailable,
  };
}

export const TITLE_FIELD_LIMIT = 200;
export const DESCRIPTION_FIELD_LIMIT = 2000;

export const bookPageTexts = {
  notOnDesk: "That project is not on this desk.",
  backToDesk: "Back to your desk",
  archivedMark: "· Archived",
  setAsideNotice: "This book is set aside — its pieces stay readable, and restoring it puts it back on the desk.",
  restoreBook: "Restore book",
  moveToTrash: "Move to Trash",
  titleField: "Book title",
  descriptionField: "Description (optional)",
  saveDetails: "Save details",
  savingDetails: "Saving…",
  detailsFailed: "Those details could not be saved.",
  open: "Open",
  workingTitleField: "Working title (optional)",
  adding: "Adding…",
  addFailed: "That piece could not be added.",
  setBookAside: "Set book aside",
  changeFailed: "That project could not be changed.",
  reorderFailed: "That order could not be saved.",
} as const;

/** The book page's per-kind texts. */
export interface BookKindTexts {
  descriptionPlaceholder: string;
  piecesHeading: string;
  emptyPieces: string;
  addHeading: string;
  workingTitlePlaceholder: string;
  addButton: string;
  setAsidePrompt: string;
}

export function bookKindTexts(kind: BookKind): BookKindTexts {
  const word: BookPieceWord = bookPieceWord(kind);
  const prose = kind === "story";
  return {
    descriptionPlaceholder: prose ? "What is this story about?" : "What holds this collection together?",
    piecesHeading: prose ? "Chapters" : "Poems in this collection",
    emptyPieces: `Nothing filed here yet. Add the first ${word} below, or move a loose draft in from the desk.`,
    addHeading: `Add a ${word}`,
    workingTitlePlaceholder: prose ? "e.g., Chapter Three" : "e.g., Nocturne II",
    addButton: `Add ${word} →`,
    setAsidePrompt: `Done with this book for now? Setting it aside keeps every ${word} and version — nothing is deleted.`,
  };
}

/** A row's number in the book: two digits, counted from 1. */
export function pieceNumber(index: number): string {
  return String(index + 1).padStart(2, "0");
}

/** The accessible names of a book row's controls; `index` counts from 0. */
export function pieceRowLabels(index: number, title: string) {
  const named = `${index + 1}. ${displayTitle(title)}`;
  return { open: named, moveUp: `Move up: ${named}`, moveDown: `Move down: ${named}` };
}

export function versionCountLabel(count: number): string | null {
  return count > 0 ? countWithWord(count, "version") : null;
}

/** The book id of a book page's address, or null when it is not a service id. */
export function projectIdOfParam(param: string | undefined): number | null {
  if (param === undefined || !/^\d{1,10}$/.test(param)) return null;
  const id = Number(param);
  return isIdentifier(id) ? id : null;
}
