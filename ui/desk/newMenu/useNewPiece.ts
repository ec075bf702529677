import { useCallback } from "react";
import { useNavigate } from "react-router";
import type { PieceKind } from "../../sync";
import type { PieceRouteState } from "../gone/useGoneActions";
import { deskPath } from "../routePaths";
import { useEngine } from "../session";

export interface NewPiece {
  /** New pieces can be made once the desk session is ready. */
  ready: boolean;
  /** Makes an empty loose piece of the kind and opens it with its title field focused. */
  create(kind: PieceKind): Promise<void>;
}

/** Starting a new poem or story, as the New menu and the new-piece commands do it. */
export function useNewPiece(): NewPiece {
  const { status, createDocument } = useEngine();
  const navigate = useNavigate();
  const create = useCallback(
    async (kind: PieceKind) => {
      const created = await createDocument(kind);
      if (created !== null) navigate(deskPath(created.localId), { state: { caret: "title" } satisfies PieceRouteState });
    },
    [createDocument, navigate],
  );
  return { ready: status === "ready", create };
}
