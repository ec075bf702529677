import type { BookRecord } from "../../service";
import type { StoredDocument } from "../../sync";
import type { LibraryGroups } from "../library";
import { setAsideCount, showsNoDraftsYet } from "./sidebarTexts";

/** The sidebar's groups, in the order they show. */
export type SidebarGroup = "books" | "loose" | "set-aside" | "trash";

/**
 * One line of the sidebar's list. The list is flat, so that only the lines in view are drawn:
 * a book's pieces follow its row, marked as nested.
 */
export type SidebarRow = RowBody & { group: SidebarGroup; firstOfGroup: boolean };

type RowBody = { key: string } & (
  | { type: "heading" }
  | { type: "empty" }
  | { type: "book"; book: BookRecord; setAside: boolean }
  | { type: "piece"; doc: StoredDocument; nested: boolean }
  | { type: "setAsideToggle"; count: number }
  | { type: "trashButton" }
);

export interface SidebarRowsInput {
  groups: LibraryGroups;
  ready: boolean;
  expandedProjectIds: readonly number[];
  setAsideShown: boolean;
  /** Trash is a page of its own; without it, pieces waiting to reach Trash are listed under a heading. */
  trashServed: boolean;
}

/** The sidebar's lines, group by group, as the sidebar shows them. */
export function sidebarRows(input: SidebarRowsInput): SidebarRow[] {
  const { groups } = input;
  const rows: SidebarRow[] = [];
  const addGroup = (group: SidebarGroup, bodies: RowBody[]) => {
    bodies.forEach((body, index) => rows.push({ ...body, group, firstOfGroup: index === 0 }));
  };
  const pieceRows = (docs: readonly StoredDocument[], nested = false): RowBody[] =>
    docs.map((doc) => ({ type: "piece", key: `piece-${doc.localId}`, doc, nested }));

  if (groups.books.length > 0) {
    const bodies: RowBody[] = [{ type: "heading", key: "heading-books" }];
    for (const book of groups.books) {
      bodies.push({ type: "book", key: `book-${book.id}`, book, setAside: false });
      if (input.expandedProjectIds.includes(book.id)) bodies.push(...pieceRows(groups.bookPieces.get(book.id) ?? [], true));
    }
    addGroup("books", bodies);
  }

  if (groups.showLoose) {
    const bodies: RowBody[] = [{ type: "heading", key: "heading-loose" }];
    if (showsNoDraftsYet(input.ready, groups)) bodies.push({ type: "empty", key: "loose-empty" });
    else bodies.push(...pieceRows(groups.loose));
    addGroup("loose", bodies);
  }

  const asideCount = setAsideCount(groups);
  if (asideCount > 0) {
    const bodies: RowBody[] = [{ type: "setAsideToggle", key: "set-aside-toggle", count: asideCount }];
    if (input.setAsideShown) {
      for (const book of groups.setAsideBooks) bodies.push({ type: "book", key: `book-${book.id}`, book, setAside: true });
      bodies.push(...pieceRows(groups.setAside));
    }
    addGroup("set-aside", bodies);
  }

  if (input.trashServed || groups.trashed.length > 0) {
    const head: RowBody = input.trashServed
      ? { type: "trashButton", key: "trash-button" }
      : { type: "heading", key: "heading-trash" };
    addGroup("trash", [head, ...pieceRows(groups.trashed)]);
  }
  return rows;
}
