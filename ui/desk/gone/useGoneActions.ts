import { useMemo } from "react";
import { useNavigate } from "react-router";
import { deskPath, routePaths } from "../routePaths";
import { DeskApiError, type DeskApi } from "../../service";
import { useDeskApi } from "../../service/account/AccountProvider";
import { useDeskPage } from "../deskPage/DeskPageProvider";
import { useEngine, type EngineContextValue } from "../session";
import {
  closeGone,
  deleteGoneFromDesk,
  keepGone,
  restoreFiling,
  type CloseOutcome,
  type FilingLibrary,
  type GoneView,
  type KeepOutcome,
} from "./goneFlows";
import { deleteSentence, filingSentence, keepSentence } from "./goneMessages";

/**
 * Where the caret goes when a piece opens: the new piece of a keep takes it at the end of the
 * text, a piece just made takes it in its title.
 */
export interface PieceRouteState {
  caret?: "end" | "title";
}

function filingLibrary(api: DeskApi, adoptFiling: EngineContextValue["adoptFiling"]): FilingLibrary {
  return {
    async bookIsAvailable(projectId) {
      try {
        const { project } = await api.getProject(projectId);
        return project.deletedAt == null;
      } catch (reason) {
        if (reason instanceof DeskApiError && reason.status === 404) return false;
        throw reason;
      }
    },
    async moveIntoBook(id, projectId) {
      const { document } = await api.movePiece(id, projectId);
      return { projectId: document.projectId, updatedAt: document.updatedAt };
    },
    async setForm(id, formSlug) {
      await api.setForm(id, formSlug);
    },
    async adoptFiling(entry) {
      await adoptFiling([entry]);
    },
  };
}

/** The gone-piece actions of the desk's views, with their sentences said where the writer reads them. */
export function useGoneActions() {
  const engine = useEngine();
  const api = useDeskApi();
  const page = useDeskPage();
  const navigate = useNavigate();
  const { keepAsNew, storedDocument, deleteGone, whenCreated, adoptFiling } = engine;

  return useMemo(() => {
    const desk = { keepAsNew, storedDocument, deleteGone, whenCreated };
    const library = filingLibrary(api, adoptFiling);
    const view: GoneView = {
      handOverOf: page.handOverOf,
      openInPlace: (localId) => navigate(deskPath(localId), { replace: true, state: { caret: "end" } satisfies PieceRouteState }),
      leaveForDesk: (localId) => {
        navigate(routePaths.home);
        return page.whenLetGo(localId);
      },
      setTimeout: (run, ms) => setTimeout(run, ms),
      clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    };
    return {
      /** A failed keep of the open piece is for its banner; every other outcome is said in the notice line. */
      async keep(localId: string): Promise<KeepOutcome> {
        const wasOpen = page.handOverOf(localId) !== null;
        const result = await keepGone(localId, desk, view);
        // The open piece's keep moved the writer to the new piece: its sentences belong there.
        const route = wasOpen && result.outcome === "kept" ? deskPath(result.kept.localId) : undefined;
        if (!(result.outcome === "failed" && wasOpen)) page.say(keepSentence(result), { route });
        if (result.outcome === "kept") {
          void restoreFiling(result.kept, desk, library).then((filed) => {
            const sentence = filingSentence(filed);
            if (sentence !== null) page.say(sentence, { route });
          });
        }
        return result;
      },
      /** After the writer confirmed. */
      async remove(localId: string): Promise<void> {
        const wasOpen = page.handOverOf(localId) !== null;
        const said = deleteSentence(await deleteGoneFromDesk(localId, desk, view));
        if ("alert" in said) window.alert(said.alert);
        else page.say(said.notice, { route: wasOpen ? routePaths.home : undefined });
      },
      close: (localId: string): Promise<CloseOutcome> => closeGone(localId, view),
    };
  }, [keepAsNew, storedDocument, deleteGone, whenCreated, adoptFiling, api, page, navigate]);
}
