import {
  isGone,
  lengthLimit,
  textOfDocument,
  wordCount,
  type DocumentJson,
  type PieceKind,
  type StoredDocument,
  type SyncState,
} from "../../sync";
import { GONE_CHIP, goneStatusSentence } from "../gone/goneMessages";

// What the save status line shows, as pure functions of what the screen hands
// it. The component only lays these out and sheds them when room runs short.

/** How a piece reads in the line, the lists and quick open. */
export type DisplayState = SyncState | "gone_on_server";

export const chipLabels: Readonly<Record<DisplayState, string>> = {
  synced: "Synced",
  pending: "Unsent",
  syncing: "Syncing",
  conflict: "Two versions",
  error: "Not sent",
  gone_on_server: GONE_CHIP,
};

/** The poem's craft figures, from the poem analysis. */
export interface CraftFigures {
  kind: PieceKind;
  /** The writer's gutter preference is on. */
  gutterOn: boolean;
  /** The service offers the craft feature to this account. */
  served: boolean;
  /** The chosen form's name; absent when no form is chosen. */
  formName?: string | null;
  /** The total syllables of the analysis; absent while there is none. */
  syllables?: number | null;
  /** The text is too long for the analysis. */
  overCap: boolean;
}

/** What the line is told about the screen. Every member is optional. */
export interface StatusInput {
  piece?: StoredDocument | null;
  /** The text on screen; the stored text when absent. */
  text?: DocumentJson;
  online?: boolean;
  waiting?: number;
  unsentKeystrokes?: boolean;
  saveFailed?: boolean;
  overLimit?: boolean;
  /** The piece's length limit; the kind's own limit when absent. */
  limit?: number;
  craft?: CraftFigures;
  /** On a book's page: its piece count and edited time. */
  book?: { pieces: number; editedAt: string };
  /** Already formatted by the account's credits summary. */
  credits?: { balance: string; refreshes?: string };
  /** The account's loose-draft cap; null or absent when not known. */
  looseDraftCap?: number | null;
}

export interface Chip {
  state: DisplayState;
  label: string;
  className: string;
}

/** Every item the line may show, as text; null when the item is absent. */
export interface StatusFacts {
  chip: Chip | null;
  syncSentence: string | null;
  limitWarning: string | null;
  waitingWarning: string | null;
  pieces: string | null;
  formName: string | null;
  syllables: string | null;
  words: string | null;
  capacity: string | null;
  creditBalance: string | null;
  creditRefresh: string | null;
  edited: string | null;
}

/** The length and word count of a text, measured once. */
export interface TextFigures {
  length: number;
  words: number;
}

const englishNumber = new Intl.NumberFormat("en");

/** Numbers in the line are grouped the English way whatever the locale: 20,000. */
export function groupedNumber(value: number): string {
  return englishNumber.format(value);
}

function counted(value: number, one: string, many: string): string {
  return `${value} ${value === 1 ? one : many}`;
}

export function displayState(piece: StoredDocument): DisplayState {
  return isGone(piece) ? "gone_on_server" : piece.syncState;
}

/** The chip of a piece; a failed write to the device reads as not sent whatever is stored. */
export function chipOf(piece: StoredDocument, saveFailed = false): Chip {
  const state: DisplayState = saveFailed ? "error" : displayState(piece);
  return { state, label: chipLabels[state], className: `chip chip--${state}` };
}

/**
 * The sentence for a new piece the service would not take because the account
 * already holds as many loose drafts as its plan allows. A cap that is not a
 * positive whole number counts as unknown.
 */
export function cappedSentence(looseDraftCap?: number | null): string {
  const known = typeof looseDraftCap === "number" && Number.isInteger(looseDraftCap) && looseDraftCap > 0;
  const limit = known
    ? `Kovani keeps at most ${looseDraftCap === 1 ? "1 loose draft" : `${groupedNumber(looseDraftCap)} loose drafts`} at a time`
    : "Your loose-draft limit on Kovani is full";
  return `Saved on this device. ${limit}, so it couldn't take this new piece yet — file a draft in a book or set one aside, then edit this piece to send it.`;
}

const stateSentences: Record<SyncState, (online: boolean, piece: StoredDocument) => string> = {
  synced: (_, piece) => (piece.archivedAt != null ? "Archived — saved to Kovani" : "Saved to Kovani"),
  pending: (online) => (online ? "Saved here — sending to Kovani" : "Saved here — will send when you are online"),
  syncing: () => "Sending to Kovani",
  conflict: () => "This piece changed on another device",
  error: () => "Saved here — Kovani has not accepted it yet",
};

/** Where the piece's words are; the first rule that matches wins. */
export function syncSentence(input: StatusInput & { piece: StoredDocument }): string {
  const { piece } = input;
  if (input.saveFailed) return "Not saved on this device";
  if (input.unsentKeystrokes) return "Saving on this device…";
  if (isGone(piece)) return goneStatusSentence(piece);
  if (piece.syncState === "error" && piece.id === null && piece.lastError?.code === "capped") {
    return cappedSentence(input.looseDraftCap);
  }
  return stateSentences[piece.syncState](input.online ?? true, piece);
}

/** Shown when the editor refused a commit as too long or the text has reached the limit. */
export function limitWarning(overLimit: boolean, length: number | null, limit: number): string | null {
  if (!overLimit && (length === null || length < limit)) return null;
  return `Limit reached (${groupedNumber(limit)} characters)`;
}

export function waitingWarning(waiting: number | undefined): string | null {
  return waiting !== undefined && waiting > 0 ? `${waiting} waiting to send` : null;
}

export function textFigures(text: unknown): TextFigures {
  const form = textOfDocument(text);
  // The character count is the length of the text form.
  return { length: form.length, words: wordCount(form) };
}

/** The text the counts are taken from: the one on screen, else the stored one. */
export function shownText(input: StatusInput): unknown {
  return input.text ?? input.piece?.contentJson;
}

/** The piece's length limit: the one given, else its kind's own. */
export function limitOf(input: StatusInput): number | null {
  if (input.limit !== undefined) return input.limit;
  const kind = input.piece?.kind ?? input.craft?.kind;
  return kind === undefined ? null : lengthLimit(kind, "unknown");
}

function readTime(value: string | null | undefined): number | null {
  if (value == null) return null;
  const time = Date.parse(value);
  return Number.isNaN(time) ? null : time;
}

/**
 * When the shown thing was last edited: a book's edited time on its page;
 * otherwise the piece's editedAt while it is dirty (its updatedAt belongs to an
 * older version), else the later of editedAt and updatedAt that can be read.
 */
export function editedAt(input: StatusInput): Date | null {
  if (input.book) {
    const time = readTime(input.book.editedAt);
    return time === null ? null : new Date(time);
  }
  const piece = input.piece;
  if (!piece) return null;
  const edited = readTime(piece.editedAt);
  if (piece.dirty) return edited === null ? null : new Date(edited);
  const updated = readTime(piece.updatedAt);
  if (edited === null && updated === null) return null;
  return new Date(Math.max(edited ?? -Infinity, updated ?? -Infinity));
}

const timeFormats = new Map<string, Intl.DateTimeFormat>();

function dateFormat(locale: string | undefined, withDay: boolean): Intl.DateTimeFormat {
  const key = `${locale ?? ""}|${withDay}`;
  let format = timeFormats.get(key);
  if (format === undefined) {
    format = new Intl.DateTimeFormat(
      locale,
      withDay ? { month: "short", day: "numeric", hour: "numeric", minute: "2-digit" } : { hour: "numeric", minute: "2-digit" },
    );
    timeFormats.set(key, format);
  }
  return format;
}

function sameDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/** "Edited {time}": the time alone on today's date, else with the month and day, in the local format. */
export function editedLabel(at: Date, now: Date, locale?: string): string {
  return `Edited ${dateFormat(locale, !sameDay(at, now)).format(at)}`;
}

/** Everything the line can show for these inputs; `figures` lets a caller measure the text once. */
export function statusFacts(input: StatusInput, now: Date, figures: TextFigures | null = null): StatusFacts {
  const piece = input.piece ?? null;
  const text = shownText(input);
  const measured = figures ?? (text === undefined ? null : textFigures(text));
  const limit = limitOf(input);
  const craft = input.craft?.kind === "poem" ? input.craft : undefined;
  const edited = editedAt(input);
  const syllables = craft?.syllables;
  return {
    chip: piece ? chipOf(piece, input.saveFailed) : null,
    syncSentence: piece ? syncSentence({ ...input, piece }) : null,
    limitWarning: limit === null ? null : limitWarning(input.overLimit ?? false, measured?.length ?? null, limit),
    waitingWarning: waitingWarning(input.waiting),
    pieces: input.book ? counted(input.book.pieces, "piece", "pieces") : null,
    formName: craft?.formName ? craft.formName : null,
    syllables:
      craft && craft.gutterOn && craft.served && !craft.overCap && typeof syllables === "number"
        ? counted(syllables, "syllable", "syllables")
        : null,
    words: measured ? counted(measured.words, "word", "words") : null,
    capacity: measured && limit !== null ? `${groupedNumber(measured.length)} / ${groupedNumber(limit)}` : null,
    creditBalance: input.credits?.balance ?? null,
    creditRefresh: input.credits?.refreshes ?? null,
    edited: edited === null ? null : editedLabel(edited, now),
  };
}

/** The items that give way when the line runs short of room, in no particular order. */
export type SheddableItem = "formName" | "syllables" | "capacity" | "creditRefresh" | "words" | "syncSentence";

/** The highest shed level is the squeeze. */
export const MAX_SHED_LEVEL = 7;

// An item shows while the level is below its number.
const shownBelowLevel: Readonly<Record<SheddableItem, number>> = {
  formName: 3,
  syllables: 4,
  capacity: 4,
  creditRefresh: 5,
  words: 6,
  syncSentence: MAX_SHED_LEVEL,
};

export function shownAtLevel(item: SheddableItem, level: number): boolean {
  return level < shownBelowLevel[item];
}
