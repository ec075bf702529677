import { useCallback, useEffect, useMemo, useRef, useState, type CSSProperties, type ReactNode } from "react";
import { useLocation, useMatch, useNavigate } from "react-router";
import { Button } from "../controls";
import { shortcutLabel } from "../platform/platformKind";
import { capabilityGate } from "../service/account/capabilities";
import { useAccount } from "../service/account/AccountProvider";
import { isGone, lengthLimit, type StoredDocument } from "../sync";
import { useDeskCommands, usePublishMenuState } from "./commands";
import { ConflictPanel, keepMine, takeTheirs } from "./conflict";
import { DeskPageProvider, DeskStatusLine } from "./deskPage";
import { useGoneActions } from "./gone/useGoneActions";
import { needsResolving, useLibraryActions } from "./library";
import { DeleteDialog, NewBookDialog, TrashNoticeView, type DeleteTarget } from "./libraryDialogs";
import { NewMenu } from "./newMenu";
import { QuickOpen } from "./quickOpen";
import { deskPath, routePaths } from "./routePaths";
import { frameLayout, conflictPanelWidth, type ScreenPrefs, type SetScreenPrefs } from "./screen/screenPrefs";
import { ScreenReportsContext, type ScreenReports } from "./screen/screenReports";
import { WebNotice } from "./screen/WebNotice";
import { useEngine } from "./session";
import { Sidebar, SidebarHandle } from "./sidebar";
import { useMainScreenCommands } from "./useMainScreenCommands";

/** The window's inner width, followed on resize. */
function useWindowWidth(): number {
  const [width, setWidth] = useState(() => (typeof window === "undefined" ? 1100 : window.innerWidth));
  useEffect(() => {
    const follow = () => setWidth(window.innerWidth);
    window.addEventListener("resize", follow);
    return () => window.removeEventListener("resize", follow);
  }, []);
  return width;
}

/**
 * The piece last open comes back once per desk, when the desk opens on its home page. An online
 * desk first hears from the service, so that a piece deleted forever meanwhile is not reopened.
 */
function useLastOpenPiece(prefs: ScreenPrefs, setPrefs: SetScreenPrefs, openLocalId: string | null) {
  const session = useEngine();
  const navigate = useNavigate();
  const location = useLocation();
  const restored = useRef(false);
  const [pulled, setPulled] = useState(false);
  const { onPulled } = session;
  useEffect(() => onPulled(() => setPulled(true)), [onPulled]);
  useEffect(() => {
    if (openLocalId !== null && prefs.ready) setPrefs({ lastOpenLocalId: openLocalId });
  }, [openLocalId, prefs.ready, setPrefs]);
  useEffect(() => {
    if (restored.current || !prefs.ready || session.status !== "ready") return;
    if (session.online && !pulled) return;
    restored.current = true;
    const last = prefs.lastOpenLocalId;
    if (location.pathname !== routePaths.home || last === null) return;
    if (session.documents.some((doc) => doc.localId === last && doc.deletedAt == null && !isGone(doc)))
      navigate(deskPath(last), { replace: true });
  }, [
    prefs.ready,
    prefs.lastOpenLocalId,
    session.status,
    session.online,
    pulled,
    session.documents,
    location.pathname,
    navigate,
  ]);
}

export interface MainScreenProps {
  prefs: ScreenPrefs;
  setPrefs: SetScreenPrefs;
  children: ReactNode;
}

/** Where the New menu opens for the shortcut: under the first New button on screen, if any. */
function visibleNewButton(): DOMRect | null {
  for (const button of document.querySelectorAll<HTMLElement>("[data-new-button], [data-new-menu-button]")) {
    const rect = button.getBoundingClientRect();
    if (rect.width > 0 && rect.height > 0) return rect;
  }
  return null;
}

/** Whether the open piece may be deleted or moved to Trash from the menu. */
function deletable(
  doc: StoredDocument | null,
  deleteCapability: ReturnType<ReturnType<typeof useAccount>["capability"]>,
  online: boolean,
) {
  return (
    doc !== null &&
    doc.id !== null &&
    doc.deletedAt == null &&
    !needsResolving(doc) &&
    capabilityGate(deleteCapability, online) === null
  );
}

/**
 * The frame of the signed-in desk: the sidebar (or its rail), the routed page and the side
 * panel, with the screen's commands, the conflict panel of the open piece, and the overlays the
 * screen hosts (the New menu, quick open, the library's dialogs and notices).
 */
export function MainScreen(props: MainScreenProps) {
  return (
    <DeskPageProvider>
      <MainScreenFrame {...props} />
    </DeskPageProvider>
  );
}

function MainScreenFrame({ prefs, setPrefs, children }: MainScreenProps) {
  const session = useEngine();
  const account = useAccount();
  const books = account.capability("books");
  const { bus } = useDeskCommands();
  const navigate = useNavigate();
  const goneActions = useGoneActions();
  const library = useLibraryActions();
  const windowWidth = useWindowWidth();
  const [sidebarOverlay, setSidebarOverlay] = useState(false);
  const [sidebarPreview, setSidebarPreview] = useState<number | null>(null);
  const [webNotice, setWebNotice] = useState(false);
  const [newMenu, setNewMenu] = useState<{ anchor: DOMRect | null } | null>(null);
  const [quickOpen, setQuickOpen] = useState(false);
  const [newBook, setNewBook] = useState(false);
  const [deleteTarget, setDeleteTarget] = useState<DeleteTarget | null>(null);
  const [trashBusy, setTrashBusy] = useState(false);
  const [trimming, setTrimming] = useState<string | null>(null);
  const routeLocalId = useMatch(routePaths.desk)?.params.localId ?? null;
  const openDoc = routeLocalId === null ? null : (session.documents.find((doc) => doc.localId === routeLocalId) ?? null);

  const conflicted = openDoc !== null && openDoc.syncState === "conflict" && openDoc.conflict !== null ? openDoc : null;
  const panelWidth = conflicted !== null ? conflictPanelWidth(windowWidth) : null;
  const sidebarWidth = sidebarPreview ?? prefs.sidebarWidth;
  const layout = frameLayout(windowWidth, { ...prefs, sidebarWidth }, panelWidth);

  const trashServed = account.capability("trash") === "available";
  const canDelete = !trashBusy && deletable(openDoc, account.capability("delete"), session.online);
  const deleteOpenPiece = async (doc: StoredDocument) => {
    if (!trashServed) {
      setDeleteTarget({ type: "piece", localId: doc.localId });
      return;
    }
    setTrashBusy(true);
    try {
      const { leave } = await library.trashPieceFromDesk(doc.localId);
      if (leave) navigate(routePaths.home);
    } finally {
      setTrashBusy(false);
    }
  };

  useMainScreenCommands({
    openDoc,
    toggleSidebar: () => {
      if (layout.narrow) setSidebarOverlay((shown) => !shown);
      else setPrefs({ sidebarCollapsed: !prefs.sidebarCollapsed });
    },
    setSidebarWidth: (width) => setPrefs({ sidebarWidth: width, sidebarCollapsed: false }),
    showWebNotice: () => setWebNotice(true),
    openNewMenu: () => setNewMenu({ anchor: visibleNewButton() }),
    toggleQuickOpen: () => setQuickOpen((shown) => !shown),
    openNewBook: () => setNewBook(true),
    deletePiece: canDelete && openDoc !== null ? () => void deleteOpenPiece(openDoc) : undefined,
  });
  usePublishMenuState("screen", {
    trashServed,
    deletePiece: canDelete,
    newItems: {
      poem: session.status === "ready",
      story: session.status === "ready",
      book: capabilityGate(account.capability("projects"), session.online) === null,
    },
  });
  useLastOpenPiece(prefs, setPrefs, openDoc === null || openDoc.deletedAt != null ? null : openDoc.localId);

  // Opening a piece closes the overlay sidebar.
  useEffect(() => setSidebarOverlay(false), [routeLocalId]);

  // Escape, when nobody else took it, closes what floats over the page, one thing at a time
  // (quick open and the New menu close themselves).
  useEffect(() => {
    if (!webNotice && !sidebarOverlay) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented) return;
      event.preventDefault();
      if (webNotice) setWebNotice(false);
      else setSidebarOverlay(false);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [webNotice, sidebarOverlay]);

  const reports = useMemo<ScreenReports>(
    () => ({
      reportTrimming: (localId, isTrimming) =>
        setTrimming((current) => (isTrimming ? localId : current === localId ? null : current)),
    }),
    [],
  );

  const { handOverOf, storedDocument, resolveConflict } = session;
  const conflictActions = useCallback(
    (localId: string, limit: number) => {
      const deps = { handOverOf, storedDocument, resolveConflict, limit };
      return { keep: () => keepMine(deps, localId), takeTheirs: () => takeTheirs(deps, localId) };
    },
    [handOverOf, storedDocument, resolveConflict],
  );

  const shellStyle = {
    "--notice-left": `${layout.noticeLeft}px`,
    "--notice-right": `${layout.noticeRight}px`,
    ...(layout.overlayPanels && panelWidth !== null ? { "--panel-overlay-width": `${panelWidth}px` } : {}),
  } as CSSProperties;

  const railLabel = `Show your drafts (${shortcutLabel("\\")})`;
  let panel: ReactNode = null;
  if (conflicted !== null) {
    const limit = lengthLimit(conflicted.kind, books);
    const actions = conflictActions(conflicted.localId, limit);
    panel = (
      <ConflictPanel
        key={conflicted.localId}
        piece={conflicted}
        textOnScreen={conflicted.contentJson}
        limit={limit}
        editorTrimming={trimming === conflicted.localId}
        keepMine={actions.keep}
        takeTheirs={actions.takeTheirs}
      />
    );
  }

  const sidebar = (onOpen?: () => void) => (
    <Sidebar
      onNew={(anchor) => setNewMenu({ anchor })}
      expandedProjectIds={prefs.expandedProjectIds}
      setExpandedProjectIds={(expandedProjectIds) => setPrefs({ expandedProjectIds })}
      onDeletePiece={(localId) => setDeleteTarget({ type: "piece", localId })}
      onDeleteBook={(projectId) => setDeleteTarget({ type: "book", projectId })}
      goneActions={goneActions}
      onOpen={onOpen}
      trashBusy={trashBusy}
      onTrashBusyChange={setTrashBusy}
    />
  );

  return (
    <ScreenReportsContext.Provider value={reports}>
      <div className="app-shell main-screen" style={shellStyle} data-narrow={layout.narrow ? "true" : "false"}>
        {layout.rail ? (
          <div className="rail">
            <Button
              variant="quiet"
              className="rail__show"
              aria-label={railLabel}
              title={railLabel}
              onPress={() => bus.run("toggle-sidebar")}
            >
              ≡
            </Button>
          </div>
        ) : (
          <>
            <aside className="sidebar-slot" style={{ width: sidebarWidth }}>
              {sidebar()}
            </aside>
            <SidebarHandle
              width={prefs.sidebarWidth}
              setWidth={(width) => setPrefs({ sidebarWidth: width })}
              onPreview={setSidebarPreview}
            />
          </>
        )}
        <div className="app-shell__page">
          {children}
          <DeskStatusLine />
        </div>
        {panel !== null && (
          <aside
            className={`panel-slot${layout.overlayPanels ? " panel-slot--overlay" : ""}`}
            style={{ width: panelWidth ?? undefined }}
            data-panel="conflict"
          >
            {panel}
          </aside>
        )}
        {layout.narrow && sidebarOverlay && (
          <aside className="sidebar-slot sidebar-slot--overlay" style={{ width: prefs.sidebarWidth }}>
            {sidebar(() => setSidebarOverlay(false))}
          </aside>
        )}
        {newMenu !== null && (
          <NewMenu anchor={newMenu.anchor} onClose={() => setNewMenu(null)} onNewBook={() => setNewBook(true)} />
        )}
        <QuickOpen open={quickOpen} onClose={() => setQuickOpen(false)} />
        <NewBookDialog open={newBook} onClose={() => setNewBook(false)} />
        <DeleteDialog target={deleteTarget} onClose={() => setDeleteTarget(null)} />
        <TrashNoticeView />
        {webNotice && <WebNotice onClose={() => setWebNotice(false)} />}
      </div>
    </ScreenReportsContext.Provider>
  );
}
