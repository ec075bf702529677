import type { BookRecord } from "../../service";
import { capabilityGate, needsConnectionSentence, soonSentence, type CapabilityState } from "../../service/account/capabilities";
import { displayTitle, type StoredDocument } from "../../sync";
import { needsResolving, RESOLVE_FIRST } from "../library";

// What each sidebar row's menu offers: the items, in order, which of them
// can be used now, and why not when they cannot. The rows and the menu draw
// these; the sidebar runs the chosen item's action.

export type RowMenuAction =
  | { type: "open" }
  | { type: "rename" }
  /** File the piece in a book; null: make it loose. */
  | { type: "move"; target: number | null }
  /** Set aside (true) or restore (false). */
  | { type: "setAside"; archived: boolean }
  | { type: "showVersions" }
  | { type: "trash" }
  /** Ask to delete at once, when there is no Trash. */
  | { type: "delete" }
  /** Bring a trashed piece back. */
  | { type: "restore" }
  | { type: "keep" }
  | { type: "deleteFromDesk" };

export interface RowMenuItem {
  /** Unique among its menu's items. */
  id: string;
  label: string;
  /** What choosing it does; an item that opens a submenu has none. */
  action: RowMenuAction | null;
  disabled: boolean;
  /** Shown under a disabled item; null when it has none to give. */
  reason: string | null;
  /** A rule goes before it. */
  separated: boolean;
  /** The items of its submenu ("Move to"). */
  submenu: RowMenuItem[] | null;
}

/** What the menus depend on besides the row itself. */
export interface RowMenuContext {
  online: boolean;
  projects: CapabilityState;
  trash: CapabilityState;
  /** The `delete` capability. */
  deleting: CapabilityState;
  /** The active books, as the service lists them (none when books are not served). */
  books: readonly BookRecord[];
  /** Whether the versions view can be opened from here. */
  versionsOffered: boolean;
  /** A trash operation of the desk is running. */
  trashBusy: boolean;
}

export const rowMenuTexts = {
  open: "Open",
  rename: "Rename",
  moveTo: "Move to",
  looseDrafts: "Loose drafts",
  noBooksYet: "No books yet",
  setAside: "Set aside",
  restore: "Restore",
  showVersions: "Show versions",
  moveToTrash: "Move to Trash",
  deletePiece: "Delete…",
  renameBook: "Rename…",
  deleteBook: "Delete book…",
  keep: "Keep as a new piece",
  deleteFromDesk: "Delete from this desk…",
} as const;

interface ItemOptions {
  disabled?: boolean;
  reason?: string | null;
  separated?: boolean;
}

function item(id: string, label: string, action: RowMenuAction, options: ItemOptions = {}): RowMenuItem {
  const reason = options.reason ?? null;
  return {
    id,
    label,
    action,
    disabled: reason !== null || options.disabled === true,
    reason,
    separated: options.separated === true,
    submenu: null,
  };
}

/** Where "Move to" can file the piece: "Loose drafts" when it is in a book, then every other active book by title. */
export function moveTargets(doc: StoredDocument, books: readonly BookRecord[]): RowMenuItem[] {
  const others = books
    .filter((book) => book.id !== doc.projectId)
    .map((book) => ({ book, title: displayTitle(book.title) }))
    .sort((a, b) => a.title.localeCompare(b.title) || a.book.id - b.book.id);
  return [
    ...(doc.projectId === null ? [] : [item("move-loose", rowMenuTexts.looseDrafts, { type: "move", target: null })]),
    ...others.map(({ book, title }) => item(`move-${book.id}`, title, { type: "move", target: book.id })),
  ];
}

/** A piece on the desk (not in Trash, not deleted forever). */
export function pieceMenu(doc: StoredDocument, context: RowMenuContext): RowMenuItem[] {
  const sent = doc.id !== null;
  const targets = moveTargets(doc, context.books);
  const moveReason = capabilityGate(context.projects, context.online) ?? (targets.length === 0 ? rowMenuTexts.noBooksYet : null);
  const trashServed = context.trash === "available";
  const removeReason =
    capabilityGate(context.deleting, context.online) ?? (trashServed && needsResolving(doc) ? RESOLVE_FIRST : null);
  const removeOptions = { reason: removeReason, disabled: !sent || context.trashBusy, separated: true };
  const setAside = doc.archivedAt === null;
  return [
    item("open", rowMenuTexts.open, { type: "open" }),
    item("rename", rowMenuTexts.rename, { type: "rename" }),
    {
      id: "move",
      label: rowMenuTexts.moveTo,
      action: null,
      disabled: moveReason !== null || !sent,
      reason: moveReason,
      separated: false,
      submenu: targets,
    },
    item("set-aside", setAside ? rowMenuTexts.setAside : rowMenuTexts.restore, { type: "setAside", archived: setAside }),
    item(
      "versions",
      rowMenuTexts.showVersions,
      { type: "showVersions" },
      { reason: context.versionsOffered ? null : soonSentence, disabled: !sent },
    ),
    trashServed
      ? item("trash", rowMenuTexts.moveToTrash, { type: "trash" }, removeOptions)
      : item("delete", rowMenuTexts.deletePiece, { type: "delete" }, removeOptions),
  ];
}

/** An active book, or a set-aside one (`archived`). */
export function bookMenu(archived: boolean, context: RowMenuContext): RowMenuItem[] {
  const reason = capabilityGate(context.projects, context.online);
  const items = [
    item("open", rowMenuTexts.open, { type: "open" }),
    item("rename", rowMenuTexts.renameBook, { type: "rename" }),
    item(
      "set-aside",
      archived ? rowMenuTexts.restore : rowMenuTexts.setAside,
      { type: "setAside", archived: !archived },
      { reason },
    ),
  ];
  if (!archived) return items;
  const removeOptions = { reason, disabled: context.trashBusy, separated: true };
  return [
    ...items,
    context.trash === "available"
      ? item("trash", rowMenuTexts.moveToTrash, { type: "trash" }, removeOptions)
      : item("delete", rowMenuTexts.deleteBook, { type: "delete" }, removeOptions),
  ];
}

/** A trashed piece this desk still lists (it holds unsent changes). */
export function trashedPieceMenu(doc: StoredDocument, context: RowMenuContext): RowMenuItem[] {
  return [
    item("open", rowMenuTexts.open, { type: "open" }),
    item(
      "restore",
      rowMenuTexts.restore,
      { type: "restore" },
      { reason: context.online ? null : needsConnectionSentence, disabled: doc.id === null || context.trashBusy },
    ),
  ];
}

/** A piece the service deleted forever, kept on this desk. */
export function gonePieceMenu(): RowMenuItem[] {
  return [
    item("open", rowMenuTexts.open, { type: "open" }),
    item("keep", rowMenuTexts.keep, { type: "keep" }),
    item("delete-from-desk", rowMenuTexts.deleteFromDesk, { type: "deleteFromDesk" }, { separated: true }),
  ];
}
