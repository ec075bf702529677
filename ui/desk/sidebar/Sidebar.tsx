import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useMatch, useNavigate } from "react-router";
import { Button } from "../../controls";
import type { BookRecord } from "../../service";
import { useAccount } from "../../service/account/AccountProvider";
import { displayTitle, isGone, type StoredDocument } from "../../sync";
import { DeleteFromDeskDialog } from "../gone/DeleteFromDesk";
import type { PieceRouteState } from "../gone/useGoneActions";
import {
  capSentence,
  groupLibrary,
  isInTrash,
  restoreTargetOfDocument,
  useBookList,
  useLibraryActions,
  useTrashList,
} from "../library";
import { deskPath, projectPath, routePaths } from "../routePaths";
import { useEngine } from "../session";
import { BookRow } from "./BookRow";
import { placeMenu, type MenuPosition, type Point } from "./menuPlacement";
import { PieceRow, type PieceRowKind } from "./PieceRow";
import { RowMenu } from "./RowMenu";
import {
  bookMenu,
  gonePieceMenu,
  pieceMenu,
  trashedPieceMenu,
  type RowMenuAction,
  type RowMenuContext,
  type RowMenuItem,
} from "./rowMenus";
import { SidebarFoot } from "./SidebarFoot";
import { SidebarRowList } from "./SidebarRowList";
import { sidebarRows, type SidebarGroup, type SidebarRow } from "./sidebarRows";
import { newButtonTitle, setAsideToggleLabel, sidebarTexts, trashButtonLabel } from "./sidebarTexts";
import "./sidebar.css";

/** The gone-piece flows the screen runs, one at a time, for any piece. */
export interface GoneRowActions {
  keep(localId: string): Promise<unknown>;
  /** After the writer confirmed. */
  remove(localId: string): Promise<unknown>;
}

export interface SidebarProps {
  /** Opens the New menu under the "New" button, whose place on screen this is. */
  onNew: (anchor: DOMRect) => void;
  /** The books whose pieces show beneath them (the preference). */
  expandedProjectIds: readonly number[];
  setExpandedProjectIds: (ids: number[]) => void;
  /** "Delete…" of a piece, when there is no Trash: asks in the delete dialog. */
  onDeletePiece: (localId: string) => void;
  /** "Delete book…" of a set-aside book, when there is no Trash. */
  onDeleteBook: (projectId: number) => void;
  /** Opens the piece with its versions; without it "Show versions" reads "Soon". */
  onShowVersions?: (localId: string) => void;
  goneActions: GoneRowActions;
  /** Called whenever a row opens something (the overlay sidebar closes then). */
  onOpen?: () => void;
  /** A trash operation started elsewhere on the desk is running. */
  trashBusy?: boolean;
  /** Told when a trash operation started here begins and ends. */
  onTrashBusyChange?: (busy: boolean) => void;
}

type MenuTarget = { type: "piece"; localId: string } | { type: "book"; id: number };

interface OpenMenu {
  target: MenuTarget;
  position: MenuPosition;
}

// The set-aside group opens with its toggle, not a heading.
const groupHeadings: Partial<Record<SidebarGroup, string>> = {
  books: sidebarTexts.books,
  loose: sidebarTexts.looseDrafts,
  trash: sidebarTexts.trash,
};

function rowKindOf(doc: StoredDocument): PieceRowKind {
  if (isGone(doc)) return "gone";
  return isInTrash(doc) ? "trashed" : "piece";
}

/**
 * The sidebar (a navigation region "Your drafts"): the way home and "New", the books with their
 * pieces, the loose and set-aside pieces, Trash, a line for the last failure, and the foot. Each
 * row opens its piece or book and has a menu of what can be done with it.
 */
export function Sidebar(props: SidebarProps) {
  const { onNew, expandedProjectIds, setExpandedProjectIds, onOpen, onTrashBusyChange } = props;
  const desk = useEngine();
  const account = useAccount();
  const bookList = useBookList();
  const trashList = useTrashList();
  const library = useLibraryActions();
  const navigate = useNavigate();
  const openLocalId = useMatch(routePaths.desk)?.params.localId ?? null;
  const openProjectId = useMatch(routePaths.project)?.params.projectId ?? null;
  const onTrashPage = useMatch(routePaths.trash) !== null;

  const projects = account.capability("projects");
  const trash = account.capability("trash");
  const deleting = account.capability("delete");
  const limits = account.account?.caps ?? null;

  const { documents } = desk;
  const { active, archived, positions, ensurePositions } = bookList;
  const groups = useMemo(
    () => groupLibrary({ documents, active, archived, positions, projectsAvailable: projects === "available" }),
    [documents, active, archived, positions, projects],
  );
  const [setAsideShown, setSetAsideShown] = useState(false);
  const ready = desk.status === "ready";
  const trashServed = trash === "available";
  const rows = useMemo(
    () => sidebarRows({ groups, ready, expandedProjectIds, setAsideShown, trashServed }),
    [groups, ready, expandedProjectIds, setAsideShown, trashServed],
  );
  const body = useRef<HTMLDivElement>(null);

  // The expanded books keep their order of pieces current.
  useEffect(() => {
    for (const book of active) if (expandedProjectIds.includes(book.id)) void ensurePositions(book);
  }, [active, expandedProjectIds, ensurePositions]);

  const [alert, setAlert] = useState<string | null>(null);
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const [goneToDelete, setGoneToDelete] = useState<string | null>(null);
  const [trashRunning, setTrashRunning] = useState(false);
  // Checked before starting, as two presses can come before the flag re-renders.
  const trashRunningNow = useRef(false);
  const trashBusy = trashRunning || props.trashBusy === true;
  const newButton = useRef<HTMLButtonElement>(null);

  const menuContext: RowMenuContext = {
    online: desk.online,
    projects,
    trash,
    deleting,
    books: groups.books,
    versionsOffered: props.onShowVersions !== undefined,
    trashBusy,
  };

  const documentOf = (localId: string) => documents.find((doc) => doc.localId === localId) ?? null;
  const bookOf = (id: number) => {
    const book = active.find((held) => held.id === id) ?? archived.find((held) => held.id === id);
    return book === undefined ? null : { book, archived: !active.includes(book) };
  };

  function menuOf(target: MenuTarget): { label: string; items: RowMenuItem[] } | null {
    if (target.type === "book") {
      const found = bookOf(target.id);
      return found === null ? null : { label: displayTitle(found.book.title), items: bookMenu(found.archived, menuContext) };
    }
    const doc = documentOf(target.localId);
    if (doc === null) return null;
    const kind = rowKindOf(doc);
    const items =
      kind === "gone" ? gonePieceMenu() : kind === "trashed" ? trashedPieceMenu(doc, menuContext) : pieceMenu(doc, menuContext);
    return { label: displayTitle(doc.title), items };
  }

  const shownMenu = menu === null ? null : menuOf(menu.target);
  // A row that went while its menu was open takes the menu with it.
  useEffect(() => {
    if (menu !== null && shownMenu === null) setMenu(null);
  }, [menu, shownMenu]);

  function openMenu(target: MenuTarget, point: Point): void {
    const found = menuOf(target);
    if (found === null) return;
    setMenu({ target, position: placeMenu(point, { width: window.innerWidth, height: window.innerHeight }, found.items.length) });
  }

  function go(path: string, state?: PieceRouteState): void {
    navigate(path, state === undefined ? undefined : { state });
    onOpen?.();
  }

  async function runTrash(work: () => Promise<void>): Promise<void> {
    if (trashRunningNow.current || props.trashBusy === true) return;
    trashRunningNow.current = true;
    setTrashRunning(true);
    onTrashBusyChange?.(true);
    try {
      await work();
    } finally {
      trashRunningNow.current = false;
      setTrashRunning(false);
      onTrashBusyChange?.(false);
    }
  }

  async function move(doc: StoredDocument, target: number | null): Promise<void> {
    if (doc.id === null) return;
    setAlert(null);
    try {
      await bookList.movePiece(doc.id, target, doc.projectId);
    } catch (reason) {
      setAlert(capSentence(reason, limits, sidebarTexts.moveFailed));
    }
  }

  async function setAside(doc: StoredDocument, archive: boolean): Promise<void> {
    try {
      await desk.archive(doc.localId, archive);
    } catch {
      setAlert(sidebarTexts.setAsideFailed);
    }
  }

  async function changeBook(book: BookRecord, archive: boolean): Promise<void> {
    try {
      await bookList.archiveProject(book.id, archive);
    } catch (reason) {
      setAlert(capSentence(reason, limits, sidebarTexts.bookChangeFailed));
    }
  }

  function runPieceAction(doc: StoredDocument, action: RowMenuAction): void {
    switch (action.type) {
      case "open":
        go(deskPath(doc.localId));
        return;
      case "rename":
        go(deskPath(doc.localId), { caret: "title" });
        return;
      case "move":
        void move(doc, action.target);
        return;
      case "setAside":
        void setAside(doc, action.archived);
        return;
      case "showVersions":
        props.onShowVersions?.(doc.localId);
        onOpen?.();
        return;
      case "trash":
        void runTrash(async () => {
          const { leave } = await library.trashPieceFromDesk(doc.localId);
          if (leave) navigate(routePaths.home);
        });
        return;
      case "delete":
        props.onDeletePiece(doc.localId);
        return;
      case "restore": {
        const target = restoreTargetOfDocument(doc);
        if (target !== null)
          void runTrash(async () => {
            await library.restore(target);
          });
        return;
      }
      case "keep":
        void props.goneActions.keep(doc.localId);
        return;
      case "deleteFromDesk":
        setGoneToDelete(doc.localId);
        return;
    }
  }

  function runBookAction(book: BookRecord, action: RowMenuAction): void {
    switch (action.type) {
      case "open":
        go(projectPath(book.id));
        return;
      case "rename":
        go(`${projectPath(book.id)}?rename=1`);
        return;
      case "setAside":
        void changeBook(book, action.archived);
        return;
      case "trash":
        void runTrash(async () => {
          const onBookPage = openProjectId === String(book.id);
          const { leave } = await library.trashBookFromDesk(book.id, { openLocalId, onBookPage });
          if (leave) navigate(routePaths.home);
        });
        return;
      case "delete":
        props.onDeleteBook(book.id);
        return;
      default:
        return;
    }
  }

  function runAction(target: MenuTarget, action: RowMenuAction): void {
    if (target.type === "book") {
      const found = bookOf(target.id);
      if (found !== null) runBookAction(found.book, action);
      return;
    }
    const doc = documentOf(target.localId);
    if (doc !== null) runPieceAction(doc, action);
  }

  function toggleBook(id: number): void {
    setExpandedProjectIds(
      expandedProjectIds.includes(id) ? expandedProjectIds.filter((held) => held !== id) : [...expandedProjectIds, id],
    );
  }

  const pieceRow = (doc: StoredDocument) => (
    <PieceRow
      doc={doc}
      kind={rowKindOf(doc)}
      current={doc.localId === openLocalId}
      onMenu={(point) => openMenu({ type: "piece", localId: doc.localId }, point)}
      onRename={() => go(deskPath(doc.localId), { caret: "title" })}
      onSetAside={() => {
        if (doc.archivedAt === null) void setAside(doc, true);
      }}
      onOpen={onOpen}
    />
  );

  const bookRow = (book: BookRecord, setAsideBook: boolean) => (
    <BookRow
      book={book}
      current={openProjectId === String(book.id)}
      expanded={setAsideBook ? null : expandedProjectIds.includes(book.id)}
      onToggle={() => toggleBook(book.id)}
      onOpenPage={() => go(projectPath(book.id))}
      onMenu={(point) => openMenu({ type: "book", id: book.id }, point)}
    />
  );

  function renderRow(row: SidebarRow): ReactNode {
    switch (row.type) {
      case "heading":
        return <h2 className="desk-sidebar__heading">{groupHeadings[row.group]}</h2>;
      case "empty":
        return <p className="desk-sidebar__empty">{sidebarTexts.noDraftsYet}</p>;
      case "book":
        return bookRow(row.book, row.setAside);
      case "piece":
        return pieceRow(row.doc);
      case "setAsideToggle":
        return (
          <Button
            variant="quiet"
            className="desk-sidebar__toggle"
            aria-expanded={setAsideShown}
            onPress={() => setSetAsideShown((shown) => !shown)}
          >
            {setAsideToggleLabel(row.count)}
          </Button>
        );
      case "trashButton":
        return (
          <Button
            variant="quiet"
            className="desk-sidebar__trash"
            aria-current={onTrashPage ? "page" : undefined}
            onPress={() => go(routePaths.trash)}
          >
            {trashButtonLabel(trashList.count)}
          </Button>
        );
    }
  }

  const goneDoc = goneToDelete === null ? null : documentOf(goneToDelete);

  return (
    <nav className="desk-sidebar" aria-label={sidebarTexts.region}>
      <div className="desk-sidebar__head">
        <Button
          variant="quiet"
          className="desk-sidebar__wordmark"
          title={sidebarTexts.wordmarkTitle}
          onPress={() => go(routePaths.home)}
        >
          {sidebarTexts.wordmark}
        </Button>
        <Button
          ref={newButton}
          size="small"
          className="desk-sidebar__new"
          data-new-button=""
          title={newButtonTitle()}
          isDisabled={!ready}
          onPress={() => {
            if (newButton.current !== null) onNew(newButton.current.getBoundingClientRect());
          }}
        >
          {sidebarTexts.newButton}
        </Button>
      </div>

      <div ref={body} className="desk-sidebar__body">
        <SidebarRowList rows={rows} scrollRef={body} renderRow={renderRow} />
        <p role="alert" className="desk-sidebar__alert">
          {alert}
        </p>
      </div>

      <SidebarFoot />

      {menu !== null && shownMenu !== null && (
        <RowMenu
          label={shownMenu.label}
          items={shownMenu.items}
          position={menu.position}
          onClose={() => setMenu(null)}
          onAction={(action) => {
            setMenu(null);
            runAction(menu.target, action);
          }}
        />
      )}

      {goneDoc !== null && (
        <DeleteFromDeskDialog
          doc={goneDoc}
          isOpen
          onOpenChange={(open) => {
            if (!open) setGoneToDelete(null);
          }}
          onConfirmed={() => void props.goneActions.remove(goneDoc.localId)}
        />
      )}
    </nav>
  );
}
