import type { BookRecord, DeskApi, DraftRecord, TrashedBook, TrashedDraft } from "../../service";
import type { BookListApi } from "./bookList";
import type { TrashApi } from "./trashOperations";

// A stand-in for the Desk API's library calls that answers from a script,
// and small records of books and drafts. Tests only.

export type LibraryApi = BookListApi & TrashApi & Pick<DeskApi, "listTrash">;
export type LibraryMethod = keyof LibraryApi;

/** The next answer of a method: a value, a failure to throw, or a promise to wait for. */
export type Scripted = { answer: unknown } | { fail: unknown } | { hold: Promise<unknown> };

export interface LibraryCall {
  method: LibraryMethod;
  args: unknown[];
}

export interface FakeLibraryApi extends LibraryApi {
  calls: LibraryCall[];
  /** Queues answers for the next calls of a method, in order. */
  script(method: LibraryMethod, ...answers: Scripted[]): void;
  /** The calls of one method, by their arguments. */
  callsOf(method: LibraryMethod): unknown[][];
}

export function createFakeLibraryApi(): FakeLibraryApi {
  const queues = new Map<LibraryMethod, Scripted[]>();
  const calls: LibraryCall[] = [];
  const take =
    (method: LibraryMethod) =>
    async (...args: unknown[]): Promise<never> => {
      calls.push({ method, args: JSON.parse(JSON.stringify(args)) as unknown[] });
      const next = queues.get(method)?.shift();
      if (next === undefined) throw new Error(`no scripted answer for ${method}`);
      if ("fail" in next) throw next.fail;
      if ("hold" in next) return (await next.hold) as never;
      return next.answer as never;
    };
  return {
    calls,
    script(method, ...answers) {
      queues.set(method, [...(queues.get(method) ?? []), ...answers]);
    },
    callsOf: (method) => calls.filter((call) => call.method === method).map((call) => call.args),
    listProjects: take("listProjects"),
    getProject: take("getProject"),
    createProject: take("createProject"),
    updateProject: take("updateProject"),
    archiveProject: take("archiveProject"),
    deleteProject: take("deleteProject"),
    createPiece: take("createPiece"),
    reorderPieces: take("reorderPieces"),
    movePiece: take("movePiece"),
    deleteDraft: take("deleteDraft"),
    restoreDraft: take("restoreDraft"),
    purgeDraft: take("purgeDraft"),
    restoreProject: take("restoreProject"),
    purgeProject: take("purgeProject"),
    listTrash: take("listTrash"),
  };
}

/** A promise settled from outside, for answers held back while a test looks. */
export function deferred<T>(): { promise: Promise<T>; resolve: (value: T) => void; reject: (reason: unknown) => void } {
  let resolve: (value: T) => void = () => undefined;
  let reject: (reason: unknown) => void = () => undefined;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

export const libraryTime = "2025-03-01T10:00:00.000Z";

export function bookRecord(id: number, changes: Partial<BookRecord> = {}): BookRecord {
  return {
    id,
    kind: "poem_collection",
    title: `Book ${id}`,
    description: "",
    archivedAt: null,
    deletedAt: null,
    createdAt: libraryTime,
    updatedAt: libraryTime,
    pieceCount: 0,
    ...changes,
  };
}

export function draftRecordOf(id: number, changes: Partial<DraftRecord> = {}): DraftRecord {
  return {
    id,
    kind: "poem",
    title: `Piece ${id}`,
    rev: 4,
    projectId: null,
    archivedAt: null,
    deletedAt: null,
    createdAt: libraryTime,
    updatedAt: libraryTime,
    ownerId: "7",
    contentJson: { type: "doc", content: [] },
    body: "",
    formSlug: null,
    ...changes,
  };
}

/** A book piece at a position, as book and order answers carry them. */
export function bookPieceOf(id: number, projectId: number, position: number, changes: Partial<DraftRecord> = {}) {
  const {
    ownerId: _owner,
    contentJson: _content,
    body: _body,
    formSlug: _form,
    ...summary
  } = draftRecordOf(id, {
    projectId,
    ...changes,
  });
  return { ...summary, position, versionCount: 0 };
}

export function trashedDraftOf(id: number, changes: Partial<TrashedDraft> = {}): TrashedDraft {
  const { ownerId: _owner, contentJson: _content, body: _body, formSlug: _form, ...summary } = draftRecordOf(id);
  return { ...summary, deletedAt: libraryTime, ...changes };
}

export function trashedBookOf(id: number, changes: Partial<TrashedBook> = {}): TrashedBook {
  return { ...bookRecord(id), deletedAt: libraryTime, ...changes };
}
