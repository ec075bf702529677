import fuzzysort, { type Prepared } from "fuzzysort";
import { displayTitle, textOfDocument, type DocumentJson, type StoredDocument } from "../../sync";
import { isInTrash } from "../library/libraryGrouping";

// What quick open finds for a query. Preparing a text for fuzzy matching costs
// far more than matching it, so the texts are prepared once per list of pieces
// (and a text the last list held already is taken over, not prepared again);
// a keystroke only matches.

/** The most rows quick open shows. */
export const QUICK_OPEN_LIMIT = 8;

// Any letters of the query found in order in a title count: titles are short.
// In a body only a good fuzzy match counts; lower scores are letters scattered
// through a long text.
const GOOD_BODY_SCORE = 0.5;

interface PreparedText {
  fuzzy: Prepared;
  lower: string;
}

/** A piece quick open can show, with its text as it is on this desk (typed or not yet sent). */
export interface QuickOpenMatch {
  doc: StoredDocument;
  text: string;
}

interface Target extends QuickOpenMatch {
  title: PreparedText;
  body: PreparedText;
}

/** The pieces quick open searches, prepared for one list of the desk's pieces. */
export interface QuickOpenIndex {
  readonly targets: readonly Target[];
  /** What an empty query lists: the first pieces that are not set aside. */
  readonly idle: readonly QuickOpenMatch[];
}

/**
 * Answers a function that indexes a list of pieces: every piece not in Trash
 * (gone pieces included), by its shown title and its text on this desk. What
 * an earlier list of the same indexer held is reused: texts of unchanged
 * documents, and the prepared form of every title and text seen again.
 */
export function createQuickOpenIndexer(): (documents: readonly StoredDocument[]) => QuickOpenIndex {
  let known = new Map<string, PreparedText>();
  const texts = new WeakMap<DocumentJson, string>();
  const textOf = (doc: StoredDocument): string => {
    let text = texts.get(doc.contentJson);
    if (text === undefined) {
      text = textOfDocument(doc.contentJson);
      texts.set(doc.contentJson, text);
    }
    return text;
  };
  return (documents) => {
    const kept = new Map<string, PreparedText>();
    const prepared = (text: string): PreparedText => {
      let entry = kept.get(text) ?? known.get(text);
      if (entry === undefined) entry = { fuzzy: fuzzysort.prepare(text), lower: text.toLowerCase() };
      kept.set(text, entry);
      return entry;
    };
    const targets: Target[] = [];
    const idle: QuickOpenMatch[] = [];
    for (const doc of documents) {
      if (isInTrash(doc)) continue;
      const text = textOf(doc);
      const target: Target = { doc, text, title: prepared(displayTitle(doc.title)), body: prepared(text) };
      targets.push(target);
      if (doc.archivedAt === null && idle.length < QUICK_OPEN_LIMIT) idle.push(target);
    }
    known = kept;
    return { targets, idle };
  };
}

/**
 * Up to eight pieces for a query. An empty (or blank) query lists the pieces
 * that are not set aside, in the desk's order. Otherwise set-aside pieces are
 * searched too, ignoring case: first the pieces whose shown title matches,
 * best match first; then those whose text matches well; then those whose
 * text holds the query as typed, in the desk's order.
 */
export function searchQuickOpen(index: QuickOpenIndex, query: string): QuickOpenMatch[] {
  const trimmed = query.trim();
  if (trimmed === "") return [...index.idle];

  const found: QuickOpenMatch[] = [];
  const taken = new Set<Target>();
  const take = (target: Target) => {
    if (found.length < QUICK_OPEN_LIMIT && !taken.has(target)) {
      taken.add(target);
      found.push(target);
    }
  };

  const byTitle = fuzzysort.go(trimmed, index.targets, {
    key: (target) => target.title.fuzzy,
    limit: QUICK_OPEN_LIMIT,
    threshold: 0,
  });
  for (const match of byTitle) take(match.obj);
  if (found.length < QUICK_OPEN_LIMIT) {
    const byBody = fuzzysort.go(trimmed, index.targets, {
      key: (target) => target.body.fuzzy,
      limit: QUICK_OPEN_LIMIT,
      threshold: GOOD_BODY_SCORE,
    });
    for (const match of byBody) take(match.obj);
  }
  const lower = trimmed.toLowerCase();
  for (const target of index.targets) {
    if (found.length === QUICK_OPEN_LIMIT) break;
    if (target.body.lower.includes(lower)) take(target);
  }
  return found;
}
