import type { AccountRecord, PreferencesRecord, SetPreferencesRequest } from "./contracts/account";
import type {
  BookAnswer,
  BookListAnswer,
  BookOnlyAnswer,
  BookPiecesAnswer,
  CreateBookAnswer,
  CreateBookRequest,
  DeleteBookAnswer,
  PurgeBookAnswer,
  RestoreBookAnswer,
  TrashAnswer,
  UpdateBookRequest,
} from "./contracts/books";
import type { CraftCollectionsAnswer, CraftDevicePage, RhymeLookupAnswer } from "./contracts/craft";
import type {
  DeleteDraftAnswer,
  DraftDocumentAnswer,
  PinVersionAnswer,
  PinVersionRequest,
  PurgeAnswer,
  RestoreVersionAnswer,
} from "./contracts/drafts";
import type { ExportFormat } from "./contracts/export";
import type { FormSlug, ScaffoldsAnswer, SetFormAnswer } from "./contracts/forms";
import type { InboxListAnswer, InboxQuery, MarkInboxReadAnswer, MarkInboxReadRequest } from "./contracts/inbox";
import type { SetScansionAnswer } from "./contracts/poemAnalysis";
import type { PublicationDetailsRequest, PublicationRecord, PublishRequest, ThemeSearchAnswer } from "./contracts/publication";
import type { StoredRun } from "./contracts/reviewVerdicts";
import { isIdentifier } from "./contracts/scalars";
import type { ToolsStatusAnswer } from "./contracts/textTools";
import {
  isToolKey,
  toolInputSchemas,
  type PastRunsAnswer,
  type ToolKey,
  type ToolRunOutcome,
  type ToolRunRequest,
} from "./contracts/toolRuns";
import type { ClearWorkshopAnswer, WorkshopTranscript } from "./contracts/workshop";
import type { ArcAskAnswer, ArcOverview, ArcReportAnswer } from "./contracts/writingArc";
import { deskApiErrorOf, type DeskApiError, type ServiceFailure } from "./errors";
import type { RequestFunction } from "./request";
import { serviceRoutes, type RouteKey } from "./routes";
import { createServiceClient, type FileDownload, type RouteAnswer, type RouteCall, type ServiceResult } from "./serviceClient";

// The Desk API: the service client's routes as operations of the signed-in
// desk, failing with DeskApiError. Every argument is checked by the client
// before anything is sent, every answer on arrival. One is built per
// signed-in session.

export interface DeskApiOptions {
  /** The service origin; checked by the base-origin rule when the client is built. */
  baseUrl: string;
  /** The current session token or null; asked before each request and again after a 401. */
  getToken: () => string | null | Promise<string | null>;
  fetchImpl: RequestFunction;
  /** Base time-out of every call (default 15000). */
  timeoutMs?: number;
  /** A 401 answered to the token that is still current: the session has ended. */
  onUnauthorized?: () => void;
  /** Every failure raised from a response or a failed request, with its route template. */
  onFailure?: (error: DeskApiError, routeTemplate: string) => void;
}

export interface DeskApi {
  /** Any route by its key, for operations that live beside the features they serve. */
  call<K extends RouteKey>(key: K, request: RouteCall<K>): Promise<RouteAnswer<K>>;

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

  // Tool runs
  /**
   * Runs a tool on the draft's stored text at `baseRev`. Answers "ran" with
   * the result still to be read by the tool's schema (toolResultSchema), or
   * "stale" with the server's copy when the draft is at another revision. A
   * tool key outside the list or an input the tool does not take is refused
   * before sending; an answer for another run id fails with `unknown`.
   */
  runTool(draftId: number, toolKey: ToolKey, request: ToolRunRequest): Promise<ToolRunOutcome>;
  getRuns(draftId: number): Promise<PastRunsAnswer>;
  getRun(draftId: number, shortId: string): Promise<StoredRun>;

  // Workshop conversation
  getWorkshopTranscript(draftId: number): Promise<WorkshopTranscript>;
  clearWorkshop(draftId: number): Promise<ClearWorkshopAnswer>;

  // Writing arc
  getArcOverview(): Promise<ArcOverview>;
  /** Writes an arc, or opens the one already written over the same results; waits at least 180000 ms. */
  requestArc(): Promise<ArcAskAnswer>;
  getArcReport(reportId: number): Promise<ArcReportAnswer>;

  // Poem analysis
  /** Corrects a word's syllable count everywhere in the draft; null removes the correction. */
  setScansion(draftId: number, word: string, syllables: number | null): Promise<SetScansionAnswer>;
  /** Records the verse form chosen for a piece; null is free verse. */
  setForm(draftId: number, formSlug: FormSlug | null): Promise<SetFormAnswer>;
  getScaffolds(): Promise<ScaffoldsAnswer>;

  // Craft help
  /** The word is trimmed; one that breaks the word rule is refused before sending. */
  lookupRhymes(word: string): Promise<RhymeLookupAnswer>;
  getCraftCollections(): Promise<CraftCollectionsAnswer>;
  getCraftDevice(slug: string): Promise<CraftDevicePage>;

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

/** Builds the client. Throws the base-origin rule's Error when baseUrl is not a usable origin. */
export function createDeskApi(options: DeskApiOptions): DeskApi {
  const { getToken } = options;
  const client = createServiceClient({
    baseUrl: options.baseUrl,
    fetchImpl: options.fetchImpl,
    timeoutMs: options.timeoutMs,
    getToken,
    withoutToken: "refuse",
    // A 401 to a token that was replaced meanwhile belongs to the old session.
    onUnauthorized: async (sentToken) => {
      if (sentToken !== null && (await getToken()) === sentToken) options.onUnauthorized?.();
    },
  });

  /** The failure as DeskApiError, reported when something was sent. */
  function raise(key: RouteKey, failure: ServiceFailure): DeskApiError {
    const route = serviceRoutes[key];
    const error = deskApiErrorOf(failure, route);
    if (failure.kind === "no_token" || failure.kind === "invalid_request") return error;
    try {
      options.onFailure?.(error, route.path);
    } catch {
      // Reporting is best effort: the caller gets the request's own failure.
    }
    return error;
  }

  function answerOf<K extends RouteKey>(key: K, result: ServiceResult<RouteAnswer<K>>): RouteAnswer<K> {
    if (result.ok) return result.value;
    throw raise(key, result.failure);
  }

  async function call<K extends RouteKey>(key: K, request: RouteCall<K>): Promise<RouteAnswer<K>> {
    return answerOf(key, await client.call(key, request));
  }

  return {
    call,

    pinVersion: (draftId, request = {}) => call("pinVersion", { params: { id: draftId }, body: request }),
    restoreVersion: (draftId, versionId) => call("restoreVersion", { params: { id: draftId, versionId }, body: {} }),

    movePiece: (draftId, projectId) => call("movePiece", { params: { id: draftId }, body: { projectId } }),
    deleteDraft: (draftId) => call("deleteDraft", { params: { id: draftId } }),
    restoreDraft: (draftId) => call("restoreDraft", { params: { id: draftId } }),
    purgeDraft: (draftId, expectedRev) => call("purgeDraft", { params: { id: draftId }, query: { expectedRev } }),
    listTrash: () => call("listTrash", {}),

    listProjects: () => call("listProjects", {}),
    createProject: (request) => call("createProject", { body: request }),
    getProject: (projectId) => call("getProject", { params: { id: projectId } }),
    updateProject: (projectId, request) => call("updateProject", { params: { id: projectId }, body: request }),
    archiveProject: (projectId, archived) => call("archiveProject", { params: { id: projectId }, body: { archived } }),
    deleteProject: (projectId) => call("deleteProject", { params: { id: projectId } }),
    restoreProject: (projectId) => call("restoreProject", { params: { id: projectId } }),
    purgeProject: (projectId) => call("purgeProject", { params: { id: projectId } }),
    createPiece: (projectId, title) =>
      call("createPiece", { params: { id: projectId }, body: title === undefined ? {} : { title } }),
    reorderPieces: (projectId, orderedDraftIds) =>
      call("reorderPieces", { params: { id: projectId }, body: { orderedDraftIds } }),

    async runTool(draftId, toolKey, request) {
      let body = request;
      // The key itself is checked with the path; an input is checked against its tool's schema.
      if (isToolKey(toolKey)) {
        const input = toolInputSchemas[toolKey].safeParse(request.input ?? {});
        if (!input.success) throw raise("runTool", { kind: "invalid_request", cause: input.error });
        body = { ...request, input: input.data };
      }
      const outcome = await call("runTool", { params: { id: draftId, toolKey }, body });
      if (outcome.outcome === "ran" && outcome.runId !== request.runId) {
        throw raise("runTool", { kind: "contract", status: 200, cause: new Error("the answer is for another run") });
      }
      return outcome;
    },
    getRuns: (draftId) => call("getRuns", { params: { id: draftId } }),
    getRun: (draftId, shortId) => call("getRun", { params: { id: draftId, shortId } }),

    getWorkshopTranscript: (draftId) => call("getWorkshopTranscript", { params: { id: draftId } }),
    clearWorkshop: (draftId) => call("clearWorkshop", { params: { id: draftId } }),

    getArcOverview: () => call("getArcOverview", {}),
    requestArc: () => call("requestArc", { body: {} }),
    getArcReport: (reportId) => call("getArcReport", { params: { id: reportId } }),

    setScansion: (draftId, word, syllables) => call("setScansion", { params: { id: draftId }, body: { word, syllables } }),
    setForm: (draftId, formSlug) => call("setForm", { params: { id: draftId }, body: { formSlug } }),
    getScaffolds: () => call("getScaffolds", {}),

    lookupRhymes: (word) => call("lookupRhymes", { body: { word } }),
    getCraftCollections: () => call("getCraftCollections", {}),
    getCraftDevice: (slug) => call("getCraftDevice", { params: { slug } }),

    getAccount: () => call("getAccount", {}),
    getPreferences: () => call("getPreferences", {}),
    setPreferences: (request) => call("setPreferences", { body: request }),
    exportDraft: (draftId, format) => call("exportDraft", { query: { draft: draftId, format } }),
    exportProject: (projectId, format) => call("exportProject", { query: { project: projectId, format } }),

    async getToolsStatus() {
      const result = await client.call("getToolsStatus", {});
      // A service without text runs does not know the route.
      if (!result.ok && result.failure.kind === "refused" && result.failure.status === 404) return { textRuns: false };
      return answerOf("getToolsStatus", result);
    },

    getPublication: (draftId) => call("getPublication", { params: { id: draftId } }),
    publish: (draftId, request) => call("publish", { params: { id: draftId }, body: request }),
    updatePublicationDetails: (draftId, request) => call("updatePublicationDetails", { params: { id: draftId }, body: request }),
    withdrawPublication: (draftId) => call("withdrawPublication", { params: { id: draftId } }),
    async searchPublishThemes(draftId, query) {
      const q = typeof query === "string" ? query.trim() : query;
      // A bad identifier is refused even with a blank query.
      if (q === "" && isIdentifier(draftId)) return { themes: [] };
      return call("searchPublishThemes", { params: { id: draftId }, query: { q } });
    },
    listInbox: (query = {}) => call("listInbox", { query }),
    markInboxRead: (request) => call("markInboxRead", { body: request }),
  };
}
