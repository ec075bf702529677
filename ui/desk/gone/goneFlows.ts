import { formSlugs, type FormSlug } from "../../service";
import { isGone, type KeepResult, type StoredDocument } from "../../sync";
import { HandOverFailedError, type HandOverFailure } from "./handOver";

// What the views do with a piece the service deleted forever: keep its words
// as a new piece (and put its book and poem form back), delete it from this
// desk, or close it. Each flow answers a status word; the sentences are in
// goneMessages.

/** The delete flow waits at most this long for the editor to let go of the piece. */
export const EDITOR_RELEASE_WAIT_MS = 3000;

/** The desk session operations the flows use. */
export interface GoneDesk {
  keepAsNew(localId: string): Promise<KeepResult | null>;
  storedDocument(localId: string): StoredDocument | null;
  deleteGone(localId: string): Promise<boolean>;
  whenCreated(localId: string): Promise<number | null>;
}

/** The views around the piece. */
export interface GoneView {
  /** The hand-over of the piece when it is open in the editor, else null. */
  handOverOf(localId: string): (() => Promise<void>) | null;
  /** Opens the new piece in place of the old one (replacing the route), caret at the end. */
  openInPlace(localId: string): void;
  /** Leaves the open piece for the desk; settles once its editor has let go of it. */
  leaveForDesk(localId: string): Promise<void>;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

/** The library calls that put a kept piece back where it was. */
export interface FilingLibrary {
  /** Whether the book exists on the service and is not in Trash. */
  bookIsAvailable(projectId: number): Promise<boolean>;
  /** Moves the piece to the end of the book; answers the piece's filing as the service holds it now. */
  moveIntoBook(id: number, projectId: number): Promise<{ projectId: number | null; updatedAt: string }>;
  setForm(id: number, formSlug: FormSlug): Promise<void>;
  /** Tells the desk the new filing, so that its copy of the piece agrees. */
  adoptFiling(entry: { id: number; projectId: number | null; updatedAt: string }): Promise<void>;
}

export type KeepOutcome =
  | { outcome: "kept"; kept: KeepResult }
  | { outcome: "missing" | "not_gone" }
  | { outcome: "failed"; reason: HandOverFailure | null };

export type BookRestore = "restored" | "moved_by_member" | "book_gone" | "failed";
export type FormRestore = "restored" | "failed";
export interface FilingOutcome {
  book: BookRestore | null;
  form: FormRestore | null;
}

export type DeleteOutcome = "deleted" | "missing" | "not_gone" | "refused" | "failed";

export type CloseOutcome = { outcome: "closed" } | { outcome: "failed"; reason: HandOverFailure };

/** Runs the piece's hand-over when it is open: null when it went through or was not needed. */
async function handOverIfOpen(localId: string, view: GoneView): Promise<HandOverFailure | null> {
  const handOver = view.handOverOf(localId);
  if (handOver === null) return null;
  try {
    await handOver();
    return null;
  } catch (reason) {
    return reason instanceof HandOverFailedError ? reason.reason : "not_saved";
  }
}

/** Keeps a gone piece's words as a new piece; the new piece takes the old one's place on screen. */
export async function keepGone(localId: string, desk: GoneDesk, view: GoneView): Promise<KeepOutcome> {
  const wasOpen = view.handOverOf(localId) !== null;
  const failure = await handOverIfOpen(localId, view);
  if (failure !== null) return { outcome: "failed", reason: failure };
  let kept: KeepResult | null;
  try {
    kept = await desk.keepAsNew(localId);
  } catch {
    let doc: StoredDocument | null;
    try {
      doc = desk.storedDocument(localId);
    } catch {
      doc = null;
    }
    return doc !== null && !isGone(doc) ? { outcome: "not_gone" } : { outcome: "failed", reason: null };
  }
  if (kept === null) return { outcome: "missing" };
  if (wasOpen) view.openInPlace(kept.localId);
  return { outcome: "kept", kept };
}

/**
 * Once the kept piece has a service id, puts it back into its old book (at
 * the end) and sets its poem form again. Nothing is done when the piece is
 * removed or the desk closes before the service has it.
 */
export async function restoreFiling(kept: KeepResult, desk: GoneDesk, library: FilingLibrary): Promise<FilingOutcome> {
  const outcome: FilingOutcome = { book: null, form: null };
  const wantsBook = kept.filing.projectId !== null;
  // A remembered form the desk does not know is not set again.
  const formSlug = formSlugs.find((slug) => slug === kept.filing.formSlug) ?? null;
  if (!wantsBook && formSlug === null) return outcome;
  const id = await desk.whenCreated(kept.localId);
  if (id === null) return outcome;
  if (wantsBook) outcome.book = await restoreBook(id, kept.localId, kept.filing.projectId as number, desk, library);
  if (formSlug !== null) {
    try {
      await library.setForm(id, formSlug);
      outcome.form = "restored";
    } catch {
      outcome.form = "failed";
    }
  }
  return outcome;
}

async function restoreBook(
  id: number,
  localId: string,
  projectId: number,
  desk: GoneDesk,
  library: FilingLibrary,
): Promise<BookRestore> {
  try {
    if ((desk.storedDocument(localId)?.projectId ?? null) !== null) return "moved_by_member";
    if (!(await library.bookIsAvailable(projectId))) return "book_gone";
    const filed = await library.moveIntoBook(id, projectId);
    await library.adoptFiling({ id, projectId: filed.projectId, updatedAt: filed.updatedAt });
    return "restored";
  } catch {
    return "failed";
  }
}

/** Deletes a gone piece from this desk, after the writer confirmed. */
export async function deleteGoneFromDesk(localId: string, desk: GoneDesk, view: GoneView): Promise<DeleteOutcome> {
  if (view.handOverOf(localId) !== null) {
    // A failed hand-over does not stop the delete: the writer asked for these words to go.
    await handOverIfOpen(localId, view);
    let timer: unknown;
    await Promise.race([
      view.leaveForDesk(localId).catch(() => undefined),
      new Promise<void>((resolve) => (timer = view.setTimeout(resolve, EDITOR_RELEASE_WAIT_MS))),
    ]);
    view.clearTimeout(timer);
  }
  try {
    if (await desk.deleteGone(localId)) return "deleted";
    const doc = desk.storedDocument(localId);
    if (doc === null) return "missing";
    return isGone(doc) ? "refused" : "not_gone";
  } catch {
    return "failed";
  }
}

/** Closes a gone piece from its banner; it stays on the device, listed while it holds unsent work. */
export async function closeGone(localId: string, view: GoneView): Promise<CloseOutcome> {
  const failure = await handOverIfOpen(localId, view);
  if (failure !== null) return { outcome: "failed", reason: failure };
  await view.leaveForDesk(localId).catch(() => undefined);
  return { outcome: "closed" };
}
