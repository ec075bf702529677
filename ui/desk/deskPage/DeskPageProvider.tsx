import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useEngine, type HandOver } from "../session";

// What the desk's views share: the notice line, and the piece open in the
// editor (its hand-over, and a way to wait until the editor has let go of it).

/** Notices clear after this long. */
const NOTICE_MS = 12000;

export interface DeskPage {
  /** Says a sentence in the desk's notice line. */
  say(text: string): void;
  /** The editor registers the piece it shows; the answer unregisters it (the editor has let go). */
  registerOpenPiece(localId: string, handOver: HandOver): () => void;
  /** The hand-over of the piece when it is open in the editor, else null. */
  handOverOf(localId: string): HandOver | null;
  /** Settles once no editor holds the piece. */
  whenLetGo(localId: string): Promise<void>;
}

const DeskPageContext = createContext<DeskPage | null>(null);

export function DeskPageProvider({ children }: { children: ReactNode }) {
  const [notice, setNotice] = useState<{ text: string; key: number } | null>(null);
  const { registerOpenPiece, handOverOf, whenLetGo } = useEngine();
  const said = useRef(0);

  useEffect(() => {
    if (notice === null) return;
    const timer = setTimeout(() => setNotice((current) => (current?.key === notice.key ? null : current)), NOTICE_MS);
    return () => clearTimeout(timer);
  }, [notice]);

  const say = useCallback((text: string) => setNotice({ text, key: ++said.current }), []);
  // The open pieces live in the desk session, where closing and flushing find them.
  const page = useMemo<DeskPage>(
    () => ({ say, registerOpenPiece, handOverOf, whenLetGo }),
    [say, registerOpenPiece, handOverOf, whenLetGo],
  );

  return (
    <DeskPageContext.Provider value={page}>
      {children}
      <p className="desk-notice" role="status" aria-live="polite" data-desk-notice="">
        {notice?.text ?? ""}
      </p>
    </DeskPageContext.Provider>
  );
}

export function useDeskPage(): DeskPage {
  const value = useContext(DeskPageContext);
  if (value === null) throw new Error("useDeskPage must be used inside <DeskPageProvider>");
  return value;
}
