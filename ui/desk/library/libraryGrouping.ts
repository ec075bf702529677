import type { BookRecord } from "../../service";
import { isGone, type StoredDocument } from "../../sync";

// How the desk's listed pieces fall into the library's groups. Books and
// their order live on the service only, so the grouping takes them, and the
// positions learnt from book answers, beside the device's documents.

export interface GroupingInput {
  /** The listed documents, in the desk's order. */
  documents: readonly StoredDocument[];
  active: readonly BookRecord[];
  archived: readonly BookRecord[];
  /** Whether the `projects` capability is available. */
  projectsAvailable: boolean;
  /** A piece's server id → its position in its book. */
  positions: ReadonlyMap<number, number>;
}

export interface LibraryGroups {
  /** In Trash and not gone (listed only while they hold unsent work). */
  trashed: StoredDocument[];
  /** Set-aside pieces (not in Trash). */
  setAside: StoredDocument[];
  /** Each active book's pieces by book id, in known position order; every active book has an entry. */
  bookPieces: Map<number, StoredDocument[]>;
  /** Every other piece: unfiled, filed in a book that is set aside, trashed or unknown, or all without `projects`. */
  loose: StoredDocument[];
  /** The active books in the service's order. */
  books: BookRecord[];
  setAsideBooks: BookRecord[];
  /** The loose group shows when it has pieces, and always when there are no books and no set-aside pieces. */
  showLoose: boolean;
}

/** In Trash: trashed on the service and not deleted forever since (a gone piece is listed with the desk's pieces). */
export function isInTrash(doc: StoredDocument): boolean {
  return doc.deletedAt != null && !isGone(doc);
}

export function groupLibrary(input: GroupingInput): LibraryGroups {
  const books = input.projectsAvailable ? [...input.active] : [];
  const setAsideBooks = input.projectsAvailable ? [...input.archived] : [];
  const bookPieces = new Map<number, StoredDocument[]>(books.map((book) => [book.id, []]));
  const trashed: StoredDocument[] = [];
  const setAside: StoredDocument[] = [];
  const loose: StoredDocument[] = [];

  for (const doc of input.documents) {
    if (isInTrash(doc)) trashed.push(doc);
    else if (doc.archivedAt !== null) setAside.push(doc);
    else {
      const inBook = doc.projectId === null ? undefined : bookPieces.get(doc.projectId);
      if (inBook === undefined) loose.push(doc);
      else inBook.push(doc);
    }
  }

  for (const [id, pieces] of bookPieces) bookPieces.set(id, byKnownPosition(pieces, input.positions));

  return {
    trashed,
    setAside,
    bookPieces,
    loose,
    books,
    setAsideBooks,
    showLoose: loose.length > 0 || (books.length === 0 && setAside.length === 0),
  };
}

/** Known positions first, in order; pieces without one keep their listed order after them. */
function byKnownPosition(pieces: StoredDocument[], positions: ReadonlyMap<number, number>): StoredDocument[] {
  const positionOf = (doc: StoredDocument) => (doc.id === null ? undefined : positions.get(doc.id));
  return pieces
    .map((doc, listed) => ({ doc, listed, position: positionOf(doc) }))
    .sort((a, b) => {
      if (a.position === undefined || b.position === undefined) {
        if (a.position !== b.position) return a.position === undefined ? 1 : -1;
        return a.listed - b.listed;
      }
      return a.position - b.position || a.listed - b.listed;
    })
    .map((entry) => entry.doc);
}
