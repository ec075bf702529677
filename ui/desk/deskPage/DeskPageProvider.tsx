import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useMatch } from "react-router";
import { routePaths } from "../routePaths";
import { useEngine, type HandOver } from "../session";
import { StatusLine, type StatusSentence } from "../statusLine";

// What the desk's views share: the screen's sentence, and the piece open in the editor (its
// hand-over, and a way to wait until the editor has let go of it).

/** Polite sentences clear after this long. */
export const POLITE_SENTENCE_MS = 12000;

export interface SayOptions {
  tone?: "polite" | "alert";
  spokenOnly?: boolean;
}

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

interface Said extends StatusSentence {
  key: number;
}

const DeskPageContext = createContext<DeskPage | null>(null);

export function DeskPageProvider({ children }: { children: ReactNode }) {
  const { registerOpenPiece, handOverOf, whenLetGo, online } = useEngine();
  const [said, setSaid] = useState<Said | null>(null);
  const count = useRef(0);
  const routeLocalId = useMatch(routePaths.desk)?.params.localId ?? null;

  // A polite sentence goes after 12 seconds; an alert stays until another sentence replaces it.
  useEffect(() => {
    if (said === null || said.tone !== "polite") return;
    const timer = setTimeout(() => setSaid((current) => (current?.key === said.key ? null : current)), POLITE_SENTENCE_MS);
    return () => clearTimeout(timer);
  }, [said]);

  const say = useCallback((text: string, options: SayOptions = {}) => {
    setSaid({ text, tone: options.tone ?? "polite", spokenOnly: options.spokenOnly ?? false, key: ++count.current });
  }, []);
  const sentence = useMemo<StatusSentence | null>(
    () => (said === null ? null : { text: said.text, tone: said.tone, spokenOnly: said.spokenOnly }),
    [said],
  );
  // The open pieces live in the desk session, where closing and flushing find them.
  const page = useMemo<DeskPage>(
    () => ({ say, sentence, registerOpenPiece, handOverOf, whenLetGo }),
    [say, sentence, registerOpenPiece, handOverOf, whenLetGo],
  );

  return (
    <DeskPageContext.Provider value={page}>
      {children}
      {/* A piece's view carries its own status line, with the piece's state. */}
      {routeLocalId === null && (
        <div className="desk-page__status">
          <StatusLine sentence={sentence} online={online} />
        </div>
      )}
    </DeskPageContext.Provider>
  );
}

export function useDeskPage(): DeskPage {
  const value = useContext(DeskPageContext);
  if (value === null) throw new Error("useDeskPage must be used inside <DeskPageProvider>");
  return value;
}
