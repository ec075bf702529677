import type { StoredDocument } from "../../sync";
import type { BookListOperations } from "./bookList";
import { pieceWord, type PieceWord } from "./displayRules";
import { TrashError } from "./libraryErrors";
import {
  connectionSentence,
  deletedForeverSentence,
  pieceDeletedForeverSentence,
  purgeSentence,
  RESOLVE_FIRST,
  RESTORED,
  restoredLooseSentence,
  restoreSentence,
  type PlanLimits,
  type RestoreSubject,
} from "./librarySentences";
import { movedNotice, type MovedSubject } from "./trashNotice";
import type { TrashListOperations } from "./trashList";
import type { TrashOperations } from "./trashOperations";
import type { HandOver } from "../session/openPieces";
import type { TrashRow } from "./trashRows";

// The trash flows the desk's views start: each runs one trash operation,
// brings the book list and the trash list up to date, and says its outcome
// in the trash notice. They never fail; they answer what the view must do
// next (leave the open piece, close a dialog, show an error line).

export interface LibraryFlowDeps {
  operations: TrashOperations;
  bookList: Pick<BookListOperations, "refresh">;
  trashList: Pick<TrashListOperations, "refresh" | "showNotice" | "say" | "clearNotice" | "clearMovedFor">;
  /** The hand-over of the piece when it is open in the editor, else null. */
  handOverOf(localId: string): HandOver | null;
  getDocument(localId: string): StoredDocument | null;
  /** What the sentences name; read at each use, as the account and settings may change. */
  sentenceContext(): { limits: PlanLimits; serviceHost: string };
}

/** A piece or book to restore, as a Trash row, a trashed piece of the desk or a moved notice names it. */
export type RestoreTarget = { type: "draft"; id: number; inBook: boolean; word: PieceWord } | { type: "book"; id: number };

export type TrashFromDeskOutcome = "trashed" | "gone" | "refused";

export type PurgeOutcome =
  | { outcome: "deleted" }
  /** Said in the notice as an alert; the confirmation closes. */
  | { outcome: "refused" }
  /** Shown in the confirmation as its error line; the confirmation stays. */
  | { outcome: "failed"; errorLine: string };

export interface LibraryFlows {
  /** Trashing a piece from the sidebar, book page or menu; `leave`: the open piece must be left for "/". */
  trashPieceFromDesk(localId: string): Promise<{ outcome: TrashFromDeskOutcome; leave: boolean }>;
  /**
   * Trashing a book; `openLocalId` is the piece open in the editor, `onBookPage` whether that book's
   * page is shown. `leave`: go to "/".
   */
  trashBookFromDesk(
    projectId: number,
    open: { openLocalId: string | null; onBookPage: boolean },
  ): Promise<{ outcome: "trashed" | "refused"; leave: boolean }>;
  /** The moved notice's Undo. Answers whether the restore went through. */
  undo(key: number, moved: MovedSubject): Promise<boolean>;
  /** A said notice's "Restore the book". */
  restoreBookFromNotice(projectId: number, key: number): Promise<boolean>;
  /** Restore from the Trash page, the sidebar's trashed row or the trashed-piece view. */
  restore(target: RestoreTarget): Promise<boolean>;
  /** Delete forever, after the writer confirmed. */
  purge(row: TrashRow): Promise<PurgeOutcome>;
}

/** A Trash row as something to restore. */
export function restoreTargetOfRow(row: TrashRow): RestoreTarget {
  return row.type === "book" ? { type: "book", id: row.id } : { type: "draft", id: row.id, inBook: row.inBook, word: row.word };
}

/** A trashed piece of the desk as something to restore; null before it has a server id. */
export function restoreTargetOfDocument(doc: StoredDocument): RestoreTarget | null {
  if (doc.id === null) return null;
  const inBook = doc.projectId !== null;
  return { type: "draft", id: doc.id, inBook, word: pieceWord(doc.kind, inBook) };
}

export function createLibraryFlows(deps: LibraryFlowDeps): LibraryFlows {
  const { operations, bookList, trashList } = deps;

  async function refreshBoth(): Promise<void> {
    await Promise.all([bookList.refresh(), trashList.refresh()]);
  }

  function sayRestoreRefusal(reason: unknown, subject: RestoreSubject): void {
    const said = restoreSentence(reason, subject, deps.sentenceContext());
    trashList.say(said.text, { tone: "alert", restoreBookId: said.restoreBookId });
  }

  function sayConnectionRefusal(reason: unknown): void {
    trashList.say(connectionSentence(reason, deps.sentenceContext().serviceHost), { tone: "alert" });
  }

  /** Restores the target; answers whether a piece that was in a book came back loose. */
  async function restoreTarget(target: RestoreTarget): Promise<boolean> {
    if (target.type === "book") {
      await operations.restoreBook(target.id);
      return false;
    }
    const document = await operations.restorePiece(target.id);
    return target.inBook && document.projectId === null;
  }

  const subjectOf = (target: RestoreTarget | MovedSubject): RestoreSubject =>
    target.type === "book" ? { type: "book" } : { type: "draft", word: target.word };

  return {
    async trashPieceFromDesk(localId) {
      const handOver = deps.handOverOf(localId);
      const open = handOver !== null;
      try {
        const result = await operations.trashPiece(localId, handOver ?? undefined);
        await Promise.all([result.piece.inBook ? bookList.refresh() : undefined, trashList.refresh()]);
        if (result.outcome === "trashed") {
          trashList.showNotice(movedNotice({ type: "draft", ...result.piece }));
          return { outcome: "trashed", leave: open };
        }
        trashList.say(pieceDeletedForeverSentence(result.localWordsRemain));
        return { outcome: "gone", leave: open && !result.localWordsRemain };
      } catch (reason) {
        if (reason instanceof TrashError && reason.code === "needs_resolving") trashList.say(RESOLVE_FIRST, { tone: "alert" });
        else sayConnectionRefusal(reason);
        return { outcome: "refused", leave: false };
      }
    },

    async trashBookFromDesk(projectId, { openLocalId, onBookPage }) {
      const openPiece = openLocalId === null ? null : deps.getDocument(openLocalId);
      const pieceInBook = openPiece !== null && openPiece.projectId === projectId;
      const handOver = pieceInBook && openLocalId !== null ? deps.handOverOf(openLocalId) : null;
      try {
        const result = await operations.trashBook(projectId, handOver ?? undefined);
        await refreshBoth();
        // A book deleted outright (the service keeps no Trash for it) has nothing to undo.
        if (result.outcome === "trashed") trashList.showNotice(movedNotice({ type: "book", id: projectId }));
        return { outcome: "trashed", leave: pieceInBook || onBookPage };
      } catch (reason) {
        sayConnectionRefusal(reason);
        return { outcome: "refused", leave: false };
      }
    },

    async undo(key, moved) {
      try {
        const cameBackLoose = await restoreTarget(moved);
        if (cameBackLoose && moved.type === "draft") trashList.say(restoredLooseSentence(moved.word));
        else trashList.clearNotice(key);
      } catch (reason) {
        sayRestoreRefusal(reason, subjectOf(moved));
        return false;
      }
      await refreshBoth();
      return true;
    },

    async restoreBookFromNotice(projectId, key) {
      try {
        await operations.restoreBook(projectId);
      } catch (reason) {
        sayRestoreRefusal(reason, { type: "book" });
        return false;
      }
      trashList.clearMovedFor({ type: "book", id: projectId });
      trashList.clearNotice(key);
      await refreshBoth();
      return true;
    },

    async restore(target) {
      try {
        const cameBackLoose = await restoreTarget(target);
        trashList.say(cameBackLoose && target.type === "draft" ? restoredLooseSentence(target.word) : RESTORED);
      } catch (reason) {
        sayRestoreRefusal(reason, subjectOf(target));
        await trashList.refresh();
        return false;
      }
      trashList.clearMovedFor({ type: target.type, id: target.id });
      await refreshBoth();
      return true;
    },

    async purge(row) {
      let localWordsRemain: boolean;
      try {
        if (row.type === "draft") {
          localWordsRemain = (await operations.purgePiece(row.id, row.rev)).localWordsRemain;
        } else {
          localWordsRemain = (await operations.purgeBook(row.id)).localCopiesRemain > 0;
        }
      } catch (reason) {
        const sentence = purgeSentence(
          reason,
          row.type === "book" ? { type: "book", kind: row.kind } : { type: "draft", word: row.word },
        );
        if (sentence === null)
          return { outcome: "failed", errorLine: connectionSentence(reason, deps.sentenceContext().serviceHost) };
        trashList.say(sentence, { tone: "alert" });
        return { outcome: "refused" };
      }
      trashList.say(deletedForeverSentence(localWordsRemain));
      await refreshBoth();
      return { outcome: "deleted" };
    },
  };
}
