import { useMemo, useRef, type KeyboardEvent, type MouseEvent } from "react";
import { Link } from "react-router";
import { displayTitle, textOfDocument, type StoredDocument } from "../../sync";
import { goneRowMarker } from "../gone/goneMessages";
import { sidebarPreview } from "../library";
import { deskPath } from "../routePaths";
import { chipOf } from "../statusLine";
import { menuPoints, type Point } from "./menuPlacement";
import { RowActionsButton } from "./RowActionsButton";
import { sidebarTexts } from "./sidebarTexts";

/** How a row was listed: on the desk, in Trash with unsent changes, or deleted forever on the service. */
export type PieceRowKind = "piece" | "trashed" | "gone";

export interface PieceRowProps {
  doc: StoredDocument;
  kind: PieceRowKind;
  /** The piece is open in the editor. */
  current: boolean;
  /** Opens the row's menu with its top-left corner near this point. */
  onMenu: (point: Point) => void;
  /** F2: open the piece with its title field focused. */
  onRename: () => void;
  /** Ctrl or Command with Backspace or Delete. */
  onSetAside: () => void;
  onOpen?: () => void;
}

/** What the row says under its title: the preview, or where a trashed or deleted-forever piece's words are. */
function rowDetail(doc: StoredDocument, kind: PieceRowKind, text: string): string {
  if (kind === "gone") return goneRowMarker(doc);
  if (kind === "trashed") return sidebarTexts.trashedMarker;
  return sidebarPreview(text);
}

/**
 * One piece in the sidebar: a link that opens it, with its title, preview and sync chip, and a
 * "⋯" button for its menu. Shift+F10 or a right click opens the menu too.
 */
export function PieceRow({ doc, kind, current, onMenu, onRename, onSetAside, onOpen }: PieceRowProps) {
  const row = useRef<HTMLDivElement>(null);
  const title = displayTitle(doc.title);
  // The text on this desk, typed or not yet sent, is what the preview shows.
  const text = useMemo(() => textOfDocument(doc.contentJson), [doc.contentJson]);
  const chip = chipOf(doc);

  function onKeyDown(event: KeyboardEvent<HTMLAnchorElement>): void {
    if (event.key === "F10" && event.shiftKey && !event.ctrlKey && !event.metaKey && !event.altKey) {
      event.preventDefault();
      if (row.current !== null) onMenu(menuPoints.row(row.current.getBoundingClientRect()));
      return;
    }
    // A piece in Trash or deleted forever cannot be renamed or set aside from here.
    if (kind !== "piece") return;
    const plain = !event.ctrlKey && !event.metaKey && !event.altKey && !event.shiftKey;
    if (event.key === "F2" && plain) {
      event.preventDefault();
      onRename();
    } else if ((event.key === "Backspace" || event.key === "Delete") && (event.ctrlKey || event.metaKey) && !event.altKey) {
      event.preventDefault();
      onSetAside();
    }
  }

  function onContextMenu(event: MouseEvent<HTMLDivElement>): void {
    event.preventDefault();
    // A piece inside a book's row: its own menu, not the book's.
    event.stopPropagation();
    onMenu(menuPoints.pointer(event));
  }

  return (
    <div ref={row} className="sidebar-row" data-row-kind={kind} onContextMenu={onContextMenu}>
      <Link
        to={deskPath(doc.localId)}
        className="sidebar-row__link"
        data-sidebar-row=""
        data-local-id={doc.localId}
        data-sync-state={doc.syncState}
        aria-current={current ? "page" : undefined}
        onClick={onOpen}
        onKeyDown={onKeyDown}
      >
        <span className="sidebar-row__title">{title}</span>
        <span className="sidebar-row__detail">{rowDetail(doc, kind, text)}</span>
        {chip.state !== "synced" && (
          <span className={`sidebar-row__chip ${chip.className}`} title={chip.label}>
            {chip.label}
          </span>
        )}
      </Link>
      <RowActionsButton title={title} onMenu={onMenu} />
    </div>
  );
}
