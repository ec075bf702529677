import { useState } from "react";
import { Link } from "react-router";
import { Button } from "../../controls";
import { useDeskApi } from "../../service/account/AccountProvider";
import { displayTitle, holdsUnsentWork, textOfDocument, type StoredDocument } from "../../sync";
import { routePaths } from "../routePaths";
import { useDeskPage } from "../deskPage/DeskPageProvider";
import { useEngine } from "../session";
import { StatusLine } from "../statusLine";

/** A piece in Trash, opened from a link or the history: its text, and the way back out. */
export function TrashedView({ doc, inBook }: { doc: StoredDocument; inBook: boolean }) {
  const session = useEngine();
  const { sentence } = useDeskPage();
  const api = useDeskApi();
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState(false);
  const word = doc.kind === "poem" ? "poem" : inBook ? "chapter" : "story";
  const id = doc.id;
  const blocked = !session.online ? "Needs a connection" : null;

  async function restore() {
    if (id === null) return;
    setBusy(true);
    setFailed(false);
    try {
      await api.restoreDraft(id);
      await session.pullDocument(id);
    } catch {
      setFailed(true);
    } finally {
      setBusy(false);
    }
  }

  return (
    <div className="editor-host editor-host--trashed" data-trashed="">
      <h1 className="editor-host__trashed-title">{displayTitle(doc.title)}</h1>
      <p>This {word} is in Trash.</p>
      {holdsUnsentWork(doc) && <p className="meta">In Trash — unsent changes</p>}
      <p className="editor-host__actions">
        <Button
          variant="primary"
          isDisabled={blocked !== null || busy || id === null}
          title={blocked ?? undefined}
          onPress={() => void restore()}
        >
          Restore
        </Button>
        {blocked !== null && <span className="meta"> {blocked}</span>}
        <Link to={routePaths.trash}>See Trash</Link>
      </p>
      {failed && <p role="alert">Could not restore it just now. Try again in a moment.</p>}
      <div className="editor-host__plain">{textOfDocument(doc.contentJson)}</div>
      <div className="editor-host__status">
        <StatusLine sentence={sentence} online={session.online} />
      </div>
    </div>
  );
}
