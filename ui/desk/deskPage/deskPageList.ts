import { type StoredDocument } from "../../sync";
import { isInTrash } from "../library/libraryGrouping";

// What the desk page lists: every piece that is not in Trash, flat, whatever
// book it is filed in, with the set-aside pieces apart under their toggle.

export interface DeskPageList {
  /** Pieces not set aside, in the desk's order (gone pieces included). */
  shown: StoredDocument[];
  /** Set-aside pieces, in the desk's order. */
  archived: StoredDocument[];
}

export function deskPageList(documents: readonly StoredDocument[]): DeskPageList {
  const shown: StoredDocument[] = [];
  const archived: StoredDocument[] = [];
  for (const doc of documents) {
    if (isInTrash(doc)) continue;
    (doc.archivedAt === null ? shown : archived).push(doc);
  }
  return { shown, archived };
}

export const deskPageTexts = {
  heading: "Your desk",
  newButton: "New",
  newPoem: "New poem",
  newStory: "New story",
  empty: "Nothing here yet.",
  progress: "Progress",
  arc: "Writing arc",
} as const;

/** The empty desk's invitation, with the platform's shortcut for New. */
export function emptyDeskInvitation(shortcut: string): string {
  return `Press New (${shortcut}) to start a poem, a story or a book. It is saved on this machine as you write, and sent to Kovani when you are online.`;
}

/** The toggle over the set-aside pieces. */
export function archivedToggleLabel(count: number): string {
  return `Archived · ${count}`;
}
