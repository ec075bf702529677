import { useNavigate } from "react-router";
import type { PieceKind, StoredDocument } from "../sync";
import { useCommandHandlers } from "./commands";
import type { PieceRouteState } from "./gone/useGoneActions";
import { deskPath } from "./routePaths";
import { sidebarWidths } from "./screen/screenPrefs";
import { useEngine } from "./session";

export interface MainScreenCommandOptions {
  /** The piece of the route, when one is open. */
  openDoc: StoredDocument | null;
  toggleSidebar: () => void;
  setSidebarWidth: (width: number) => void;
  showWebNotice: () => void;
}

/**
 * The desk-wide commands the main screen answers (priority 0, so an open piece's own handlers
 * win): new pieces, saving everything now, closing the window through the desk's close flow,
 * setting the open piece aside, the sidebar's place and width, and where Kovani is on the web.
 */
export function useMainScreenCommands({
  openDoc,
  toggleSidebar,
  setSidebarWidth,
  showWebNotice,
}: MainScreenCommandOptions): void {
  const session = useEngine();
  const navigate = useNavigate();
  const ready = session.status === "ready";

  const create = (kind: PieceKind) => async () => {
    const created = await session.createDocument(kind);
    if (created !== null) navigate(deskPath(created.localId), { state: { caret: "title" } satisfies PieceRouteState });
  };
  const archivable = openDoc !== null && openDoc.deletedAt == null;

  useCommandHandlers({
    "new-poem": ready ? create("poem") : undefined,
    "new-story": ready ? create("story") : undefined,
    "save-now": () => session.flush(),
    "close-window": () => session.closeWindow(),
    quit: () => session.closeWindow(),
    "archive-poem": archivable ? () => session.archive(openDoc.localId, openDoc.archivedAt === null) : undefined,
    "toggle-sidebar": toggleSidebar,
    "sidebar-narrow": () => setSidebarWidth(sidebarWidths.narrow),
    "sidebar-default": () => setSidebarWidth(sidebarWidths.default),
    "sidebar-wide": () => setSidebarWidth(sidebarWidths.wide),
    "kovani-on-the-web": showWebNotice,
  });
}
