import { useId, useMemo, useState, type KeyboardEvent } from "react";
import { Dialog } from "react-aria-components/Dialog";
import { Modal, ModalOverlay } from "react-aria-components/Modal";
import { useNavigate } from "react-router";
import { displayTitle, previewLine, type StoredDocument } from "../../sync";
import { previewLengths } from "../library/displayRules";
import { deskPath } from "../routePaths";
import { useEngine } from "../session";
import { chipOf } from "../statusLine";
import { createQuickOpenIndexer, searchQuickOpen, type QuickOpenIndex, type QuickOpenMatch } from "./quickOpenSearch";
import "./quickOpen.css";

export const quickOpenTexts = {
  label: "Quick open",
  field: "Jump to a poem",
  noMatch: "No poem matches that.",
} as const;

export interface QuickOpenProps {
  open: boolean;
  /** Called when the writer closes it (Escape, a press outside) and after a piece was opened. */
  onClose: () => void;
}

/**
 * The quick-open overlay: a field and up to eight of the desk's pieces. The
 * arrow keys move the selection (wrapping), Enter or a click opens the
 * selected piece, Escape or a press outside closes. The focus stays in the
 * field all along; the list follows it as the field's active option.
 */
export function QuickOpen({ open, onClose }: QuickOpenProps) {
  // Lives as long as the screen, so that opening again reuses the prepared texts.
  const [indexer] = useState(createQuickOpenIndexer);
  return (
    <ModalOverlay
      className="dialog-overlay quick-open-overlay"
      isOpen={open}
      isDismissable
      onOpenChange={(isOpen) => {
        if (!isOpen) onClose();
      }}
    >
      <Modal className="dialog-modal quick-open-modal">
        <Dialog aria-label={quickOpenTexts.label} className="quick-open" data-quick-open="">
          <QuickOpenPanel indexer={indexer} onClose={onClose} />
        </Dialog>
      </Modal>
    </ModalOverlay>
  );
}

function QuickOpenPanel({
  indexer,
  onClose,
}: {
  indexer: (documents: readonly StoredDocument[]) => QuickOpenIndex;
  onClose: () => void;
}) {
  const { documents } = useEngine();
  const navigate = useNavigate();
  const index = useMemo(() => indexer(documents), [indexer, documents]);
  const [query, setQuery] = useState("");
  const [selected, setSelected] = useState(0);
  const results = useMemo(() => searchQuickOpen(index, query), [index, query]);
  const listId = useId();
  const optionId = (position: number) => `${listId}-${position}`;

  const active = results.length === 0 ? -1 : Math.min(selected, results.length - 1);
  const noMatch = query.trim() !== "" && results.length === 0;

  const openPiece = (doc: StoredDocument) => {
    onClose();
    navigate(deskPath(doc.localId));
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    const count = results.length;
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      if (count === 0) return;
      const step = event.key === "ArrowDown" ? 1 : -1;
      setSelected((active + step + count) % count);
    } else if (event.key === "Enter") {
      event.preventDefault();
      const chosen = results[active];
      if (chosen !== undefined) openPiece(chosen.doc);
    }
  };

  return (
    <>
      <input
        className="quick-open__field"
        type="text"
        role="combobox"
        aria-label={quickOpenTexts.field}
        placeholder={quickOpenTexts.field}
        aria-autocomplete="list"
        aria-controls={listId}
        aria-expanded={results.length > 0}
        aria-activedescendant={active < 0 ? undefined : optionId(active)}
        autoComplete="off"
        spellCheck={false}
        // The overlay opens for typing: the field takes the focus at once.
        autoFocus
        value={query}
        onChange={(event) => {
          setQuery(event.target.value);
          setSelected(0);
        }}
        onKeyDown={onKeyDown}
      />
      <ul className="quick-open__results" id={listId} role="listbox" aria-label={quickOpenTexts.field}>
        {results.map((match, position) => (
          <QuickOpenRow
            key={match.doc.localId}
            id={optionId(position)}
            match={match}
            selected={position === active}
            onPoint={() => setSelected(position)}
            onOpen={() => openPiece(match.doc)}
          />
        ))}
      </ul>
      <p className="quick-open__empty" role="status">
        {noMatch ? quickOpenTexts.noMatch : ""}
      </p>
    </>
  );
}

interface RowProps {
  id: string;
  match: QuickOpenMatch;
  selected: boolean;
  onPoint: () => void;
  onOpen: () => void;
}

function QuickOpenRow({ id, match: { doc, text }, selected, onPoint, onOpen }: RowProps) {
  const chip = chipOf(doc);
  const preview = previewLine(text, previewLengths.quickOpen);
  return (
    <li
      id={id}
      className="quick-open__row"
      role="option"
      aria-selected={selected}
      data-local-id={doc.localId}
      onMouseMove={selected ? undefined : onPoint}
      // The field keeps the focus; a press on a row only opens it.
      onMouseDown={(event) => event.preventDefault()}
      onClick={onOpen}
    >
      <span className="quick-open__title">{displayTitle(doc.title)}</span>
      {preview !== "" && <span className="quick-open__preview">{preview}</span>}
      <span className={`${chip.className} quick-open__chip`} data-sync-chip={chip.state}>
        {chip.label}
      </span>
    </li>
  );
}
