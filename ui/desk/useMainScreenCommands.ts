import type { StoredDocument } from "../sync";
import { useCommandHandlers } from "./commands";
import { useNewPiece } from "./newMenu";
import { sidebarWidths } from "./screen/screenPrefs";
import { useEngine } from "./session";

export interface MainScreenCommandOptions {
  /** The piece of the route, when one is open. */
  openDoc: StoredDocument | null;
  toggleSidebar: () => void;
  setSidebarWidth: (width: number) => void;
  showWebNotice: () => void;
  openNewMenu: () => void;
  toggleQuickOpen: () => void;
  openNewBook: () => void;
  /** Absent while the open piece cannot be deleted (see the menu state). */
  deletePiece?: () => void;
}

/**
 * The desk-wide commands the main screen answers (priority 0, so an open piece's own handlers
 * win): new pieces and books, quick open, saving everything now, closing the window through the
 * desk's close flow, setting the open piece aside or deleting it, the sidebar's place and width,
 * and where Kovani is on the web.
 */
export function useMainScreenCommands(options: MainScreenCommandOptions): void {
  const { openDoc, toggleSidebar, setSidebarWidth } = options;
  const session = useEngine();
  const newPiece = useNewPiece();
  const archivable = openDoc !== null && openDoc.deletedAt == null;

  useCommandHandlers({
    new: options.openNewMenu,
    "new-poem": newPiece.ready ? () => newPiece.create("poem") : undefined,
    "new-story": newPiece.ready ? () => newPiece.create("story") : undefined,
    "new-project": options.openNewBook,
    "quick-open": options.toggleQuickOpen,
    "save-now": () => session.flush(),
    "close-window": () => session.closeWindow(),
    quit: () => session.closeWindow(),
    "archive-poem": archivable ? () => session.archive(openDoc.localId, openDoc.archivedAt === null) : undefined,
    "delete-piece": options.deletePiece,
    "toggle-sidebar": toggleSidebar,
    "sidebar-narrow": () => setSidebarWidth(sidebarWidths.narrow),
    "sidebar-default": () => setSidebarWidth(sidebarWidths.default),
    "sidebar-wide": () => setSidebarWidth(sidebarWidths.wide),
    "kovani-on-the-web": options.showWebNotice,
  });
}
