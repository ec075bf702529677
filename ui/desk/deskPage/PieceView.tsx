import { Editor } from "@tiptap/core";
import { useEffect, useRef, useState } from "react";
import { Link, useParams } from "react-router";
import { useAccount } from "../../service/account/AccountProvider";
import { cutTypedTitle, titleFieldText, type DocumentChange, type StoredDocument } from "../../sync";
import { editorExtensions } from "../editor";
import { useEngine } from "../session";

/** Typing settles for this long before the change goes to the desk. */
export const EDIT_DEBOUNCE_MS = 400;

/** A plain editor over one stored piece: the title field and the text. */
function PieceEditor({ doc }: { doc: StoredDocument }) {
  const engine = useEngine();
  const books = useAccount().capability("books");
  const [title, setTitle] = useState(() => titleFieldText(doc.title));
  const host = useRef<HTMLDivElement | null>(null);
  const pending = useRef<DocumentChange | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // Whether typing is not yet in the desk's store: waiting out the pause, or being stored.
  const [unsent, setUnsent] = useState(false);
  const storing = useRef(0);
  const edit = useRef(engine.edit);
  edit.current = engine.edit;

  const localId = doc.localId;
  const send = useRef(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    const change = pending.current;
    pending.current = null;
    if (change === null) return;
    storing.current += 1;
    void edit.current(localId, change)
      .catch(() => undefined)
      .finally(() => {
        storing.current -= 1;
        if (storing.current === 0 && pending.current === null) setUnsent(false);
      });
  });

  const queue = (change: DocumentChange) => {
    pending.current = { ...pending.current, ...change };
    setUnsent(true);
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(() => send.current(), EDIT_DEBOUNCE_MS);
  };
  const queueRef = useRef(queue);
  queueRef.current = queue;

  // One editor per piece, made with what the piece held when it opened.
  const initial = useRef({ content: doc.contentJson, kind: doc.kind, books });
  useEffect(() => {
    const element = host.current;
    if (element === null) return;
    const editor = new Editor({
      element,
      extensions: editorExtensions(initial.current.kind, initial.current.books),
      content: initial.current.content as Record<string, unknown>,
      onUpdate: ({ editor: current }) => queueRef.current({ contentJson: current.getJSON() }),
    });
    const flushOnLeave = send.current;
    return () => {
      flushOnLeave();
      editor.destroy();
    };
  }, [localId]);

  return (
    <>
      <input
        type="text"
        className="desk-piece__title"
        data-title-field=""
        aria-label="Title"
        placeholder="Untitled"
        value={title}
        onChange={(event) => {
          const typed = cutTypedTitle(event.target.value);
          setTitle(typed);
          queue({ title: typed });
        }}
      />
      <div className="desk-piece__editor" data-editor="" data-kind={doc.kind} data-unsent={unsent ? "true" : "false"} ref={host} />
    </>
  );
}

/** The desk view of one piece. */
export function PieceView() {
  const { localId = "" } = useParams();
  const engine = useEngine();
  const doc = engine.status === "ready" ? engine.storedDocument(localId) : null;
  return (
    <section data-route="desk" data-local-id={localId}>
      <h1>Desk</h1>
      <p>
        <Link to="/">Your desk</Link>
      </p>
      {doc !== null ? (
        <PieceEditor key={doc.localId} doc={doc} />
      ) : (
        engine.status === "ready" && <p className="meta">This piece is not on this desk.</p>
      )}
    </section>
  );
}
