import type { BookAnswer, BookPiece, BookRecord, DeskApi, DraftRecord } from "../../service";
import type { FilingEntry } from "../../sync";
import type { BookKind } from "./displayRules";
import type { LibraryDesk } from "./libraryDesk";
import { LibraryUnavailableError } from "./libraryErrors";

// The signed-in desk's books, as the service lists them, with what the views
// learnt about each book's pieces. Books live on the service only: every
// change is sent first, then the list is read again. A plain store with
// subscribe and getSnapshot, for useSyncExternalStore.

export type BookListStatus = "loading" | "ready" | "unavailable";

export interface BookListState {
  /** "unavailable" when `projects` is not available or the last list failed. */
  status: BookListStatus;
  active: readonly BookRecord[];
  archived: readonly BookRecord[];
  /** A piece's server id → its position in its book, merged from every book and order answer. */
  positions: ReadonlyMap<number, number>;
  /** A book id → its last fetched book and pieces. */
  details: ReadonlyMap<number, BookAnswer>;
  /** Whether `projects` is available. */
  served: boolean;
}

export interface CreateProjectOptions {
  /** Ask the service for a first chapter (prose books only). */
  withFirstChapter?: boolean;
}

export interface BookListOperations {
  /** Lists the books when served; never fails (a failure shows as "unavailable"). */
  refresh(): Promise<void>;
  /** Fetches the book and its pieces, keeps them and their positions, and answers them. */
  getProject(projectId: number): Promise<BookAnswer>;
  /** Fetches the book when its `updatedAt` differs from the one last fetched; never fails. */
  ensurePositions(book: Pick<BookRecord, "id" | "updatedAt">): Promise<void>;
  /** Creates a book (the title is left out when blank), reads the list again, and answers the service's answer. */
  createProject(
    kind: BookKind,
    title: string,
    options?: CreateProjectOptions,
  ): Promise<Awaited<ReturnType<DeskApi["createProject"]>>>;
  updateProject(projectId: number, changes: { title?: string; description?: string }): Promise<BookRecord>;
  archiveProject(projectId: number, archived: boolean): Promise<BookRecord>;
  /** Deletes the book, forgets its details, then reads the list and pulls from the service together. */
  deleteProject(projectId: number): Promise<Awaited<ReturnType<DeskApi["deleteProject"]>>>;
  /** Adds a piece to the book and answers the new draft's id once the desk holds its filing. */
  createPiece(projectId: number, title?: string): Promise<number>;
  /** Sends the whole order; answers the book's pieces as the service ordered them. */
  reorderPieces(projectId: number, orderedDraftIds: readonly number[]): Promise<BookPiece[]>;
  /** Files the piece in the target book (null: loose), coming from `previous` (null: loose). */
  movePiece(draftId: number, target: number | null, previous: number | null): Promise<DraftRecord>;
}

export interface BookListStore extends BookListOperations {
  getSnapshot(): BookListState;
  subscribe(listener: () => void): () => void;
  /** Whether `projects` is available; the provider sets it as the capability changes. */
  setServed(served: boolean): void;
}

/** The Desk API calls of the book list. */
export type BookListApi = Pick<
  DeskApi,
  | "listProjects"
  | "getProject"
  | "createProject"
  | "updateProject"
  | "archiveProject"
  | "deleteProject"
  | "createPiece"
  | "reorderPieces"
  | "movePiece"
>;

/** The desk operations the book list needs: filings to adopt and a pull of everything. */
export type BookListDesk = Pick<LibraryDesk, "adoptFiling" | "pullAll">;

const emptyPositions: ReadonlyMap<number, number> = new Map();
const emptyDetails: ReadonlyMap<number, BookAnswer> = new Map();

function timeOf(at: string): number {
  return Date.parse(at);
}

/** Same-or-later: a fetched book replaces a held one unless it is older; unreadable dates replace. */
export function replacesHeld(held: BookRecord | undefined, fetched: BookRecord): boolean {
  if (held === undefined) return true;
  const before = timeOf(held.updatedAt);
  const after = timeOf(fetched.updatedAt);
  if (Number.isNaN(before) || Number.isNaN(after)) return true;
  return after >= before;
}

/** The filing of a draft as the service answered it. */
export function filingOf(draft: DraftRecord): FilingEntry {
  return {
    id: draft.id,
    projectId: draft.projectId,
    archivedAt: draft.archivedAt,
    deletedAt: draft.deletedAt ?? null,
    updatedAt: draft.updatedAt,
  };
}

export function createBookList(api: BookListApi, desk: BookListDesk): BookListStore {
  let state: BookListState = {
    status: "loading",
    active: [],
    archived: [],
    positions: emptyPositions,
    details: emptyDetails,
    served: false,
  };
  const listeners = new Set<() => void>();
  // Lists may overlap; only the latest one started is kept.
  let listSequence = 0;
  // The `updatedAt` last fetched per book, for ensurePositions.
  const fetchedAt = new Map<number, string>();

  function publish(patch: Partial<BookListState>): void {
    state = { ...state, ...patch };
    for (const listener of [...listeners]) listener();
  }

  function mergePositions(pieces: readonly BookPiece[]): void {
    if (pieces.length === 0) return;
    const positions = new Map(state.positions);
    for (const piece of pieces) positions.set(piece.id, piece.position);
    publish({ positions });
  }

  function holdDetails(answer: BookAnswer): void {
    if (!replacesHeld(state.details.get(answer.project.id)?.project, answer.project)) return;
    const details = new Map(state.details);
    details.set(answer.project.id, answer);
    publish({ details });
  }

  /** An answered book updates the held details (with their pieces), by the same rule. */
  function holdBook(project: BookRecord): void {
    const held = state.details.get(project.id);
    if (held !== undefined) holdDetails({ project, pieces: held.pieces });
  }

  async function refresh(): Promise<void> {
    const sequence = ++listSequence;
    if (!state.served) {
      publish({ status: "unavailable" });
      return;
    }
    if (state.status !== "ready") publish({ status: "loading" });
    try {
      const answer = await api.listProjects();
      if (sequence === listSequence) publish({ active: answer.active, archived: answer.archived, status: "ready" });
    } catch {
      if (sequence === listSequence) publish({ status: "unavailable" });
    }
  }

  async function getProject(projectId: number): Promise<BookAnswer> {
    const answer = await api.getProject(projectId);
    mergePositions(answer.pieces);
    holdDetails(answer);
    return answer;
  }

  /** A book fetched again after a change; the change itself already succeeded. */
  async function fetchAgain(projectId: number | null): Promise<void> {
    if (projectId === null) return;
    try {
      await getProject(projectId);
    } catch {
      // The book's page fetches it when it opens.
    }
  }

  async function refreshAndPull(): Promise<void> {
    await Promise.all([refresh(), desk.pullAll().catch(() => undefined)]);
  }

  return {
    getSnapshot: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    setServed(served) {
      if (served !== state.served) publish({ served });
    },
    refresh,
    getProject,

    async ensurePositions(book) {
      if (!state.served || fetchedAt.get(book.id) === book.updatedAt) return;
      fetchedAt.set(book.id, book.updatedAt);
      try {
        await getProject(book.id);
      } catch {
        // Forgotten, so that the next call tries again.
        if (fetchedAt.get(book.id) === book.updatedAt) fetchedAt.delete(book.id);
      }
    },

    async createProject(kind, title, options = {}) {
      const trimmed = title.trim();
      const answer = await api.createProject({
        kind,
        ...(trimmed === "" ? {} : { title: trimmed }),
        withFirstChapter: options.withFirstChapter === true,
      });
      await refresh();
      return answer;
    },

    async updateProject(projectId, changes) {
      const { project } = await api.updateProject(projectId, changes);
      holdBook(project);
      await refresh();
      return project;
    },

    async archiveProject(projectId, archived) {
      const { project } = await api.archiveProject(projectId, archived);
      holdBook(project);
      await refresh();
      return project;
    },

    async deleteProject(projectId) {
      const answer = await api.deleteProject(projectId);
      if (state.details.has(projectId)) {
        const details = new Map(state.details);
        details.delete(projectId);
        publish({ details });
      }
      fetchedAt.delete(projectId);
      await refreshAndPull();
      return answer;
    },

    async createPiece(projectId, title) {
      const trimmed = title?.trim() ?? "";
      const { document } = await api.createPiece(projectId, trimmed === "" ? undefined : trimmed);
      await refreshAndPull();
      await desk.adoptFiling([filingOf(document)]);
      await fetchAgain(projectId);
      return document.id;
    },

    async reorderPieces(projectId, orderedDraftIds) {
      const { pieces } = await api.reorderPieces(projectId, [...orderedDraftIds]);
      mergePositions(pieces);
      await desk.adoptFiling(pieces.map((piece) => ({ id: piece.id, projectId: piece.projectId, updatedAt: piece.updatedAt })));
      return pieces;
    },

    async movePiece(draftId, target, previous) {
      const { document } = await api.movePiece(draftId, target);
      await refreshAndPull();
      await desk.adoptFiling([filingOf(document)]);
      await Promise.all([fetchAgain(target), previous === target ? undefined : fetchAgain(previous)]);
      return document;
    },
  };
}

const unavailableState: BookListState = {
  status: "unavailable",
  active: [],
  archived: [],
  positions: emptyPositions,
  details: emptyDetails,
  served: false,
};

const notServed = () => Promise.reject(new LibraryUnavailableError("projects_not_served"));

/**
 * The book list outside a signed-in desk: "unavailable" and not served. Its
 * changes fail with `projects_not_served`; refresh and ensurePositions, which
 * views call without waiting, do nothing.
 */
export const unavailableBookList: BookListStore = {
  getSnapshot: () => unavailableState,
  subscribe: () => () => undefined,
  setServed: () => undefined,
  refresh: async () => undefined,
  ensurePositions: async () => undefined,
  getProject: notServed,
  createProject: notServed,
  updateProject: notServed,
  archiveProject: notServed,
  deleteProject: notServed,
  createPiece: notServed,
  reorderPieces: notServed,
  movePiece: notServed,
};
