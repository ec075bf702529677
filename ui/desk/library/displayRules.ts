import type { BookRecord } from "../../service";
import { previewLine, type PieceKind } from "../../sync";

// How the library names things: book kinds, the word for a piece, counts,
// previews and dates. A piece's shown title is the document model's
// `displayTitle`; everything here builds on it.

export type BookKind = BookRecord["kind"];

/** What one piece of a book is called. */
export type BookPieceWord = "chapter" | "poem";

/** The word for a single piece in sentences. */
export type PieceWord = BookPieceWord | "story";

const bookKindLabels: Readonly<Record<BookKind, string>> = {
  story: "Prose book",
  poem_collection: "Poetry collection",
};

export function bookKindLabel(kind: BookKind): string {
  return bookKindLabels[kind];
}

export function bookPieceWord(kind: BookKind): BookPieceWord {
  return kind === "story" ? "chapter" : "poem";
}

/** "poem" for a poem; a story is a "chapter" when filed in a book, else a "story". */
export function pieceWord(kind: PieceKind, inBook: boolean): PieceWord {
  if (kind === "poem") return "poem";
  return inBook ? "chapter" : "story";
}

export function capitalised(word: string): string {
  return word === "" ? word : word[0]!.toUpperCase() + word.slice(1);
}

/** "1 poem", "3 chapters": the count with its word, plural "s" unless 1. */
export function countWithWord(count: number, word: string): string {
  return `${count} ${word}${count === 1 ? "" : "s"}`;
}

/** Where a preview is shown decides how long it may be, its "…" included (the document model's `previewLine`). */
export const previewLengths = { sidebar: 48, bookPage: 48, quickOpen: 60, deskPage: 90 } as const;

/** The sidebar's preview of a piece with no text. */
export const EMPTY_PREVIEW = "Empty";

/** The sidebar's preview: "Empty" stands in for a piece with no text. */
export function sidebarPreview(text: string): string {
  const preview = previewLine(text, previewLengths.sidebar);
  return preview === "" ? EMPTY_PREVIEW : preview;
}

/** Locale and time zone of the formats; the system's when absent (tests fix both). */
export interface DateFormatOptions {
  locale?: string;
  timeZone?: string;
}

const formats = new Map<string, Intl.DateTimeFormat>();

/** Formats are costly to build and lists format many dates: one per shape, locale and zone. */
function format(shape: "time" | "dateTime" | "trashDate" | "day", options: DateFormatOptions): Intl.DateTimeFormat {
  const key = `${shape}|${options.locale ?? ""}|${options.timeZone ?? ""}`;
  let made = formats.get(key);
  if (made === undefined) {
    const fields: Intl.DateTimeFormatOptions =
      shape === "time"
        ? { hour: "numeric", minute: "2-digit" }
        : shape === "dateTime"
          ? { month: "short", day: "numeric", hour: "numeric", minute: "2-digit" }
          : shape === "trashDate"
            ? { day: "numeric", month: "short", year: "numeric" }
            : { year: "numeric", month: "2-digit", day: "2-digit" };
    made = new Intl.DateTimeFormat(options.locale, { ...fields, timeZone: options.timeZone });
    formats.set(key, made);
  }
  return made;
}

function readDate(at: string | Date): Date | null {
  const date = typeof at === "string" ? new Date(at) : at;
  return Number.isNaN(date.getTime()) ? null : date;
}

/** A date-time as shown in lists: the time alone when it is today, else short month, day and time; "" when unreadable. */
export function formatDateTime(at: string | Date, now: Date, options: DateFormatOptions = {}): string {
  const date = readDate(at);
  if (date === null) return "";
  const day = format("day", options);
  const today = day.format(date) === day.format(now);
  return format(today ? "time" : "dateTime", options).format(date);
}

/** A Trash date: day, short month and year; "" when unreadable. */
export function formatTrashDate(at: string | Date, options: DateFormatOptions = {}): string {
  const date = readDate(at);
  return date === null ? "" : format("trashDate", options).format(date);
}
