import type { BookRecord } from "../../service";
import { displayTitle } from "../../sync";
import { shortcutLabel, type PlatformKind } from "../../platform/platformKind";
import { bookKindLabel, countWithWord, type LibraryGroups } from "../library";

// What the sidebar says: its headings, labels and alert sentences, and the
// few rules that put a title or a count into them.

export const sidebarTexts = {
  region: "Your drafts",
  wordmark: "Kovani",
  wordmarkTitle: "Your desk",
  newButton: "New",
  books: "Books",
  looseDrafts: "Loose drafts",
  noDraftsYet: "No drafts yet",
  trash: "Trash",
  trashedMarker: "In Trash — unsent changes",
  online: "Online",
  offline: "Offline",
  actions: "⋯",
  moveFailed: "That piece could not be moved.",
  setAsideFailed: "That change could not be saved on this device.",
  bookChangeFailed: "That book could not be changed.",
} as const;

/** The "New" button's tooltip, with the platform's shortcut. */
export function newButtonTitle(kind?: PlatformKind): string {
  return `New (${shortcutLabel("N", kind)})`;
}

/** "{n} piece" or "{n} pieces": how many pieces the service files in the book. */
export function bookPieceCount(book: Pick<BookRecord, "pieceCount">): string {
  return countWithWord(book.pieceCount, "piece");
}

/** The book's disclosure button names the book, its kind and its size. */
export function bookDisclosureLabel(book: Pick<BookRecord, "title" | "kind" | "pieceCount">): string {
  return `${displayTitle(book.title)}, ${bookKindLabel(book.kind)}, ${bookPieceCount(book)}`;
}

/** The name of a row's "⋯" button. */
export function actionsLabel(shownTitle: string): string {
  return `Actions for ${shownTitle}`;
}

export function setAsideToggleLabel(count: number): string {
  return `Set aside · ${count}`;
}

/** "Trash", or "Trash ({n})" once the service has counted something in it. */
export function trashButtonLabel(count: number | null): string {
  return count === null || count === 0 ? sidebarTexts.trash : `${sidebarTexts.trash} (${count})`;
}

/** How many pieces and books are set aside. */
export function setAsideCount(groups: Pick<LibraryGroups, "setAside" | "setAsideBooks">): number {
  return groups.setAside.length + groups.setAsideBooks.length;
}

/** A desk that is ready and holds no piece outside Trash and no book says so. */
export function showsNoDraftsYet(
  ready: boolean,
  groups: Pick<LibraryGroups, "loose" | "setAside" | "bookPieces" | "books" | "setAsideBooks">,
): boolean {
  if (!ready || groups.books.length > 0 || groups.setAsideBooks.length > 0) return false;
  if (groups.loose.length > 0 || groups.setAside.length > 0) return false;
  return [...groups.bookPieces.values()].every((pieces) => pieces.length === 0);
}
