import { Editor } from "@tiptap/core";
import type { Node as ProseMirrorNode } from "@tiptap/pm/model";
import { useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { buildSettings } from "../../platform/buildSettings";
import { useAccount } from "../../service/account/AccountProvider";
import {
  characterCount,
  cutTypedTitle,
  isGone,
  lengthLimit,
  textOfDocument,
  titleFieldText,
  titlesEqual,
  type DocumentJson,
  type StoredDocument,
} from "../../sync";
import { useCommandHandlers, usePublishMenuState } from "../commands";
import { editorExtensions, isSupportedDocument, sceneBreakInsertable } from "../editor";
import { GoneBanner } from "../gone/GoneBanner";
import type { PieceRouteState } from "../gone/useGoneActions";
import { deskPath } from "../routePaths";
import { useReportTrimming } from "../screen/screenReports";
import { StatusLine, useAccountFigures } from "../statusLine";
import { useDeskPage } from "../deskPage/DeskPageProvider";
import { useEngine } from "../session";
import { adoptVersion } from "./adoptVersion";
import { editorModes, intakeDecision } from "./editorModes";
import { createHandOver, type HandOverCommit } from "./handOver";

// The view of one open piece: its title field and body editor, the hand-over between them and
// the desk, the new versions taken in without disturbing typing, and the commands an open
// piece answers while it is shown.

/** The status line's counts follow typing this far behind. */
const STATUS_FOLLOW_MS = 250;

/** Where the writer's focus goes when the piece opens. */
export type OpenFocus = "end" | "title" | null;

/** Where the writer can still edit a piece this editor cannot hold unchanged. */
const webEditingNote = () => `To edit it, open it on the Kovani website at ${buildSettings().apiBaseUrl}.`;

interface Flags {
  pending: boolean;
  committing: boolean;
  saveFailed: boolean;
  overLimit: boolean;
}

export function EditorHost({ doc, focus }: { doc: StoredDocument; focus: OpenFocus }) {
  const session = useEngine();
  const { sentence } = useDeskPage();
  const navigate = useNavigate();
  const books = useAccount().capability("books");
  const accountFigures = useAccountFigures();
  const { localId, kind } = doc;
  const limit = lengthLimit(kind, books);
  const supported = useMemo(() => isSupportedDocument(doc.contentJson, kind), [doc.contentJson, kind]);
  const storedCount = useMemo(() => characterCount(doc.contentJson), [doc.contentJson]);
  // What the editor shows, as the status line counts it; the stored text until the first key.
  const [screenDoc, setScreenDoc] = useState<DocumentJson | null>(null);
  const screenCount = useMemo(() => (screenDoc === null ? storedCount : characterCount(screenDoc)), [screenDoc, storedCount]);
  const modes = editorModes({ supported, conflicted: doc.syncState === "conflict", screenCount, storedCount, limit });
  const [title, setTitle] = useState(() => titleFieldText(doc.title));
  const [flags, setFlags] = useState<Flags>({ pending: false, committing: false, saveFailed: false, overLimit: false });
  const setFlag = (patch: Partial<Flags>) => setFlags((current) => ({ ...current, ...patch }));
  const [editor, setEditor] = useState<Editor | null>(null);
  const editorRef = useRef<Editor | null>(null);
  const screenNode = useRef<ProseMirrorNode | null>(null);
  const statusTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const mount = useRef<HTMLDivElement | null>(null);
  const titleField = useRef<HTMLInputElement | null>(null);

  const latest = useRef({ doc, session });
  useEffect(() => {
    latest.current = { doc, session };
  });
  // The stored text the screen last took in, and the revision it was typed on.
  const knownStore = useRef<DocumentJson>(doc.contentJson);
  const typedOnRev = useRef<number | null>(doc.serverRev);

  const [handOver] = useState(() =>
    createHandOver({
      localId,
      limit,
      title: doc.title,
      contentJson: doc.contentJson,
      readOnly: !modes.editable,
      async commit({ title: typedTitle, contentJson, overLimitOwed }: HandOverCommit) {
        const desk = latest.current.session;
        // Text over the limit is written only to be compared in the conflict panel.
        if (overLimitOwed && desk.storedDocument(localId)?.syncState !== "conflict") return false;
        try {
          const stored = await desk.edit(localId, { title: typedTitle, contentJson }, { typedOnRev: typedOnRev.current });
          setFlag({ saveFailed: stored === null });
          return stored !== null;
        } catch {
          setFlag({ saveFailed: true });
          return false;
        }
      },
      onPendingChange: (pending) => setFlag(pending ? { pending } : { pending, overLimit: false }),
      onCommittingChange: (committing) => setFlag({ committing }),
      onRefused: (reason) => {
        if (reason === "too_long") setFlag({ overLimit: true });
        if (reason === "disposed") setFlag({ saveFailed: true });
      },
    }),
  );

  // Open: the hand-over takes keystrokes and the desk finds it; leaving commits the last ones.
  const { openLease, registerOpenPiece } = session;
  useEffect(() => {
    handOver.revive();
    const lease = openLease(localId);
    const unregister = registerOpenPiece(localId, () => handOver.commitBeforeLeaving());
    return () => {
      const last = handOver.commitNow().then(() => handOver.settled());
      handOver.dispose();
      lease.releaseAfter(last);
      void last.finally(unregister);
    };
  }, [handOver, localId, openLease, registerOpenPiece]);

  // One editor per piece, made with what the piece held when it opened; none for a piece it
  // cannot hold.
  const initial = useRef({ contentJson: doc.contentJson, books, focus });
  useEffect(() => {
    const element = mount.current;
    if (element === null || !supported) return;
    const label = kind === "poem" ? "Poem body" : "Story body";
    const created = new Editor({
      element,
      extensions: editorExtensions(kind, initial.current.books),
      content: initial.current.contentJson as Record<string, unknown>,
      editorProps: { attributes: { role: "textbox", "aria-multiline": "true", "aria-label": label, spellcheck: "true" } },
      onUpdate: ({ editor: current, transaction }) => {
        if (transaction.getMeta("seed") === true) return;
        // Documents never change once made: the hand-over serialises this one only if it is
        // committed, and the status line's counts follow a quarter second behind the keys.
        const typed = current.state.doc;
        handOver.typedBody(() => typed.toJSON() as DocumentJson);
        screenNode.current = typed;
        statusTimer.current ??= setTimeout(() => {
          statusTimer.current = null;
          setScreenDoc((screenNode.current?.toJSON() as DocumentJson | undefined) ?? null);
        }, STATUS_FOLLOW_MS);
      },
    });
    editorRef.current = created;
    setEditor(created);
    if (initial.current.focus === "end") created.commands.focus("end");
    return () => {
      if (statusTimer.current !== null) clearTimeout(statusTimer.current);
      statusTimer.current = null;
      editorRef.current = null;
      setEditor(null);
      created.destroy();
    };
  }, [handOver, kind, supported]);

  useEffect(() => {
    if (initial.current.focus !== "title") return;
    titleField.current?.focus();
    titleField.current?.select();
  }, []);

  // Modes: read-only hands over what was typed first, so a conflict compares the last words.
  const conflictedSupported = doc.syncState === "conflict" && supported;
  useReportTrimming(localId, modes.trimming);
  useEffect(() => {
    handOver.setTrimming(modes.trimming);
    if (modes.trimming && handOver.pending()) void handOver.commitNow();
  }, [handOver, modes.trimming]);
  useEffect(() => {
    void handOver.setReadOnly(!modes.editable, { handOverFirst: conflictedSupported });
    editor?.setEditable(modes.editable, false);
  }, [handOver, editor, modes.editable, conflictedSupported]);

  // New stored versions are taken in only while nothing typed is waiting to be written.
  useEffect(() => {
    const stored = latest.current.doc;
    if (handOver.pending() || handOver.committing()) return;
    setTitle((onScreen) => (titlesEqual(onScreen, stored.title) ? onScreen : titleFieldText(stored.title)));
    if (editor === null || !supported) {
      handOver.seed({ title: stored.title, contentJson: stored.contentJson });
      return;
    }
    const decision = intakeDecision({
      holding: false,
      stored: stored.contentJson,
      knownStore: knownStore.current,
      onScreen: editor.getJSON() as DocumentJson,
    });
    if (decision === "already-known") {
      handOver.seed({ title: stored.title });
      typedOnRev.current = stored.serverRev;
      return;
    }
    if (decision === "adopt") {
      adoptVersion(editor, stored.contentJson);
      setScreenDoc(null);
    }
    knownStore.current = stored.contentJson;
    typedOnRev.current = stored.serverRev;
    handOver.seed({ title: stored.title, contentJson: stored.contentJson });
  }, [handOver, editor, supported, doc.contentJson, doc.title, doc.serverRev, flags.pending, flags.committing]);

  // Commands of an open piece win over the main screen's while it is shown. They read the
  // editor when they run, since a command can come before the view has drawn again.
  const insertable = sceneBreakInsertable(kind, books);
  const editableNow = useRef(modes.editable);
  editableNow.current = modes.editable;
  const withEditor = (run: (current: Editor) => boolean) => () => {
    const current = editorRef.current;
    return current !== null && editableNow.current && run(current);
  };
  useCommandHandlers(
    {
      bold: withEditor((current) => current.chain().focus().toggleBold().run()),
      italic: withEditor((current) => current.chain().focus().toggleItalic().run()),
      "scene-break": withEditor((current) => insertable && current.chain().focus().setSceneBreak().run()),
      "save-now": async () => {
        await handOver.commitNow();
        await latest.current.session.flush();
      },
      "new-poem": async () => {
        await handOver.commitNow();
        const created = await latest.current.session.createDocument("poem");
        if (created !== null) navigate(deskPath(created.localId), { state: { caret: "title" } satisfies PieceRouteState });
      },
    },
    1,
  );
  const gone = isGone(doc);
  usePublishMenuState("editor", {
    hasOpenDocument: !gone && doc.deletedAt == null,
    openDocumentArchived: doc.archivedAt !== null,
    sceneBreak: insertable,
  });

  const unsent = flags.pending || flags.committing;
  const noun = kind === "poem" ? "Poem" : "Story";
  return (
    <div
      className="editor-host"
      data-kind={kind}
      data-mode={modes.trimming ? "trimming" : modes.editable ? "editable" : "read-only"}
    >
      <h1 className="visually-hidden">{titleFieldText(doc.title) || "Untitled"}</h1>
      {gone && <GoneBanner doc={doc} />}
      {!supported && doc.syncState !== "conflict" && (
        <div className="editor-host__banner" role="note">
          <p>This {kind} has formatting this app cannot hold without changing it, so it is read-only here.</p>
          <p>{webEditingNote()}</p>
        </div>
      )}
      {flags.saveFailed && (
        <p className="editor-host__alert" role="alert">
          Could not save on this device — your text is still on screen; copy it somewhere safe.
        </p>
      )}
      <input
        ref={titleField}
        type="text"
        className="editor-host__title"
        data-title-field=""
        aria-label={`${noun} title`}
        placeholder="Untitled"
        maxLength={200}
        readOnly={modes.readOnlyTitle}
        value={title}
        onChange={(event) => {
          const typed = cutTypedTitle(event.target.value);
          if (handOver.typedTitle(typed)) setTitle(typed);
        }}
      />
      {supported ? (
        <div className="editor-host__body" data-editor="" data-kind={kind} data-unsent={unsent ? "true" : "false"} ref={mount} />
      ) : (
        <div className="editor-host__plain" data-editor-plain="" aria-label={`${noun} body`}>
          {textOfDocument(doc.contentJson)}
        </div>
      )}
      <div className="editor-host__status" data-over-limit={flags.overLimit ? "true" : "false"}>
        <StatusLine
          sentence={sentence}
          piece={doc}
          text={screenDoc ?? doc.contentJson}
          online={session.online}
          waiting={session.waitingToSend}
          unsentKeystrokes={unsent}
          saveFailed={flags.saveFailed}
          overLimit={flags.overLimit}
          limit={limit}
          {...accountFigures}
        />
      </div>
    </div>
  );
}
