import { useCallback, useEffect, useMemo, useRef, useState, type CSSProperties, type ReactNode } from "react";
import { useLocation, useMatch, useNavigate } from "react-router";
import { Button } from "../controls";
import { shortcutLabel } from "../platform/platformKind";
import { lengthLimit } from "../sync";
import { useDeskCommands } from "./commands";
import { ConflictPanel, keepMine, takeTheirs } from "./conflict";
import { deskPath, routePaths } from "./routePaths";
import { useAccount } from "../service/account/AccountProvider";
import { AccountFooter } from "./screen/AccountFooter";
import { frameLayout, conflictPanelWidth, type ScreenPrefs, type SetScreenPrefs } from "./screen/screenPrefs";
import { ScreenReportsContext, type ScreenReports } from "./screen/screenReports";
import { SidebarList } from "./screen/SidebarList";
import { WebNotice } from "./screen/WebNotice";
import { useEngine } from "./session";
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

/** The piece last open comes back once per desk, when the desk opens on its home page. */
function useLastOpenPiece(prefs: ScreenPrefs, setPrefs: SetScreenPrefs, openLocalId: string | null) {
  const session = useEngine();
  const navigate = useNavigate();
  const location = useLocation();
  const restored = useRef(false);
  useEffect(() => {
    if (openLocalId !== null && prefs.ready) setPrefs({ lastOpenLocalId: openLocalId });
  }, [openLocalId, prefs.ready, setPrefs]);
  useEffect(() => {
    if (restored.current || !prefs.ready || session.status !== "ready") return;
    restored.current = true;
    const last = prefs.lastOpenLocalId;
    if (location.pathname !== routePaths.home || last === null) return;
    if (session.documents.some((doc) => doc.localId === last && doc.deletedAt == null))
      navigate(deskPath(last), { replace: true });
  }, [prefs.ready, prefs.lastOpenLocalId, session.status, session.documents, location.pathname, navigate]);
}

export interface MainScreenProps {
  prefs: ScreenPrefs;
  setPrefs: SetScreenPrefs;
  children: ReactNode;
}

/**
 * The frame of the signed-in desk: the sidebar (or its rail), the routed page and the side
 * panel, with the screen's commands and the conflict panel of the open piece.
 */
export function MainScreen({ prefs, setPrefs, children }: MainScreenProps) {
  const session = useEngine();
  const books = useAccount().capability("books");
  const { bus } = useDeskCommands();
  const windowWidth = useWindowWidth();
  const [sidebarOverlay, setSidebarOverlay] = useState(false);
  const [webNotice, setWebNotice] = useState(false);
  const [trimming, setTrimming] = useState<string | null>(null);
  const routeLocalId = useMatch(routePaths.desk)?.params.localId ?? null;
  const openDoc = routeLocalId === null ? null : (session.documents.find((doc) => doc.localId === routeLocalId) ?? null);

  const conflicted = openDoc !== null && openDoc.syncState === "conflict" && openDoc.conflict !== null ? openDoc : null;
  const panelWidth = conflicted !== null ? conflictPanelWidth(windowWidth) : null;
  const layout = frameLayout(windowWidth, prefs, panelWidth);

  useMainScreenCommands({
    openDoc,
    toggleSidebar: () => {
      if (layout.narrow) setSidebarOverlay((shown) => !shown);
      else setPrefs({ sidebarCollapsed: !prefs.sidebarCollapsed });
    },
    setSidebarWidth: (sidebarWidth) => setPrefs({ sidebarWidth, sidebarCollapsed: false }),
    showWebNotice: () => setWebNotice(true),
  });
  useLastOpenPiece(prefs, setPrefs, openDoc === null || openDoc.deletedAt != null ? null : openDoc.localId);

  // Opening a piece closes the overlay sidebar.
  useEffect(() => setSidebarOverlay(false), [routeLocalId]);

  // Escape, when nobody else took it, closes what floats over the page, one thing at a time.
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
          <aside className="sidebar-slot" style={{ width: prefs.sidebarWidth }}>
            <SidebarList />
            <AccountFooter />
          </aside>
        )}
        <div className="app-shell__page">{children}</div>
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
            <SidebarList onOpen={() => setSidebarOverlay(false)} />
            <AccountFooter />
          </aside>
        )}
        {webNotice && <WebNotice onClose={() => setWebNotice(false)} />}
      </div>
    </ScreenReportsContext.Provider>
  );
}
