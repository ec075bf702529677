import { Editor } from "@tiptap/core";
import { useEffect, useRef, useState } from "react";
import { Link, useLocation, useParams } from "react-router";
import { useAccount } from "../../service/account/AccountProvider";
import { cutTypedTitle, documentsEqual, isGone, titleFieldText, type DocumentChange, type StoredDocument } from "../../sync";
import { editorExtensions } from "../editor";
import { GoneBanner } from "../gone/GoneBanner";
import { HandOverFailedError } from "../gone/handOver";
import type { PieceRouteState } from "../gone/useGoneActions";
import { useEngine } from "../session";
import { useDeskPage } from "./DeskPageProvider";

/** Typing settles for this long before the change goes to the desk. */
export const EDIT_DEBOUNCE_MS = 400;

/** A plain editor over one stored piece: the title field and the text. */
function PieceEditor({ doc, caretAtEnd }: { doc: StoredDocument; caretAtEnd: boolean }) {
  const engine = useEngine();
  const page = useDeskPage();
  const books = useAccount().capability("books");
  const [title, setTitle] = useState(() => titleFieldText(doc.title));
  const host = useRef<HTMLDivElement | null>(null);
  const editorRef = useRef<Editor | null>(null);
  const pending = useRef<DocumentChange | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // Whether typing is not yet in the desk's store: waiting out the pause, or being stored.
  const [unsent, setUnsent] = useState(false);
  const storing = useRef(0);
  // Stores run one after another, so that the last keystrokes land last.
  const stored = useRef<Promise<void>>(Promise.resolve());
  const lastStoreFailed = useRef(false);
  // The revision of the stored piece this screen last took in.
  const typedOnRev = useRef(doc.serverRev);
  const edit = useRef(engine.edit);
  edit.current = engine.edit;

  const localId = doc.localId;
  const send = useRef((): Promise<void> => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    const change = pending.current;
    pending.current = null;
    if (change === null) return stored.current;
    storing.current += 1;
    const rev = typedOnRev.current;
    stored.current = stored.current
      .then(() => edit.current(localId, change, { typedOnRev: rev }))
      .then(
        () => void (lastStoreFailed.current = false),
        () => void (lastStoreFailed.current = true),
      )
      .finally(() => {
        storing.current -= 1;
        if (storing.current === 0 && pending.current === null) setUnsent(false);
      });
    return stored.current;
  });

  const queue = (change: DocumentChange) => {
    pending.current = { ...pending.current, ...change };
    setUnsent(true);
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(() => void send.current(), EDIT_DEBOUNCE_MS);
  };
  const queueRef = useRef(queue);
  queueRef.current = queue;

  // The hand-over: commits the last keystrokes at once for whatever needs them.
  useEffect(
    () =>
      page.registerOpenPiece(localId, async () => {
        await send.current();
        if (lastStoreFailed.current) throw new HandOverFailedError("not_saved");
      }),
    [page, localId],
  );

  // One editor per piece, made with what the piece held when it opened.
  const initial = useRef({ content: doc.contentJson, kind: doc.kind, books, caretAtEnd });
  useEffect(() => {
    const element = host.current;
    if (element === null) return;
    const editor = new Editor({
      element,
      extensions: editorExtensions(initial.current.kind, initial.current.books),
      content: initial.current.content as Record<string, unknown>,
      onUpdate: ({ editor: current }) => queueRef.current({ contentJson: current.getJSON() }),
    });
    editorRef.current = editor;
    if (initial.current.caretAtEnd) editor.commands.focus("end");
    const flushOnLeave = send.current;
    return () => {
      void flushOnLeave();
      editorRef.current = null;
      editor.destroy();
    };
  }, [localId]);

  // New versions from elsewhere are taken in while the writer has nothing unsent here.
  const latest = useRef(doc);
  latest.current = doc;
  useEffect(() => {
    const editor = editorRef.current;
    const current = latest.current;
    if (editor === null || current.dirty || pending.current !== null || storing.current > 0) return;
    typedOnRev.current = current.serverRev;
    if (!documentsEqual(editor.getJSON(), current.contentJson)) {
      editor.commands.setContent(current.contentJson as Record<string, unknown>, { emitUpdate: false });
    }
    setTitle(titleFieldText(current.title));
  }, [doc.serverRev, doc.updatedAt, doc.title, doc.dirty]);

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
      <div
        className="desk-piece__editor"
        data-editor=""
        data-kind={doc.kind}
        data-unsent={unsent ? "true" : "false"}
        ref={host}
      />
    </>
  );
}

/** The desk view of one piece. */
export function PieceView() {
  const { localId = "" } = useParams();
  const location = useLocation();
  const engine = useEngine();
  const ready = engine.status === "ready";
  const doc = ready ? engine.storedDocument(localId) : null;
  const { openLease } = engine;

  // While it is on screen the piece is open: it stays listed, and is not pruned.
  useEffect(() => {
    if (!ready) return;
    const lease = openLease(localId);
    return () => lease.release();
  }, [ready, localId, openLease]);

  const caretAtEnd = (location.state as PieceRouteState | null)?.caret === "end";
  return (
    <section data-route="desk" data-local-id={localId}>
      <h1>Desk</h1>
      <p>
        <Link to="/">Your desk</Link>
      </p>
      {doc !== null && isGone(doc) && <GoneBanner doc={doc} />}
      {doc !== null ? (
        <PieceEditor key={doc.localId} doc={doc} caretAtEnd={caretAtEnd} />
      ) : (
        ready && <p className="meta">This piece is not on this desk.</p>
      )}
    </section>
  );
}
