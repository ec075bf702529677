import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useLocation, useMatch } from "react-router";
import { useSignInNotice } from "../../service/session/NativeSignInProvider";
import { routePaths } from "../routePaths";
import { useEngine, type HandOver } from "../session";
import { StatusLine, useAccountFigures, type StatusSentence } from "../statusLine";
import {
  makeSentence,
  POLITE_SENTENCE_MS,
  routeSubject,
  sentenceAfter,
  type SayOptions,
  type ScreenView,
  type Sentence,
} from "./screenSentence";

// What the desk's views share: the screen's sentence, and the piece open in the editor (its
// hand-over, and a way to wait until the editor has let go of it).

export interface DeskPage {
  /** Says a sentence on the status line. */
  say(text: string, options?: SayOptions): void;
  /** The sentence the status line shows, or null. */
  sentence: StatusSentence | null;
  /** The editor registers the piece it shows; the answer unregisters it (the editor has let go). */
  registerOpenPiece(localId: string, handOver: HandOver): () => void;
  /** The hand-over of the piece when it is open in the editor, else null. */
  handOverOf(localId: string): HandOver | null;
  /** Settles once no editor holds the piece. */
  whenLetGo(localId: string): Promise<void>;
}

const DeskPageContext = createContext<DeskPage | null>(null);

export function DeskPageProvider({ children }: { children: ReactNode }) {
  const { registerOpenPiece, handOverOf, whenLetGo, documents } = useEngine();
  const [said, setSaid] = useState<Sentence | null>(null);
  const count = useRef(0);
  const routeLocalId = useMatch(routePaths.desk)?.params.localId ?? null;
  const subject = routeSubject(useLocation().pathname);
  const editedAt = routeLocalId === null ? null : (documents.find((doc) => doc.localId === routeLocalId)?.editedAt ?? null);

  // Moving to another piece or book, or editing the open piece, ends what was said about it.
  const shown = useRef<ScreenView>({ subject, editedAt });
  useEffect(() => {
    const before = shown.current;
    const after = { subject, editedAt };
    shown.current = after;
    setSaid((current) => sentenceAfter(current, before, after));
  }, [subject, editedAt]);

  // A polite sentence goes after 12 seconds; an alert stays until something above ends it.
  useEffect(() => {
    if (said === null || said.tone !== "polite") return;
    const timer = setTimeout(() => setSaid((current) => (current?.key === said.key ? null : current)), POLITE_SENTENCE_MS);
    return () => clearTimeout(timer);
  }, [said]);

  const subjectRef = useRef(subject);
  subjectRef.current = subject;
  const say = useCallback((text: string, options: SayOptions = {}) => {
    setSaid(makeSentence(text, options, subjectRef.current, ++count.current));
  }, []);

  // The screen's own notices (a sign-in link while signed in) are moved into the sentence.
  const { notice, dismiss } = useSignInNotice();
  useEffect(() => {
    if (notice === null) return;
    say(notice.text, { owner: "shell" });
    dismiss(notice.key);
  }, [notice, dismiss, say]);

  const sentence = useMemo<StatusSentence | null>(
    () => (said === null ? null : { text: said.text, tone: said.tone, spokenOnly: said.spokenOnly }),
    [said],
  );
  // The open pieces live in the desk session, where closing and flushing find them.
  const page = useMemo<DeskPage>(
    () => ({ say, sentence, registerOpenPiece, handOverOf, whenLetGo }),
    [say, sentence, registerOpenPiece, handOverOf, whenLetGo],
  );

  return <DeskPageContext.Provider value={page}>{children}</DeskPageContext.Provider>;
}

/**
 * The status line at the foot of the desk's pages that have none of their own: a piece's view
 * and a book's page carry theirs, with their own figures.
 */
export function DeskStatusLine() {
  const { sentence } = useDeskPage();
  const { online } = useEngine();
  const accountFigures = useAccountFigures();
  const onPiece = useMatch(routePaths.desk) !== null;
  const onBookPage = useMatch(routePaths.project) !== null;
  if (onPiece || onBookPage) return null;
  return (
    <div className="desk-page__status">
      <StatusLine sentence={sentence} online={online} {...accountFigures} />
    </div>
  );
}

export function useDeskPage(): DeskPage {
  const value = useContext(DeskPageContext);
  if (value === null) throw new Error("useDeskPage must be used inside <DeskPageProvider>");
  return value;
}
