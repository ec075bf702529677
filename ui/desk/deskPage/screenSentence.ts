import { matchPath } from "react-router";
import { routePaths } from "../routePaths";
import type { StatusSentence } from "../statusLine";

// The screen's one sentence, and when it stops being true. A sentence belongs to the piece or
// book on screen when it was said; it goes when the writer moves to another, when they edit the
// piece (unless the shell said it), and, when polite, after a while.

/** Polite sentences clear after this long. */
export const POLITE_SENTENCE_MS = 12000;

export interface SayOptions {
  tone?: "polite" | "alert";
  spokenOnly?: boolean;
  /** "shell" for the screen's own notices, which an edit of the piece does not clear. */
  owner?: "shell";
  /**
   * The path the sentence belongs to, for a flow that says it as it moves the writer elsewhere;
   * the path on screen when absent.
   */
  route?: string;
}

export interface Sentence extends StatusSentence {
  owner: "shell" | null;
  /** The piece or book the sentence belongs to (see `routeSubject`). */
  subject: string;
  key: number;
}

/** What the screen shows, as far as the sentence cares. */
export interface ScreenView {
  subject: string;
  /** The open piece's edited time, or null without an open piece. */
  editedAt: string | null;
}

/** The piece or book a path shows: "piece:…", "book:…", or "" for the pages of neither. */
export function routeSubject(pathname: string): string {
  const piece = matchPath(routePaths.desk, pathname);
  if (piece !== null) return `piece:${piece.params.localId}`;
  const book = matchPath(routePaths.project, pathname);
  if (book !== null) return `book:${book.params.projectId}`;
  return "";
}

export function makeSentence(text: string, options: SayOptions, onScreen: string, key: number): Sentence {
  return {
    text,
    tone: options.tone ?? "polite",
    spokenOnly: options.spokenOnly ?? false,
    owner: options.owner ?? null,
    subject: options.route === undefined ? onScreen : routeSubject(options.route),
    key,
  };
}

/**
 * The sentence after the screen changed from `before` to `after`: gone when the writer left
 * its piece or book, or edited the open piece and the shell did not say it.
 */
export function sentenceAfter(said: Sentence | null, before: ScreenView, after: ScreenView): Sentence | null {
  if (said === null) return null;
  if (after.subject !== before.subject) return said.subject === after.subject ? said : null;
  const edited = after.editedAt !== before.editedAt && said.subject === after.subject;
  if (edited && said.owner !== "shell") return null;
  return said;
}
