import { useNavigate } from "react-router";
import type { PieceKind } from "../sync";
import { useCommandHandlers } from "./commands";
import type { PieceRouteState } from "./gone/useGoneActions";
import { deskPath } from "./routePaths";
import { useEngine } from "./session";

/**
 * The desk-wide commands the main screen answers (priority 0, so an open piece's own handlers
 * win): new pieces, saving everything now, and closing the window through the desk's close flow.
 */
export function useMainScreenCommands(): void {
  const session = useEngine();
  const navigate = useNavigate();
  const ready = session.status === "ready";

  const create = (kind: PieceKind) => async () => {
    const created = await session.createDocument(kind);
    if (created !== null) navigate(deskPath(created.localId), { state: { caret: "title" } satisfies PieceRouteState });
  };

  useCommandHandlers({
    "new-poem": ready ? create("poem") : undefined,
    "new-story": ready ? create("story") : undefined,
    "save-now": () => session.flush(),
    "close-window": () => session.closeWindow(),
    quit: () => session.closeWindow(),
  });
}
