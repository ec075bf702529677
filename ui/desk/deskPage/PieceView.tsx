import { useEffect } from "react";
import { Link, useLocation, useNavigate, useParams } from "react-router";
import { Button } from "../../controls";
import { isGone } from "../../sync";
import { EditorHost, type OpenFocus } from "../editorHost/EditorHost";
import { TrashedView } from "../editorHost/TrashedView";
import type { PieceRouteState } from "../gone/useGoneActions";
import { routePaths } from "../routePaths";
import { useEngine } from "../session";

/** The route of one piece: its writing view, or why it cannot be shown. */
export function PieceView() {
  const { localId = "" } = useParams();
  const location = useLocation();
  const navigate = useNavigate();
  const session = useEngine();
  const ready = session.status === "ready";
  const doc = ready ? session.storedDocument(localId) : null;
  const { openLease } = session;

  // While it is on screen the piece is open: it stays listed, and is not pruned.
  useEffect(() => {
    if (!ready) return;
    const lease = openLease(localId);
    return () => lease.release();
  }, [ready, localId, openLease]);

  const focus: OpenFocus = (location.state as PieceRouteState | null)?.caret ?? null;
  let content;
  if (!ready) {
    // The desk's own line says it is opening, or why it cannot.
    content = <h1 className="visually-hidden">Desk</h1>;
  } else if (doc !== null && doc.deletedAt != null && !isGone(doc)) {
    content = <TrashedView doc={doc} inBook={doc.projectId !== null} />;
  } else if (doc !== null) {
    content = <EditorHost key={doc.localId} doc={doc} focus={focus} />;
  } else if (session.isKept(localId)) {
    content = <div className="editor-host" aria-busy="true" />;
  } else {
    content = (
      <div className="editor-host editor-host--missing">
        <p>That draft is not on this device.</p>
        <Button onPress={() => navigate(routePaths.home)}>Back to your desk</Button>
      </div>
    );
  }
  return (
    <section data-route="desk" data-local-id={localId}>
      <nav className="piece-nav" aria-label="Desk">
        <Link to={routePaths.home}>Your desk</Link>
      </nav>
      {content}
    </section>
  );
}
