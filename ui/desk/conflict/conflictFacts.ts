import type { PlatformKind } from "../../platform/platformKind";
import { characterCount, documentsEqual, normaliseTitle, titlesEqual, type ConflictRecord, type DocumentJson } from "../../sync";
import { KeepRefusedError } from "./conflictActions";

// The conflict panel's decisions and sentences: pure functions of the piece,
// the text on screen and the clock, so the panel only lays them out.

export const PANEL_LABEL = "Two versions of this piece";
export const PANEL_HEADING = "This piece changed on another device";
export const THEIRS_LABEL = "On another device";
export const NEWER_TAG = "Newer";
export const EMPTY_TEXT = "(empty)";
export const SHOW_ALL = "Show all";
/** Read out before a changed line, which sighted writers see by its colour. */
export const CHANGED_WORD = "Changed";
export const KEEP_ACTION = "Keep this version";
export const USE_OTHER_ACTION = "Use the other version";
export const HISTORY_SENTENCE = "The version you don't keep is saved in your history.";
/** A card shows this many lines until the writer asks for all. */
export const CARD_PREVIEW_LINES = 8;

export type ConflictNote = "temporary" | "too_long" | "not_saved";

const englishNumber = new Intl.NumberFormat("en");

/** 20500 → "20,500". */
export function groupedNumber(value: number): string {
  return englishNumber.format(value);
}

/** "PC", "Mac" or "computer", as in "only on this PC". */
export function deviceWord(kind: PlatformKind): string {
  switch (kind) {
    case "windows":
      return "PC";
    case "macos":
      return "Mac";
    case "other":
      return "computer";
  }
}

/** How long the device's text is, in the units the limit is measured in. */
export function conflictLength(textOnScreen: DocumentJson): number {
  return characterCount(textOnScreen);
}

export interface LengthFacts {
  length: number;
  limit: number;
  tooLong: boolean;
  /** Too long, or the editor lets the writer shorten the piece. */
  trimming: boolean;
  /** Characters to cut before the text may be kept; never negative. */
  over: number;
}

export function lengthFacts(length: number, limit: number, editorTrimming: boolean): LengthFacts {
  const tooLong = length > limit;
  return { length, limit, tooLong, trimming: tooLong || editorTrimming, over: Math.max(0, length - limit) };
}

/**
 * Whether the device's version is the only one the writer may keep: the other
 * version would replace text the service has no copy of. The text on screen
 * counts as well as the stored text, since the hand-over writes it first.
 */
export function onlyMineCanBeKept(
  piece: { conflict: ConflictRecord | null; contentJson: unknown; title: string },
  textOnScreen: unknown,
): boolean {
  const conflict = piece.conflict;
  if (conflict === null) return true;
  if (conflict.blocked === "unpreserved_local" || !conflict.preserved) return true;
  if (!documentsEqual(piece.contentJson, conflict.mine.contentJson)) return true;
  if (!documentsEqual(textOnScreen, conflict.mine.contentJson)) return true;
  return !titlesEqual(piece.title, conflict.mine.title);
}

/** The service's version counts as newer at the same moment, and when either time cannot be read. */
export function theirsIsNewer(conflict: ConflictRecord): boolean {
  const theirs = Date.parse(conflict.server.updatedAt);
  const mine = Date.parse(conflict.mine.editedAt);
  if (Number.isNaN(theirs) || Number.isNaN(mine)) return true;
  return theirs >= mine;
}

/** Titles are shown on the cards only when the service has one and it differs. */
export function titlesDiffer(serverTitle: string | null | undefined, deviceTitle: string): boolean {
  if (serverTitle === null || serverTitle === undefined) return false;
  return normaliseTitle(serverTitle) !== normaliseTitle(deviceTitle);
}

/** "just now", "5 min ago", "1 hour ago", "3 days ago"; "" when the time cannot be read. */
export function relativeTime(at: string, now: Date): string {
  const then = Date.parse(at);
  const elapsed = now.getTime() - then;
  if (Number.isNaN(elapsed)) return "";
  const seconds = Math.floor(elapsed / 1000);
  if (seconds < 60) return "just now";
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes} min ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return hours === 1 ? "1 hour ago" : `${hours} hours ago`;
  const days = Math.floor(hours / 24);
  return days === 1 ? "1 day ago" : `${days} days ago`;
}

export interface ChoiceFacts {
  trimming: boolean;
  /** The editor shows the piece in trimming mode. */
  editorTrimming: boolean;
  onlyMine: boolean;
  device: string;
}

/** The help under the heading, one paragraph per entry. */
export function helpTexts(facts: ChoiceFacts): string[] {
  if (facts.trimming) {
    const help = [`The other version is safe. This one is only on this ${facts.device}, and it's too long to keep.`];
    if (facts.editorTrimming) {
      help.push(
        "Shorten this version in the editor until it's within the limit. Anything you cut isn't kept. Copy what you want to hold on to first.",
      );
    }
    return help;
  }
  if (facts.onlyMine)
    return [`The other version is safe. This one is only on this ${facts.device}, so it's the one you can keep.`];
  return ["Both versions are safe. Choose which one to keep writing in."];
}

export function cutSentence(facts: LengthFacts): string {
  return (
    `Cut ${groupedNumber(facts.over)} characters to keep it. This version is ${groupedNumber(facts.length)} characters, ` +
    `and this piece's limit is ${groupedNumber(facts.limit)}.`
  );
}

/** Why "Use the other version" is unavailable; null when it is available. */
export function replaceSentence(facts: ChoiceFacts): string | null {
  if (facts.trimming)
    return `The writing on this ${facts.device} isn't saved anywhere else yet, so the other version can't replace it.`;
  if (facts.onlyMine) return `The writing on this ${facts.device} isn't saved anywhere else yet, so it can only be kept.`;
  return null;
}

export function noteText(note: ConflictNote, device: string, limit: number): string {
  switch (note) {
    case "temporary":
      return `Couldn't finish just now — your writing is safe on this ${device}; try again shortly.`;
    case "too_long":
      return `It's still longer than ${groupedNumber(limit)} characters, so it can't be kept yet. Shorten it further, then try again.`;
    case "not_saved":
      return `The shortened version couldn't be saved on this ${device}, so it hasn't been kept yet. Try again.`;
  }
}

/**
 * The note a failed choice leaves. A hand-over that could not save is about
 * the shortened text only when the writer has been shortening it.
 */
export function noteOfFailure(failure: unknown, trimmedOnce: boolean): ConflictNote {
  if (!(failure instanceof KeepRefusedError)) return "temporary";
  if (failure.reason === "too_long") return "too_long";
  return trimmedOnce ? "not_saved" : "temporary";
}
