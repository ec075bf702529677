import { z } from "zod";
import {
  accountRecordSchema,
  preferencesRecordSchema,
  setPreferencesRequestSchema,
  type AccountRecord,
  type PreferencesRecord,
  type SetPreferencesRequest,
} from "./contracts/account";
import {
  archiveBookRequestSchema,
  bookAnswerSchema,
  bookListAnswerSchema,
  bookOnlyAnswerSchema,
  bookPiecesAnswerSchema,
  createBookAnswerSchema,
  createBookPieceRequestSchema,
  createBookRequestSchema,
  deleteBookAnswerSchema,
  purgeBookAnswerSchema,
  reorderBookRequestSchema,
  restoreBookAnswerSchema,
  trashAnswerSchema,
  updateBookRequestSchema,
  type BookAnswer,
  type BookListAnswer,
  type BookOnlyAnswer,
  type BookPiecesAnswer,
  type CreateBookAnswer,
  type CreateBookRequest,
  type DeleteBookAnswer,
  type PurgeBookAnswer,
  type RestoreBookAnswer,
  type TrashAnswer,
  type UpdateBookRequest,
} from "./contracts/books";
import {
  deleteDraftAnswerSchema,
  draftDocumentAnswerSchema,
  moveDraftRequestSchema,
  pinVersionAnswerSchema,
  pinVersionRequestSchema,
  purgeAnswerSchema,
  restoreVersionAnswerSchema,
  restoreVersionRequestSchema,
  type DeleteDraftAnswer,
  type DraftDocumentAnswer,
  type PinVersionAnswer,
  type PinVersionRequest,
  type PurgeAnswer,
  type RestoreVersionAnswer,
} from "./contracts/drafts";
import { setFormAnswerSchema, setFormRequestSchema, type FormSlug, type SetFormAnswer } from "./contracts/forms";
import {
  inboxListAnswerSchema,
  inboxQuerySchema,
  markInboxReadAnswerSchema,
  markInboxReadRequestSchema,
  type InboxListAnswer,
  type InboxQuery,
  type MarkInboxReadAnswer,
  type MarkInboxReadRequest,
} from "./contracts/inbox";
import {
  THEME_QUERY_MAX_LENGTH,
  publicationDetailsRequestSchema,
  publicationRecordSchema,
  publishRequestSchema,
  themeSearchAnswerSchema,
  type PublicationDetailsRequest,
  type PublicationRecord,
  type PublishRequest,
  type ThemeSearchAnswer,
} from "./contracts/publication";
import { identifierSchema, revisionSchema } from "./contracts/scalars";
import { toolsStatusAnswerSchema, type ToolsStatusAnswer } from "./contracts/textTools";
import {
  checkedRequest,
  createDeskApiCore,
  invalidRequest,
  type DeskApiCore,
  type DeskApiOptions,
  type FileDownload,
} from "./deskApiCore";
import { routePath } from "./routes";

// The Desk API client: one operation per route, each checking its path
// identifiers and its request body before anything is sent and its answer
// on arrival. One client is built per signed-in session.

export const exportFormats = ["docx", "pdf"] as const;
export type ExportFormat = (typeof exportFormats)[number];

export interface DeskApi {
  /** The call underneath, for operations that live beside the features they serve. */
  readonly core: DeskApiCore;

  // Versions
  pinVersion(draftId: number, request?: PinVersionRequest): Promise<PinVersionAnswer>;
  restoreVersion(draftId: number, versionId: number): Promise<RestoreVersionAnswer>;

  // Filing, Trash
  movePiece(draftId: number, projectId: number | null): Promise<DraftDocumentAnswer>;
  deleteDraft(draftId: number): Promise<DeleteDraftAnswer>;
  restoreDraft(draftId: number): Promise<DraftDocumentAnswer>;
  /** expectedRev: the revision the writer saw. */
  purgeDraft(draftId: number, expectedRev: number): Promise<PurgeAnswer>;
  listTrash(): Promise<TrashAnswer>;

  // Books
  listProjects(): Promise<BookListAnswer>;
  createProject(request: CreateBookRequest): Promise<CreateBookAnswer>;
  getProject(projectId: number): Promise<BookAnswer>;
  /** At least one of `title` and `description`. */
  updateProject(projectId: number, request: UpdateBookRequest): Promise<BookOnlyAnswer>;
  archiveProject(projectId: number, archived: boolean): Promise<BookOnlyAnswer>;
  deleteProject(projectId: number): Promise<DeleteBookAnswer>;
  restoreProject(projectId: number): Promise<RestoreBookAnswer>;
  purgeProject(projectId: number): Promise<PurgeBookAnswer>;
  createPiece(projectId: number, title?: string): Promise<DraftDocumentAnswer>;
  reorderPieces(projectId: number, orderedDraftIds: number[]): Promise<BookPiecesAnswer>;

  // Poem analysis
  /** Records the verse form chosen for a piece; null is free verse. */
  setForm(draftId: number, formSlug: FormSlug | null): Promise<SetFormAnswer>;

  // Account, preferences, export
  getAccount(): Promise<AccountRecord>;
  getPreferences(): Promise<PreferencesRecord>;
  setPreferences(request: SetPreferencesRequest): Promise<PreferencesRecord>;
  exportDraft(draftId: number, format: ExportFormat): Promise<FileDownload>;
  exportProject(projectId: number, format: ExportFormat): Promise<FileDownload>;

  // Text tools
  /** Whether the service offers text runs; a 404 means it does not. */
  getToolsStatus(): Promise<ToolsStatusAnswer>;

  // Publication and community
  getPublication(draftId: number): Promise<PublicationRecord>;
  publish(draftId: number, request: PublishRequest): Promise<PublicationRecord>;
  updatePublicationDetails(draftId: number, request: PublicationDetailsRequest): Promise<PublicationRecord>;
  withdrawPublication(draftId: number): Promise<PublicationRecord>;
  /** A blank query answers no themes without asking. */
  searchPublishThemes(draftId: number, query: string): Promise<ThemeSearchAnswer>;
  listInbox(query?: InboxQuery): Promise<InboxListAnswer>;
  markInboxRead(request: MarkInboxReadRequest): Promise<MarkInboxReadAnswer>;
}

function checkedFormat(format: unknown): ExportFormat {
  if (!(exportFormats as readonly unknown[]).includes(format)) throw invalidRequest();
  return format as ExportFormat;
}

/** The inbox query string, members in the order group, before, limit; empty when none. */
function inboxQueryString(query: InboxQuery): string {
  const parts: string[] = [];
  if (query.group !== undefined) parts.push(`group=${encodeURIComponent(query.group)}`);
  if (query.before !== undefined) parts.push(`before=${query.before}`);
  if (query.limit !== undefined) parts.push(`limit=${query.limit}`);
  return parts.length === 0 ? "" : `?${parts.join("&")}`;
}

/** Builds the client. Throws the base-origin rule's Error when baseUrl is not a usable origin. */
export function createDeskApi(options: DeskApiOptions): DeskApi {
  const core = createDeskApiCore(options);

  // Every argument check happens before the first await, so a refused call
  // sends nothing; the async wrapper still turns the throw into a rejection.
  async function run<T>(operation: () => Promise<T>): Promise<T> {
    return operation();
  }

  return {
    core,

    pinVersion: (draftId, request = {}) =>
      run(() =>
        core.typed({
          method: "POST",
          path: routePath("versionPin", { id: draftId }),
          route: "versionPin",
          body: checkedRequest(pinVersionRequestSchema, request),
          schema: pinVersionAnswerSchema,
          expected: 201,
        }),
      ),
    restoreVersion: (draftId, versionId) =>
      run(() =>
        core.typed({
          method: "POST",
          path: routePath("versionRestore", { id: draftId, versionId }),
          route: "versionRestore",
          body: checkedRequest(restoreVersionRequestSchema, {}),
          schema: restoreVersionAnswerSchema,
        }),
      ),

    movePiece: (draftId, projectId) =>
      run(() =>
        core.typed({
          method: "PUT",
          path: routePath("draftProject", { id: draftId }),
          route: "draftProject",
          body: checkedRequest(moveDraftRequestSchema, { projectId }),
          schema: draftDocumentAnswerSchema,
        }),
      ),
    deleteDraft: (draftId) =>
      run(() =>
        core.typed({
          method: "DELETE",
          path: routePath("draftDelete", { id: draftId }),
          route: "draftDelete",
          schema: deleteDraftAnswerSchema,
        }),
      ),
    restoreDraft: (draftId) =>
      run(() =>
        core.typed({
          method: "POST",
          path: routePath("draftRestore", { id: draftId }),
          route: "draftRestore",
          schema: draftDocumentAnswerSchema,
        }),
      ),
    purgeDraft: (draftId, expectedRev) =>
      run(() => {
        const rev = checkedRequest(revisionSchema, expectedRev);
        return core.typed({
          method: "DELETE",
          path: `${routePath("draftPurge", { id: draftId })}?expectedRev=${rev}`,
          route: "draftPurge",
          schema: purgeAnswerSchema,
        });
      }),
    listTrash: () =>
      run(() => core.typed({ method: "GET", path: routePath("trash", {}), route: "trash", schema: trashAnswerSchema })),

    listProjects: () =>
      run(() =>
        core.typed({ method: "GET", path: routePath("projects", {}), route: "projects", schema: bookListAnswerSchema }),
      ),
    createProject: (request) =>
      run(() =>
        core.typed({
          method: "POST",
          path: routePath("projects", {}),
          route: "projects",
          body: checkedRequest(createBookRequestSchema, request),
          schema: createBookAnswerSchema,
          expected: 201,
        }),
      ),
    getProject: (projectId) =>
      run(() =>
        core.typed({
          method: "GET",
          path: routePath("project", { id: projectId }),
          route: "project",
          schema: bookAnswerSchema,
        }),
      ),
    updateProject: (projectId, request) =>
      run(() =>
        core.typed({
          method: "PATCH",
          path: routePath("project", { id: projectId }),
          route: "project",
          body: checkedRequest(updateBookRequestSchema, request),
          schema: bookOnlyAnswerSchema,
        }),
      ),
    archiveProject: (projectId, archived) =>
      run(() =>
        core.typed({
          method: "POST",
          path: routePath("projectArchive", { id: projectId }),
          route: "projectArchive",
          body: checkedRequest(archiveBookRequestSchema, { archived }),
          schema: bookOnlyAnswerSchema,
        }),
      ),
    deleteProject: (projectId) =>
      run(() =>
        core.typed({
          method: "DELETE",
          path: routePath("project", { id: projectId }),
          route: "project",
          schema: deleteBookAnswerSchema,
        }),
      ),
    restoreProject: (projectId) =>
      run(() =>
        core.typed({
          method: "POST",
          path: routePath("projectRestore", { id: projectId }),
          route: "projectRestore",
          schema: restoreBookAnswerSchema,
        }),
      ),
    purgeProject: (projectId) =>
      run(() =>
        core.typed({
          method: "DELETE",
          path: routePath("projectPurge", { id: projectId }),
          route: "projectPurge",
          schema: purgeBookAnswerSchema,
        }),
      ),
    createPiece: (projectId, title) =>
      run(() =>
        core.typed({
          method: "POST",
          path: routePath("projectPieces", { id: projectId }),
          route: "projectPieces",
          body: checkedRequest(createBookPieceRequestSchema, title === undefined ? {} : { title }),
          schema: draftDocumentAnswerSchema,
          expected: 201,
        }),
      ),
    reorderPieces: (projectId, orderedDraftIds) =>
      run(() =>
        core.typed({
          method: "PUT",
          path: routePath("projectOrder", { id: projectId }),
          route: "projectOrder",
          body: checkedRequest(reorderBookRequestSchema, { orderedDraftIds }),
          schema: bookPiecesAnswerSchema,
        }),
      ),

    setForm: (draftId, formSlug) =>
      run(() =>
        core.typed({
          method: "PUT",
          path: routePath("form", { id: draftId }),
          route: "form",
          body: checkedRequest(setFormRequestSchema, { formSlug }),
          schema: setFormAnswerSchema,
        }),
      ),

    getAccount: () =>
      run(() =>
        core.typed({
          method: "GET",
          path: routePath("account", {}),
          route: "account",
          schema: accountRecordSchema,
          envelope: "capAndReason",
        }),
      ),
    getPreferences: () =>
      run(() =>
        core.typed({
          method: "GET",
          path: routePath("preferences", {}),
          route: "preferences",
          schema: preferencesRecordSchema,
          envelope: "capAndReason",
        }),
      ),
    setPreferences: (request) =>
      run(() =>
        core.typed({
          method: "PUT",
          path: routePath("preferences", {}),
          route: "preferences",
          body: checkedRequest(setPreferencesRequestSchema, request),
          schema: preferencesRecordSchema,
          envelope: "capAndReason",
        }),
      ),
    exportDraft: (draftId, format) =>
      run(() => {
        const path = `${routePath("export", {})}?draft=${checkedRequest(identifierSchema, draftId)}`;
        return core.download(`${path}&format=${checkedFormat(format)}`, "export");
      }),
    exportProject: (projectId, format) =>
      run(() => {
        const path = `${routePath("export", {})}?project=${checkedRequest(identifierSchema, projectId)}`;
        return core.download(`${path}&format=${checkedFormat(format)}`, "export");
      }),

    getToolsStatus: () =>
      run(async () => {
        const answer = await core.call({
          method: "GET",
          path: routePath("toolsStatus", {}),
          route: "toolsStatus",
          bearer: false,
        });
        if (answer.status === 404) return { textRuns: false };
        return core.accept(answer, "toolsStatus", { schema: toolsStatusAnswerSchema, envelope: "capAndReason" });
      }),

    getPublication: (draftId) =>
      run(() =>
        core.typed({
          method: "GET",
          path: routePath("publication", { id: draftId }),
          route: "publication",
          schema: publicationRecordSchema,
        }),
      ),
    publish: (draftId, request) =>
      run(() =>
        core.typed({
          method: "POST",
          path: routePath("publication", { id: draftId }),
          route: "publication",
          body: checkedRequest(publishRequestSchema, request),
          schema: publicationRecordSchema,
          expected: 201,
        }),
      ),
    updatePublicationDetails: (draftId, request) =>
      run(() =>
        core.typed({
          method: "PATCH",
          path: routePath("publication", { id: draftId }),
          route: "publication",
          body: checkedRequest(publicationDetailsRequestSchema, request),
          schema: publicationRecordSchema,
        }),
      ),
    withdrawPublication: (draftId) =>
      run(() =>
        core.typed({
          method: "DELETE",
          path: routePath("publication", { id: draftId }),
          route: "publication",
          schema: publicationRecordSchema,
        }),
      ),
    searchPublishThemes: (draftId, query) =>
      run(async () => {
        const path = routePath("publishThemes", { id: draftId });
        const trimmed = checkedRequest(z.string(), query).trim();
        if (trimmed.length > THEME_QUERY_MAX_LENGTH) throw invalidRequest();
        if (trimmed === "") return { themes: [] };
        return core.typed({
          method: "GET",
          path: `${path}?q=${encodeURIComponent(trimmed)}`,
          route: "publishThemes",
          schema: themeSearchAnswerSchema,
        });
      }),
    listInbox: (query = {}) =>
      run(() =>
        core.typed({
          method: "GET",
          path: routePath("inbox", {}) + inboxQueryString(checkedRequest(inboxQuerySchema, query)),
          route: "inbox",
          schema: inboxListAnswerSchema,
        }),
      ),
    markInboxRead: (request) =>
      run(() =>
        core.typed({
          method: "POST",
          path: routePath("inbox", {}),
          route: "inbox",
          body: checkedRequest(markInboxReadRequestSchema, request),
          schema: markInboxReadAnswerSchema,
        }),
      ),
  };
}
