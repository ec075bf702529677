import { memo, useCallback, useId, useMemo, useRef, useState, type MouseEvent, type ReactNode } from "react";
import { useNavigate } from "react-router";
import { Button } from "../../controls";
import { shortcutLabel } from "../../platform/platformKind";
import { displayTitle, isGone, previewLine, textOfDocument, type PieceKind, type StoredDocument } from "../../sync";
import { useDeskCommands } from "../commands";
import { DeleteFromDesk } from "../gone/DeleteFromDesk";
import { KEEP_ACTION, goneRowMarker, keepActionName } from "../gone/goneMessages";
import { useGoneActions } from "../gone/useGoneActions";
import { formatDateTime, previewLengths } from "../library/displayRules";
import { NewMenu, useNewPiece } from "../newMenu";
import { deskPath } from "../routePaths";
import { useEngine } from "../session";
import { chipOf, displayState } from "../statusLine";
import { archivedToggleLabel, deskPageList, deskPageTexts, emptyDeskInvitation } from "./deskPageList";
import "./deskHome.css";

export interface HomeViewProps {
  /** The progress section, once the desk has one to show. */
  progress?: ReactNode;
  /** The writing-arc section, once the desk has one to show. */
  arc?: ReactNode;
}

/** Runs one gone-piece flow at a time for the whole page; a second press while one runs is ignored. */
type RunGone = (work: () => Promise<unknown>) => void;

/**
 * The desk page: the New button and its menu, the desk session's error, the
 * progress and arc sections when given, and every piece not in Trash in one
 * flat list, the set-aside ones under their toggle.
 */
export function HomeView({ progress, arc }: HomeViewProps = {}) {
  const engine = useEngine();
  const navigate = useNavigate();
  const { bus } = useDeskCommands();
  const newPiece = useNewPiece();
  const [creating, setCreating] = useState(false);
  // undefined while the menu is closed; null opens it at its fixed spot.
  const [menuAnchor, setMenuAnchor] = useState<DOMRect | null | undefined>(undefined);
  const [archivedOpen, setArchivedOpen] = useState(false);
  const newButton = useRef<HTMLButtonElement>(null);
  const archivedId = useId();

  const { shown, archived } = useMemo(() => deskPageList(engine.documents), [engine.documents]);
  const ready = engine.status === "ready";
  const shortcut = shortcutLabel("N");
  // Rows show "today" dates as a time alone; they redraw when the day changes.
  const today = new Date().toDateString();

  const goneBusy = useRef(false);
  const runGone = useCallback<RunGone>((work) => {
    if (goneBusy.current) return;
    goneBusy.current = true;
    void work().finally(() => {
      goneBusy.current = false;
    });
  }, []);

  async function create(kind: PieceKind) {
    setCreating(true);
    try {
      await newPiece.create(kind);
    } finally {
      setCreating(false);
    }
  }

  // One handler for every title link of the lists, instead of one per row.
  const openFromList = useCallback(
    (event: MouseEvent<HTMLElement>) => {
      const link = (event.target as Element).closest<HTMLAnchorElement>("a[data-piece-link]");
      const localId = link?.dataset.localId;
      if (localId === undefined) return;
      event.preventDefault();
      navigate(deskPath(localId));
    },
    [navigate],
  );

  return (
    <section data-route="home" className="desk-home">
      <header className="desk-home__head">
        <h1 className="desk-home__heading">{deskPageTexts.heading}</h1>
        <div className="desk-home__actions">
          <Button
            ref={newButton}
            variant="primary"
            data-new-menu-button=""
            title={`${deskPageTexts.newButton} (${shortcut})`}
            isDisabled={!ready}
            aria-haspopup="menu"
            aria-expanded={menuAnchor !== undefined}
            onPress={() => setMenuAnchor(newButton.current?.getBoundingClientRect() ?? null)}
          >
            {deskPageTexts.newButton}
          </Button>
          <Button
            size="small"
            variant="quiet"
            data-new-piece="poem"
            isDisabled={!ready || creating}
            onPress={() => void create("poem")}
          >
            {deskPageTexts.newPoem}
          </Button>
          <Button
            size="small"
            variant="quiet"
            data-new-piece="story"
            isDisabled={!ready || creating}
            onPress={() => void create("story")}
          >
            {deskPageTexts.newStory}
          </Button>
        </div>
      </header>

      {engine.error !== null && (
        <p className="desk-home__banner" role="alert">
          {engine.error}
        </p>
      )}

      {progress !== undefined && (
        <section className="desk-home__region" aria-label={deskPageTexts.progress} data-region="progress">
          {progress}
        </section>
      )}
      {arc !== undefined && (
        <section className="desk-home__region" aria-label={deskPageTexts.arc} data-region="arc">
          {arc}
        </section>
      )}

      {ready && shown.length === 0 && archived.length === 0 && (
        <div className="desk-home__empty" data-desk-empty="">
          <p className="desk-home__empty-title">{deskPageTexts.empty}</p>
          <p className="desk-home__empty-body">{emptyDeskInvitation(shortcut)}</p>
        </div>
      )}

      <ul className="desk-home__list" onClick={openFromList}>
        {shown.map((doc) => (
          <DeskRow key={doc.localId} doc={doc} today={today} runGone={runGone} />
        ))}
      </ul>

      {archived.length > 0 && (
        <div className="desk-home__archived">
          <Button
            variant="quiet"
            size="small"
            className="desk-home__archived-toggle"
            aria-expanded={archivedOpen}
            aria-controls={archivedOpen ? archivedId : undefined}
            onPress={() => setArchivedOpen((open) => !open)}
          >
            {archivedToggleLabel(archived.length)}
          </Button>
          {archivedOpen && (
            <ul className="desk-home__list" id={archivedId} onClick={openFromList}>
              {archived.map((doc) => (
                <DeskRow key={doc.localId} doc={doc} today={today} runGone={runGone} />
              ))}
            </ul>
          )}
        </div>
      )}

      {menuAnchor !== undefined && (
        <NewMenu anchor={menuAnchor} onClose={() => setMenuAnchor(undefined)} onNewBook={() => bus.run("new-project")} />
      )}
    </section>
  );
}

interface DeskRowProps {
  doc: StoredDocument;
  /** The day the dates are shown against; a change redraws the row. */
  today: string;
  runGone: RunGone;
}

/** One piece: its title (a link the list opens), its preview or gone marker, when it was edited, its chip. */
const DeskRow = memo(function DeskRow({ doc, runGone }: DeskRowProps) {
  const gone = isGone(doc);
  const state = displayState(doc);
  const chip = state === "synced" ? null : chipOf(doc);
  // The text on this desk, typed or not yet sent, is what the preview shows.
  const preview = gone ? goneRowMarker(doc) : previewLine(textOfDocument(doc.contentJson), previewLengths.deskPage);
  const edited = formatDateTime(doc.editedAt, new Date());
  return (
    <li
      className="desk-home__row"
      data-piece-row=""
      data-local-id={doc.localId}
      data-kind={doc.kind}
      data-sync-state={doc.syncState}
    >
      <div className="desk-home__line">
        <a className="desk-home__title" href={deskPath(doc.localId)} data-piece-link="" data-local-id={doc.localId}>
          {displayTitle(doc.title)}
        </a>
        {chip !== null && (
          <span
            className={`${chip.className} desk-home__chip`}
            data-sync-chip={chip.state}
            data-gone-chip={gone ? "" : undefined}
          >
            {chip.label}
          </span>
        )}
      </div>
      {preview !== "" && <p className="desk-home__preview">{preview}</p>}
      {edited !== "" && (
        <p className="desk-home__edited">
          <time dateTime={doc.editedAt}>Edited {edited}</time>
        </p>
      )}
      {gone && <GoneActions doc={doc} runGone={runGone} />}
    </li>
  );
});

/** A gone piece's two ways out: keep its words as a new piece, or delete it from this desk. */
function GoneActions({ doc, runGone }: { doc: StoredDocument; runGone: RunGone }) {
  const actions = useGoneActions();
  return (
    <div className="desk-home__gone-actions">
      <Button size="small" aria-label={keepActionName(doc)} onPress={() => runGone(() => actions.keep(doc.localId))}>
        {KEEP_ACTION}
      </Button>
      <DeleteFromDesk doc={doc} size="small" onConfirmed={() => runGone(() => actions.remove(doc.localId))} />
    </div>
  );
}
