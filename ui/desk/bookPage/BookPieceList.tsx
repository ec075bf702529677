import { DndContext, PointerSensor, closestCenter, useSensor, useSensors, type DragEndEvent } from "@dnd-kit/core";
import { SortableContext, useSortable, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import type { KeyboardEvent } from "react";
import type { PressEvent } from "react-aria-components";
import { Button } from "../../controls";
import type { BookPiece } from "../../service";
import { displayTitle, previewLine, textOfDocument, type StoredDocument } from "../../sync";
import { bookPageTexts, formatDateTime, pieceNumber, pieceRowLabels, previewLengths, versionCountLabel } from "../library";
import type { MoveOptions } from "./useBookReorder";

export interface BookPieceListProps {
  pieces: readonly BookPiece[];
  /** The desk's own copy of a piece, or null when the desk does not hold it. */
  localCopyOf(piece: BookPiece): StoredDocument | null;
  /** Why the order cannot change now, or null. */
  blocked: string | null;
  /** A reorder of this page is running. */
  running: boolean;
  move(source: number, target: number, options: MoveOptions): void;
  open(piece: BookPiece): void;
  now: Date;
}

// A drag says nothing: the rows show where the piece went, and keyboard moves have their own words.
const silentDrag = {
  announcements: {
    onDragStart: () => undefined,
    onDragOver: () => undefined,
    onDragEnd: () => undefined,
    onDragCancel: () => undefined,
  },
  screenReaderInstructions: { draggable: "" },
};

/** A press from the keyboard, or from a screen reader's virtual click. */
const fromKeyboard = (event: PressEvent) => event.pointerType === "keyboard" || event.pointerType === "virtual";

/**
 * The book's pieces in order: each row opens its piece, and moves up or down with its arrows,
 * Alt+Up and Alt+Down, or by dragging its number onto another row.
 */
export function BookPieceList({ pieces, localCopyOf, blocked, running, move, open, now }: BookPieceListProps) {
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 4 } }));
  const onDragEnd = ({ active, over }: DragEndEvent) => {
    if (over === null || active.id === over.id) return;
    const source = pieces.findIndex((piece) => piece.id === active.id);
    const target = pieces.findIndex((piece) => piece.id === over.id);
    if (source >= 0 && target >= 0) move(source, target, { announce: false });
  };

  const locked = blocked !== null || running;
  return (
    <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd} accessibility={silentDrag}>
      <SortableContext items={pieces.map((piece) => piece.id)} strategy={verticalListSortingStrategy}>
        <ol className="book-pieces">
          {pieces.map((piece, index) => (
            <BookPieceRow
              key={piece.id}
              piece={piece}
              index={index}
              count={pieces.length}
              localCopy={localCopyOf(piece)}
              blocked={blocked}
              locked={locked}
              now={now}
              open={() => open(piece)}
              moveBy={(step, event) => {
                move(index, index + step, { announce: event === undefined || fromKeyboard(event) });
              }}
            />
          ))}
        </ol>
      </SortableContext>
    </DndContext>
  );
}

interface BookPieceRowProps {
  piece: BookPiece;
  index: number;
  count: number;
  localCopy: StoredDocument | null;
  blocked: string | null;
  /** The order cannot change now: the page is blocked or a reorder runs. */
  locked: boolean;
  now: Date;
  open(): void;
  /** Moves the row by one place; a key press comes without a press event. */
  moveBy(step: -1 | 1, event?: PressEvent): void;
}

function BookPieceRow({ piece, index, count, localCopy, blocked, locked, now, open, moveBy }: BookPieceRowProps) {
  const { setNodeRef, setActivatorNodeRef, listeners, transform, transition, isDragging } = useSortable({
    id: piece.id,
    disabled: locked,
  });
  // The desk's copy carries the writer's latest title and words.
  const title = localCopy?.title ?? piece.title;
  const labels = pieceRowLabels(index, title);
  const preview = localCopy === null ? "" : previewLine(textOfDocument(localCopy.contentJson), previewLengths.bookPage);
  const versions = versionCountLabel(piece.versionCount);
  const upUnavailable = locked || index === 0;
  const downUnavailable = locked || index === count - 1;

  const onKeyDown = (event: KeyboardEvent<HTMLLIElement>) => {
    if (!event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    if (event.key !== "ArrowUp" && event.key !== "ArrowDown") return;
    event.preventDefault();
    moveBy(event.key === "ArrowUp" ? -1 : 1);
  };

  return (
    <li
      ref={setNodeRef}
      className="book-piece"
      data-book-piece=""
      data-piece-id={piece.id}
      data-dragging={isDragging ? "true" : undefined}
      style={{ transform: CSS.Translate.toString(transform), transition }}
      onKeyDown={onKeyDown}
    >
      {/* The number is only a handle for the pointer; the title's label carries it for everyone else. */}
      <span
        ref={setActivatorNodeRef}
        className="book-piece__number"
        aria-hidden="true"
        data-draggable={locked ? "false" : "true"}
        {...listeners}
      >
        {pieceNumber(index)}
      </span>
      <div className="book-piece__main">
        <Button variant="quiet" className="book-piece__title" aria-label={labels.open} onPress={open}>
          {displayTitle(title)}
        </Button>
        {preview !== "" && <span className="book-piece__preview">{preview}</span>}
        <span className="book-piece__meta">
          {formatDateTime(piece.updatedAt, now)}
          {versions !== null && ` · ${versions}`}
        </span>
      </div>
      <div className="book-piece__actions">
        {/* aria-disabled, not disabled: the focus stays on an arrow whose row just reached an end. */}
        <Button
          size="small"
          aria-label={labels.moveUp}
          aria-disabled={upUnavailable}
          title={blocked ?? undefined}
          onPress={(event) => {
            if (!upUnavailable) moveBy(-1, event);
          }}
        >
          ↑
        </Button>
        <Button
          size="small"
          aria-label={labels.moveDown}
          aria-disabled={downUnavailable}
          title={blocked ?? undefined}
          onPress={(event) => {
            if (!downUnavailable) moveBy(1, event);
          }}
        >
          ↓
        </Button>
        <Button size="small" onPress={open}>
          {bookPageTexts.open}
        </Button>
      </div>
    </li>
  );
}
