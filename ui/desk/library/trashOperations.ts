import { DeskApiError, type DeleteBookAnswer, type DeskApi, type DraftRecord, type RestoreBookAnswer } from "../../service";
import { holdsUnsentWork, type StoredDocument } from "../../sync";
import { filingOf } from "./bookList";
import { pieceWord, type PieceWord } from "./displayRules";
import type { HandOver } from "../session/openPieces";
import type { LibraryDesk } from "./libraryDesk";
import { TrashError } from "./libraryErrors";

// Moving pieces and books to Trash, back out, and deleting them forever.
// Trash lives on the service; the desk's copies follow what it answers. Each
// operation first takes the open editor's last keystrokes (when given its
// hand-over) and flushes, so that the service holds the writer's last words
// before it moves or deletes them; a hand-over that fails stops the
// operation. Refusals are TrashError or DeskApiError.

export type TrashApi = Pick<
  DeskApi,
  "deleteDraft" | "restoreDraft" | "purgeDraft" | "deleteProject" | "restoreProject" | "purgeProject"
>;

/** The piece a trash answer was about, as a moved notice remembers it. */
export interface TrashedPiece {
  id: number;
  inBook: boolean;
  word: PieceWord;
}

export type TrashPieceOutcome =
  | { outcome: "trashed"; piece: TrashedPiece; deletedAt: string }
  /** The service no longer had the piece; `localWordsRemain`: this desk kept its copy. */
  | { outcome: "gone"; piece: TrashedPiece; localWordsRemain: boolean };

export type TrashBookOutcome =
  | { outcome: "trashed"; deletedAt: string; trashedDraftIds: number[] }
  /** Deleted outright: its pieces stay on the desk as loose drafts. */
  | { outcome: "deleted" };

export interface TrashOperations {
  /** Fails with `not_on_server`, `needs_resolving`, or the Desk API's error. */
  trashPiece(localId: string, handOver?: HandOver): Promise<TrashPieceOutcome>;
  /** Answers the restored draft; fails with `gone_forever` when the service no longer has it. */
  restorePiece(id: number, handOver?: HandOver): Promise<DraftRecord>;
  trashBook(projectId: number, handOver?: HandOver): Promise<TrashBookOutcome>;
  restoreBook(projectId: number, handOver?: HandOver): Promise<RestoreBookAnswer>;
  /** `expectedRev`: the revision of the Trash row. Fails with `unsent_writing` before asking. */
  purgePiece(id: number, expectedRev: number, handOver?: HandOver): Promise<{ localWordsRemain: boolean }>;
  /** Fails with `unsent_writing` before asking; answers how many local copies remain. */
  purgeBook(projectId: number, handOver?: HandOver): Promise<{ localCopiesRemain: number }>;
}

/** The piece has a conflict or its sending failed: the writer must look before it moves. */
export function needsResolving(doc: StoredDocument): boolean {
  return doc.conflict !== null || doc.syncState === "error";
}

function isNotFound(reason: unknown): boolean {
  return reason instanceof DeskApiError && reason.code === "not_found";
}

export function createTrashOperations(api: TrashApi, desk: LibraryDesk): TrashOperations {
  async function prepare(handOver: HandOver | undefined): Promise<void> {
    if (handOver !== undefined) await handOver();
    try {
      await desk.flush();
    } catch {
      // What could not be sent stays queued; the service's answer decides what follows.
    }
  }

  /** Every piece this desk holds, Trash included. */
  function heldPieces(): StoredDocument[] {
    return desk.listDocuments({ includeDeleted: true });
  }

  function heldPiece(id: number): StoredDocument | null {
    return heldPieces().find((doc) => doc.id === id) ?? null;
  }

  /** Forgets the copy when the service has all its words; answers whether it remains. */
  async function forgetIfSent(doc: StoredDocument): Promise<boolean> {
    return !(await desk.forgetDocument(doc.localId, { onlyIfSent: true }));
  }

  async function ignoringFailure(work: () => Promise<unknown>): Promise<void> {
    try {
      await work();
    } catch {
      // The next pull brings the desk in step.
    }
  }

  return {
    async trashPiece(localId, handOver) {
      await prepare(handOver);
      const doc = desk.getDocument(localId);
      if (doc === null || doc.id === null) throw new TrashError("not_on_server");
      if (needsResolving(doc)) throw new TrashError("needs_resolving");
      const inBook = doc.projectId !== null;
      const piece: TrashedPiece = { id: doc.id, inBook, word: pieceWord(doc.kind, inBook) };
      let deletedAt: string | undefined;
      try {
        deletedAt = (await api.deleteDraft(doc.id)).deletedAt;
      } catch (reason) {
        if (!isNotFound(reason)) throw reason;
      }
      if (deletedAt !== undefined) {
        await desk.markDeleted(localId, deletedAt);
        return { outcome: "trashed", piece, deletedAt };
      }
      return { outcome: "gone", piece, localWordsRemain: await forgetIfSent(doc) };
    },

    async restorePiece(id, handOver) {
      await prepare(handOver);
      let document: DraftRecord;
      try {
        document = (await api.restoreDraft(id)).document;
      } catch (reason) {
        if (!isNotFound(reason)) throw reason;
        const held = heldPiece(id);
        throw new TrashError("gone_forever", { localWordsRemain: held !== null && holdsUnsentWork(held) });
      }
      const held = heldPiece(id);
      if (held !== null) {
        await desk.markRestored(held.localId, document.updatedAt);
        await desk.adoptFiling([filingOf(document)]);
      } else {
        await ignoringFailure(() => desk.pull(id));
      }
      return document;
    },

    async trashBook(projectId, handOver) {
      await prepare(handOver);
      const answer: DeleteBookAnswer = await api.deleteProject(projectId);
      const { deletedAt, trashedDraftIds } = answer;
      if (deletedAt === undefined || trashedDraftIds === undefined) {
        await ignoringFailure(() => desk.pullAll());
        return { outcome: "deleted" };
      }
      const held = heldPieces();
      for (const id of trashedDraftIds) {
        const doc = held.find((candidate) => candidate.id === id);
        if (doc !== undefined) await desk.markDeleted(doc.localId, deletedAt);
      }
      return { outcome: "trashed", deletedAt, trashedDraftIds };
    },

    async restoreBook(projectId, handOver) {
      await prepare(handOver);
      const answer = await api.restoreProject(projectId);
      const held = heldPieces();
      for (const id of answer.restoredDraftIds) {
        const doc = held.find((candidate) => candidate.id === id);
        if (doc !== undefined) await desk.markRestored(doc.localId);
        else await ignoringFailure(() => desk.pull(id));
      }
      return answer;
    },

    async purgePiece(id, expectedRev, handOver) {
      await prepare(handOver);
      const before = heldPiece(id);
      if (before !== null && holdsUnsentWork(before)) throw new TrashError("unsent_writing");
      await api.purgeDraft(id, expectedRev);
      const held = heldPiece(id);
      return { localWordsRemain: held !== null && (await forgetIfSent(held)) };
    },

    async purgeBook(projectId, handOver) {
      await prepare(handOver);
      if (heldPieces().some((doc) => doc.projectId === projectId && holdsUnsentWork(doc))) {
        throw new TrashError("unsent_writing");
      }
      const answer = await api.purgeProject(projectId);
      const held = heldPieces();
      let localCopiesRemain = 0;
      for (const id of answer.purgedDraftIds) {
        const doc = held.find((candidate) => candidate.id === id);
        if (doc !== undefined && (await forgetIfSent(doc))) localCopiesRemain++;
      }
      return { localCopiesRemain };
    },
  };
}
