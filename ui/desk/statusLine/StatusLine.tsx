import { useEffect, useLayoutEffect, useMemo, useReducer, useRef, type ReactNode } from "react";
import { MAX_SHED_LEVEL, shownAtLevel, shownText, statusFacts, textFigures, type StatusInput } from "./statusFacts";
import "./statusLine.css";

/** A sentence of the screen: said politely or as an alert, and shown unless spoken only. */
export interface StatusSentence {
  text: string;
  tone: "polite" | "alert";
  spokenOnly?: boolean;
}

export interface StatusLineProps extends StatusInput {
  sentence?: StatusSentence | null;
  /** The passage-note button while it is docked in the line. */
  dock?: ReactNode;
  /** The clock the edited time is read against. */
  now?: () => Date;
}

/** The line's height outside two-line mode, in px. */
export const STATUS_LINE_HEIGHT = 36;

const HEIGHT_PROPERTY = "--status-line-height";

interface Layout {
  level: number;
  twoLine: boolean;
  /** Counts resets, so that a reset at level 0 still renders and measures again. */
  resets: number;
  // What was on the line at the last render: losing a warning or the docked
  // button frees room, so the shedding starts again from nothing hidden.
  limitShown: boolean;
  waitingShown: boolean;
  docked: boolean;
}

type LayoutAction =
  | { type: "reset" }
  | { type: "overflow"; warningCell: boolean }
  | { type: "shown"; limitShown: boolean; waitingShown: boolean; docked: boolean };

function layoutReducer(layout: Layout, action: LayoutAction): Layout {
  switch (action.type) {
    case "reset":
      return { ...layout, level: 0, twoLine: false, resets: layout.resets + 1 };
    case "overflow":
      if (layout.level < MAX_SHED_LEVEL) return { ...layout, level: layout.level + 1 };
      // Only a warning is worth a second line; anything else stays cut.
      return action.warningCell && !layout.twoLine ? { ...layout, twoLine: true } : layout;
    case "shown": {
      const { type: _, ...shown } = action;
      const freed =
        (layout.limitShown && !shown.limitShown) ||
        (layout.waitingShown && !shown.waitingShown) ||
        layout.docked !== shown.docked;
      return freed ? { ...layout, ...shown, level: 0, twoLine: false, resets: layout.resets + 1 } : { ...layout, ...shown };
    }
  }
}

const defaultNow = () => new Date();

/**
 * The save status line: the open piece's sync chip and sentence, the screen's
 * sentence, warnings, counts, credits and edited time on one 36px row. When
 * the row is too narrow it hides its least important items level by level,
 * and only a row that still overflows with a warning on it grows to two lines.
 * It writes its height to `--status-line-height` on the closest `.app-shell`
 * and removes it when it goes.
 */
export function StatusLine(props: StatusLineProps) {
  const { sentence = null, dock = null, now = defaultNow } = props;
  const text = shownText(props);
  const figures = useMemo(() => (text === undefined ? null : textFigures(text)), [text]);
  const facts = statusFacts(props, now(), figures);
  const docked = dock !== null && dock !== undefined && dock !== false;
  const limitShown = facts.limitWarning !== null;
  const waitingShown = facts.waitingWarning !== null;
  const warningCell = limitShown || waitingShown;

  const [layout, dispatch] = useReducer(layoutReducer, {
    level: 0,
    twoLine: false,
    resets: 0,
    limitShown,
    waitingShown,
    docked,
  });
  if (layout.limitShown !== limitShown || layout.waitingShown !== waitingShown || layout.docked !== docked) {
    dispatch({ type: "shown", limitShown, waitingShown, docked });
  }

  const lineRef = useRef<HTMLDivElement>(null);
  const shellRef = useRef<HTMLElement | null>(null);

  // After every render: shed one more level while the content is wider than
  // the line, then tell the app shell how tall the line is.
  useLayoutEffect(() => {
    const line = lineRef.current;
    if (line === null) return;
    if (!layout.twoLine && line.scrollWidth - line.clientWidth > 1) dispatch({ type: "overflow", warningCell });
    const height = layout.twoLine ? Math.max(STATUS_LINE_HEIGHT, line.getBoundingClientRect().height) : STATUS_LINE_HEIGHT;
    const shell = line.closest<HTMLElement>(".app-shell");
    shell?.style.setProperty(HEIGHT_PROPERTY, `${height}px`);
    shellRef.current = shell;
  });

  useLayoutEffect(() => {
    const shellHolder = shellRef;
    return () => {
      shellHolder.current?.style.removeProperty(HEIGHT_PROPERTY);
    };
  }, []);

  // A new width may fit more or fewer items: shed again from nothing hidden.
  // The border box is compared, since squeezing changes the padding.
  useEffect(() => {
    const line = lineRef.current;
    if (line === null || typeof ResizeObserver === "undefined") return;
    let width = line.offsetWidth;
    const observer = new ResizeObserver(() => {
      if (line.offsetWidth === width) return;
      width = line.offsetWidth;
      dispatch({ type: "reset" });
    });
    observer.observe(line);
    return () => observer.disconnect();
  }, []);

  // The fallback face is measured until the real one arrives.
  useEffect(() => {
    const fonts = (document as Partial<Pick<Document, "fonts">>).fonts;
    if (fonts === undefined) return;
    const reset = () => dispatch({ type: "reset" });
    fonts.addEventListener("loadingdone", reset);
    return () => fonts.removeEventListener("loadingdone", reset);
  }, []);

  const { level, twoLine } = layout;
  const squeezed = level >= MAX_SHED_LEVEL;
  const className = ["status-line", squeezed && "status-line--squeezed", twoLine && "status-line--two-line"]
    .filter(Boolean)
    .join(" ");
  const shows = (value: string | null, item: Parameters<typeof shownAtLevel>[0]) => value !== null && shownAtLevel(item, level);

  return (
    <div ref={lineRef} className={className} data-shed-level={level}>
      {facts.chip && (
        <span className={facts.chip.className} title={facts.chip.label}>
          {facts.chip.label}
        </span>
      )}
      {shows(facts.syncSentence, "syncSentence") && (
        <span className="status-line__sync" title={facts.syncSentence ?? undefined}>
          {facts.syncSentence}
        </span>
      )}
      {!twoLine && <span className="status-line__spacer" />}
      {docked && <span className="status-line__dock">{dock}</span>}
      <SentenceOutput sentence={sentence} />
      {facts.limitWarning !== null && <span className="status-line__warning status-line__limit">{facts.limitWarning}</span>}
      {facts.waitingWarning !== null && <span className="status-line__warning status-line__waiting">{facts.waitingWarning}</span>}
      {facts.pieces !== null && <span className="status-line__pieces">{facts.pieces}</span>}
      {shows(facts.formName, "formName") && <span className="status-line__form">{facts.formName}</span>}
      {shows(facts.syllables, "syllables") && <span className="status-line__syllables">{facts.syllables}</span>}
      {shows(facts.words, "words") && <span className="status-line__words">{facts.words}</span>}
      {shows(facts.capacity, "capacity") && <span className="status-line__capacity">{facts.capacity}</span>}
      {facts.creditBalance !== null && <span className="status-line__credits">{facts.creditBalance}</span>}
      {shows(facts.creditRefresh, "creditRefresh") && <span className="status-line__credit-refresh">{facts.creditRefresh}</span>}
      {facts.edited !== null && <span className="status-line__edited">{facts.edited}</span>}
    </div>
  );
}

/**
 * The screen's sentence. The polite region stays in place so that a new
 * sentence is read as a change; an alert gets its own element, which is read
 * when it appears.
 */
function SentenceOutput({ sentence }: { sentence: StatusSentence | null }) {
  const alert = sentence?.tone === "alert";
  const className = ["status-line__sentence", alert && "status-line__sentence--alert", sentence?.spokenOnly && "visually-hidden"]
    .filter(Boolean)
    .join(" ");
  return alert ? (
    <output key="alert" role="alert" className={className}>
      {sentence.text}
    </output>
  ) : (
    <output key="polite" aria-live="polite" className={className} title={sentence?.spokenOnly ? undefined : sentence?.text}>
      {sentence?.text}
    </output>
  );
}
