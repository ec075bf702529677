import { useState } from "react";
import { useNavigate } from "react-router";
import { Button } from "../../controls";
import { deskPath } from "../routePaths";
import { displayTitle, isGone, type PieceKind, type StoredDocument } from "../../sync";
import { DeleteFromDesk } from "../gone/DeleteFromDesk";
import { GONE_CHIP, KEEP_ACTION, goneRowMarker, keepActionName } from "../gone/goneMessages";
import { useGoneActions } from "../gone/useGoneActions";
import { useEngine } from "../session";

/** How each sync state reads in the list. */
const syncStateLabels: Record<string, string> = {
  synced: "Synced",
  pending: "Waiting to send",
  syncing: "Sending…",
  conflict: "Conflict",
  error: "Not sent",
};

/** A gone piece's row: its chip, where its words are, and what can be done with it. */
function GoneRowTail({ doc }: { doc: StoredDocument }) {
  const actions = useGoneActions();
  return (
    <>
      <span className="meta" data-gone-chip="">
        {" "}
        · {GONE_CHIP} · {goneRowMarker(doc)}
      </span>
      <Button size="small" aria-label={keepActionName(doc)} onPress={() => void actions.keep(doc.localId)}>
        {KEEP_ACTION}
      </Button>
      <DeleteFromDesk doc={doc} size="small" onConfirmed={() => void actions.remove(doc.localId)} />
    </>
  );
}

/** The home view: the pieces on the desk and the buttons that start new ones. */
export function HomeView() {
  const engine = useEngine();
  const navigate = useNavigate();
  const [creating, setCreating] = useState(false);

  async function create(kind: PieceKind) {
    setCreating(true);
    try {
      const doc = await engine.createDocument(kind);
      if (doc !== null) navigate(deskPath(doc.localId));
    } finally {
      setCreating(false);
    }
  }

  const ready = engine.status === "ready";
  return (
    <section data-route="home">
      <h1>Your desk</h1>
      <div className="desk-home__actions">
        <Button data-new-piece="poem" isDisabled={!ready || creating} onPress={() => void create("poem")}>
          New poem
        </Button>
        <Button data-new-piece="story" isDisabled={!ready || creating} onPress={() => void create("story")}>
          New story
        </Button>
      </div>
      <ul className="desk-home__pieces">
        {engine.documents.map((doc) => (
          <li
            key={doc.localId}
            data-piece-row=""
            data-local-id={doc.localId}
            data-kind={doc.kind}
            data-sync-state={doc.syncState}
          >
            <a
              href={deskPath(doc.localId)}
              onClick={(event) => {
                event.preventDefault();
                navigate(deskPath(doc.localId));
              }}
            >
              {displayTitle(doc.title)}
            </a>
            {isGone(doc) ? (
              <GoneRowTail doc={doc} />
            ) : (
              <span className="meta"> · {syncStateLabels[doc.syncState] ?? doc.syncState}</span>
            )}
          </li>
        ))}
      </ul>
    </section>
  );
}
