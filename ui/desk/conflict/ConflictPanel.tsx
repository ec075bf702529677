import { useEffect, useMemo, useState } from "react";
import { Button } from "../../controls";
import { devicePhrase, platformKind, type PlatformKind } from "../../platform/platformKind";
import { documentsEqual, normaliseTitle, textOfDocument, type DocumentJson, type StoredDocument } from "../../sync";
import {
  CARD_PREVIEW_LINES,
  CHANGED_WORD,
  EMPTY_TEXT,
  HISTORY_SENTENCE,
  KEEP_ACTION,
  NEWER_TAG,
  PANEL_HEADING,
  PANEL_LABEL,
  SHOW_ALL,
  THEIRS_LABEL,
  USE_OTHER_ACTION,
  conflictLength,
  cutSentence,
  deviceWord,
  helpTexts,
  lengthFacts,
  noteOfFailure,
  noteText,
  onlyMineCanBeKept,
  relativeTime,
  replaceSentence,
  theirsIsNewer,
  titlesDiffer,
  type ConflictNote,
} from "./conflictFacts";
import { compareLines, type ComparedLine } from "./lineComparison";
import { KeepRefusedError } from "./conflictActions";
import "./conflictPanel.css";

/** Relative times on the cards are redrawn this often. */
const CLOCK_REFRESH_MS = 30_000;

export interface ConflictPanelProps {
  /** The open piece; the panel shows nothing when it has no conflict record. */
  piece: StoredDocument;
  /** What the editor shows now, which may be ahead of the stored text. */
  textOnScreen: DocumentJson;
  limit: number;
  /** The editor lets the writer shorten the piece. */
  editorTrimming: boolean;
  keepMine: () => Promise<unknown>;
  takeTheirs: () => Promise<unknown>;
  platform?: PlatformKind;
  now?: () => Date;
}

type Choice = "keep_mine" | "keep_server";

interface PanelState {
  localId: string;
  running: Choice | null;
  note: ConflictNote | null;
  trimmedOnce: boolean;
  /** The length measured when "too_long" was last reported. */
  measuredLength: number | null;
  /** The text on screen when the panel last looked. */
  seenText: DocumentJson;
}

const freshState = (localId: string, seenText: DocumentJson, trimming: boolean): PanelState => ({
  localId,
  running: null,
  note: null,
  trimmedOnce: trimming,
  measuredLength: null,
  seenText,
});

/** Side panel of a piece in conflict: the two versions, and the writer's choice between them. */
export function ConflictPanel({
  piece,
  textOnScreen,
  limit,
  editorTrimming,
  keepMine,
  takeTheirs: keepTheirs,
  platform = platformKind(),
  now = () => new Date(),
}: ConflictPanelProps) {
  const conflict = piece.conflict;
  const length = lengthFacts(conflictLength(textOnScreen), limit, editorTrimming);
  const [state, setState] = useState(() => freshState(piece.localId, textOnScreen, length.trimming));
  const [, setClockTick] = useState(0);

  useEffect(() => {
    const timer = setInterval(() => setClockTick((tick) => tick + 1), CLOCK_REFRESH_MS);
    return () => clearInterval(timer);
  }, []);

  // Adjustments while rendering, so a cleared note never shows for a frame.
  let current = state;
  if (current.localId !== piece.localId) current = freshState(piece.localId, textOnScreen, length.trimming);
  if (length.trimming && !current.trimmedOnce) current = { ...current, trimmedOnce: true };
  const seen = current.seenText;
  if (seen !== textOnScreen) {
    const note = documentsEqual(seen, textOnScreen) ? current.note : noteAfterTyping(current, length.length);
    current = { ...current, seenText: textOnScreen, note };
  }
  if (current !== state) setState(current);

  const mineText = textOfDocument(textOnScreen);
  const theirText = textOfDocument(conflict?.server.contentJson);
  const lines = useMemo(() => compareLines(mineText, theirText), [mineText, theirText]);

  if (conflict === null) return null;

  const device = deviceWord(platform);
  const choiceFacts = {
    trimming: length.trimming,
    editorTrimming,
    onlyMine: onlyMineCanBeKept(piece, textOnScreen),
    device,
  };
  const newer = theirsIsNewer(conflict);
  const showTitles = titlesDiffer(conflict.server.title, piece.title);
  const at = now();
  const replace = replaceSentence(choiceFacts);
  const running = current.running;

  async function choose(choice: Choice) {
    const localId = piece.localId;
    const trimmedOnce = current.trimmedOnce;
    const lengthAtChoice = length.length;
    // The panel may have moved on to another piece before the choice settles.
    const settle = (change: Partial<PanelState>) =>
      setState((before) => (before.localId === localId ? { ...before, running: null, ...change } : before));
    setState((before) => ({ ...before, running: choice, note: null, measuredLength: null }));
    try {
      await (choice === "keep_mine" ? keepMine() : keepTheirs());
      settle({});
    } catch (failure) {
      const note = noteOfFailure(failure, trimmedOnce);
      const measured =
        failure instanceof KeepRefusedError && failure.measuredLength !== null ? failure.measuredLength : lengthAtChoice;
      settle({ note, measuredLength: note === "too_long" ? measured : null });
    }
  }

  const theirsCard = (
    <VersionCard
      key={`theirs-${piece.localId}`}
      side="theirs"
      label={THEIRS_LABEL}
      time={relativeTime(conflict.server.updatedAt, at)}
      newer={newer}
      title={showTitles ? normaliseTitle(conflict.server.title) : null}
      text={theirText}
      lines={lines.theirs}
    />
  );
  const mineCard = (
    <VersionCard
      key={`mine-${piece.localId}`}
      side="mine"
      label={devicePhrase(platform)}
      time={relativeTime(piece.editedAt, at)}
      newer={false}
      title={showTitles ? normaliseTitle(piece.title) : null}
      text={mineText}
      lines={lines.mine}
    />
  );

  return (
    <section className="conflict-panel" aria-label={PANEL_LABEL} data-conflict-panel="">
      <h2 className="conflict-panel__heading">{PANEL_HEADING}</h2>
      {helpTexts(choiceFacts).map((help) => (
        <p key={help} className="conflict-panel__help">
          {help}
        </p>
      ))}
      <div className="conflict-panel__cards">{newer ? [theirsCard, mineCard] : [mineCard, theirsCard]}</div>
      <div className="conflict-panel__footer">
        {current.note !== null && (
          <p className="conflict-panel__note" role="alert" data-note={current.note}>
            {noteText(current.note, device, limit)}
          </p>
        )}
        <Button
          variant="primary"
          className="conflict-panel__action conflict-panel__action--primary"
          isDisabled={running !== null || length.trimming}
          aria-busy={running === "keep_mine" ? true : undefined}
          onPress={() => void choose("keep_mine")}
        >
          {running === "keep_mine" && <BusyMark />}
          {KEEP_ACTION}
        </Button>
        {length.tooLong && <p className="conflict-panel__sentence">{cutSentence(length)}</p>}
        <Button
          className="conflict-panel__action"
          isDisabled={running !== null || choiceFacts.onlyMine || length.trimming}
          aria-busy={running === "keep_server" ? true : undefined}
          onPress={() => void choose("keep_server")}
        >
          {running === "keep_server" && <BusyMark />}
          {USE_OTHER_ACTION}
        </Button>
        {replace !== null && <p className="conflict-panel__sentence">{replace}</p>}
        <p className="conflict-panel__sentence conflict-panel__sentence--quiet">{HISTORY_SENTENCE}</p>
      </div>
    </section>
  );
}

/** Typing answers a "not_saved" note, and a "too_long" one once the length is no longer the one refused. */
function noteAfterTyping(state: PanelState, length: number): ConflictNote | null {
  if (state.note === "not_saved") return null;
  if (state.note === "too_long" && state.measuredLength !== length) return null;
  return state.note;
}

function BusyMark() {
  return <span className="conflict-panel__busy" aria-hidden="true" />;
}

interface VersionCardProps {
  side: "mine" | "theirs";
  label: string;
  time: string;
  newer: boolean;
  title: string | null;
  text: string;
  lines: ComparedLine[];
}

function VersionCard({ side, label, time, newer, title, text, lines }: VersionCardProps) {
  const [showAll, setShowAll] = useState(false);
  const shown = showAll ? lines : lines.slice(0, CARD_PREVIEW_LINES);
  return (
    <article className="conflict-panel__card" aria-label={label} data-side={side}>
      <div className="conflict-panel__card-head">
        <span className="conflict-panel__card-when">{time === "" ? label : `${label} · ${time}`}</span>
        {newer && <span className="conflict-panel__tag">{NEWER_TAG}</span>}
      </div>
      {title !== null && <p className="conflict-panel__card-title">{title}</p>}
      {text === "" ? (
        <p className="conflict-panel__empty">{EMPTY_TEXT}</p>
      ) : (
        <ol className="conflict-panel__lines">
          {shown.map((line) => (
            <li
              key={line.index}
              className={line.changed ? "conflict-panel__line conflict-panel__line--changed" : "conflict-panel__line"}
              data-changed={line.changed ? "true" : "false"}
            >
              {line.changed && <span className="visually-hidden">{`${CHANGED_WORD}: `}</span>}
              {line.text === "" ? "\u00a0" : line.text}
            </li>
          ))}
        </ol>
      )}
      {text !== "" && !showAll && lines.length > CARD_PREVIEW_LINES && (
        <Button variant="quiet" size="small" className="conflict-panel__show-all" onPress={() => setShowAll(true)}>
          {SHOW_ALL}
        </Button>
      )}
    </article>
  );
}
