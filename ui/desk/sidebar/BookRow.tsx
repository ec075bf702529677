import { useRef, type KeyboardEvent, type MouseEvent } from "react";
import { Button } from "../../controls";
import type { BookRecord } from "../../service";
import { displayTitle } from "../../sync";
import { bookKindLabel } from "../library";
import { menuPoints, type Point } from "./menuPlacement";
import { RowActionsButton } from "./RowActionsButton";
import { bookDisclosureLabel, bookPieceCount } from "./sidebarTexts";

export interface BookRowProps {
  book: BookRecord;
  /** Its page is open. */
  current: boolean;
  /** Whether its pieces show beneath it; null for a set-aside book, which has no disclosure. */
  expanded: boolean | null;
  onToggle?: () => void;
  /** Opens the book's page. */
  onOpenPage: () => void;
  onMenu: (point: Point) => void;
}

/**
 * A book in the sidebar: a disclosure for its pieces (active books only; they are listed after it), its title with kind
 * and size (opens its page), and a "⋯" button for its menu.
 */
export function BookRow({ book, current, expanded, onToggle, onOpenPage, onMenu }: BookRowProps) {
  const head = useRef<HTMLDivElement>(null);
  const title = displayTitle(book.title);

  function onKeyDown(event: KeyboardEvent): void {
    if (event.key !== "F10" || !event.shiftKey || event.ctrlKey || event.metaKey || event.altKey) return;
    event.preventDefault();
    if (head.current !== null) onMenu(menuPoints.row(head.current.getBoundingClientRect()));
  }

  function onContextMenu(event: MouseEvent<HTMLDivElement>): void {
    event.preventDefault();
    event.stopPropagation();
    onMenu(menuPoints.pointer(event));
  }

  return (
    <div className="sidebar-book" data-book-id={book.id}>
      <div ref={head} className="sidebar-book__head" onContextMenu={onContextMenu}>
        {expanded !== null && (
          <Button
            variant="quiet"
            size="small"
            className="sidebar-book__disclosure"
            aria-label={bookDisclosureLabel(book)}
            aria-expanded={expanded}
            onPress={onToggle}
          >
            {expanded ? "▾" : "▸"}
          </Button>
        )}
        <Button
          variant="quiet"
          className="sidebar-book__title"
          aria-current={current ? "page" : undefined}
          onPress={onOpenPage}
          onKeyDown={onKeyDown}
        >
          <span className="sidebar-book__name">{title}</span>
          <span className="sidebar-book__meta">
            {bookKindLabel(book.kind)} · {bookPieceCount(book)}
          </span>
        </Button>
        <RowActionsButton title={title} onMenu={onMenu} />
      </div>
    </div>
  );
}
