import type { z } from "zod";
import { accountRecordSchema, preferencesRecordSchema, setPreferencesRequestSchema } from "./contracts/account";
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
} from "./contracts/books";
import {
  craftCollectionsAnswerSchema,
  craftDevicePageSchema,
  craftSlugSchema,
  rhymeLookupAnswerSchema,
  rhymeLookupRequestSchema,
} from "./contracts/craft";
import {
  archiveDraftRequestSchema,
  createDraftAnswerSchema,
  createDraftRequestSchema,
  deleteDraftAnswerSchema,
  draftDocumentAnswerSchema,
  draftListAnswerSchema,
  listDraftsQuerySchema,
  moveDraftRequestSchema,
  pinVersionAnswerSchema,
  pinVersionRequestSchema,
  purgeAnswerSchema,
  purgeDraftQuerySchema,
  resolveDraftAnswerSchema,
  resolveDraftRequestSchema,
  restoreVersionAnswerSchema,
  restoreVersionRequestSchema,
  saveDraftAnswerSchema,
  saveDraftRequestSchema,
  versionAnswerSchema,
  versionListAnswerSchema,
} from "./contracts/drafts";
import { exportDraftQuerySchema, exportProjectQuerySchema } from "./contracts/export";
import { scaffoldsAnswerSchema, setFormAnswerSchema, setFormRequestSchema } from "./contracts/forms";
import {
  inboxListAnswerSchema,
  inboxQuerySchema,
  markInboxReadAnswerSchema,
  markInboxReadRequestSchema,
} from "./contracts/inbox";
import { setScansionAnswerSchema, setScansionRequestSchema } from "./contracts/poemAnalysis";
import {
  publicationDetailsRequestSchema,
  publicationRecordSchema,
  publishRequestSchema,
  themeSearchAnswerSchema,
  themeSearchQuerySchema,
} from "./contracts/publication";
import { storedRunSchema } from "./contracts/reviewVerdicts";
import { isIdentifier } from "./contracts/scalars";
import { toolsStatusAnswerSchema } from "./contracts/textTools";
import {
  pastRunsAnswerSchema,
  shortIdSchema,
  toolKeySchema,
  toolRunRanSchema,
  toolRunRequestSchema,
  toolRunStaleSchema,
} from "./contracts/toolRuns";
import { clearWorkshopAnswerSchema, workshopTranscriptSchema } from "./contracts/workshop";
import { arcAskAnswerSchema, arcAskRequestSchema, arcOverviewSchema, arcReportAnswerSchema } from "./contracts/writingArc";
import {
  emailSignInRequestSchema,
  nativeExchangeRequestSchema,
  nativeStartAnswerSchema,
  nativeStartRequestSchema,
  signOutAnswerSchema,
  signOutRequestSchema,
  signedInUserIdSchema,
} from "./session/signInContracts";

// Every route of the service the desk calls, in one table: its method, its
// path template, whether it carries the session token, and the schemas its
// request and its answer are checked against. The client reads nothing else
// about a route, so a path is spelled here and nowhere else.

const draft = "/api/v1/desk/drafts/{id}/";
const shareLink = `${draft}share/{linkId}/`;
const shareComment = `${shareLink}comments/{commentId}/`;

/**
 * The service's path templates, with their placeholders and without their
 * query. A failure is recorded under its route's template.
 */
export const routeTemplates = {
  drafts: "/api/v1/desk/drafts/",
  draft,
  draftResolve: `${draft}resolve/`,
  draftArchive: `${draft}archive/`,
  versions: `${draft}versions/`,
  version: `${draft}versions/{versionId}/`,
  versionRestore: `${draft}versions/{versionId}/restore/`,
  draftProject: `${draft}project/`,
  draftRestore: `${draft}restore/`,
  draftPurge: `${draft}purge/`,
  trash: "/api/v1/desk/trash/",

  projects: "/api/v1/desk/projects/",
  project: "/api/v1/desk/projects/{id}/",
  projectArchive: "/api/v1/desk/projects/{id}/archive/",
  projectRestore: "/api/v1/desk/projects/{id}/restore/",
  projectPurge: "/api/v1/desk/projects/{id}/purge/",
  projectPieces: "/api/v1/desk/projects/{id}/pieces/",
  projectOrder: "/api/v1/desk/projects/{id}/order/",

  account: "/api/v1/desk/account/",
  preferences: "/api/v1/desk/preferences/",
  progress: "/api/v1/desk/progress/",
  goal: "/api/v1/desk/goal/",
  timezone: "/api/v1/desk/timezone/",
  export: "/api/desk/export/",

  toolRun: `${draft}tools/{toolKey}/`,
  runs: `${draft}runs/`,
  run: `${draft}runs/{shortId}/`,
  textRun: "/api/v1/tools/{toolKey}/",
  toolsStatus: "/api/v1/tools/",
  workshop: `${draft}workshop/`,
  audio: `${draft}audio/`,
  scansion: `${draft}scansion/`,
  form: `${draft}form/`,
  scaffolds: "/api/v1/desk/scaffolds/",
  rhymes: "/api/v1/desk/rhymes/",
  craft: "/api/v1/desk/craft/",
  device: "/api/v1/desk/craft/{slug}/",
  shareLinks: `${draft}share/`,
  shareLink,
  shareComments: `${shareLink}comments/`,
  shareComment,
  shareCommentReport: `${shareComment}report/`,
  shareCommentBlock: `${shareComment}block/`,
  arc: "/api/v1/desk/arc/",
  arcReport: "/api/v1/desk/arc/{id}/",

  publication: `${draft}publish/`,
  publishThemes: `${draft}publish/themes/`,
  inbox: "/api/v1/community/inbox/",

  signInEmail: "/api/auth/sign-in/email/",
  signOut: "/api/auth/sign-out/",
  nativeStart: "/api/v1/auth/native/start/",
  nativeExchange: "/api/v1/auth/native/exchange/",
} as const;

export type HttpMethod = "GET" | "POST" | "PUT" | "PATCH" | "DELETE";

/**
 * How a refusal of a Desk API route fills DeskApiError: every envelope
 * member, or only `cap` and `reason` (the account, tool, preference and
 * similar routes).
 */
export type EnvelopeScope = "all" | "capAndReason";

export interface RouteDefinition {
  readonly method: HttpMethod;
  /** A member of routeTemplates. */
  readonly path: string;
  /** Whether the request carries the session token. */
  readonly bearer: boolean;
  /**
   * The rule of each text placeholder of the path (a tool key, a short id, a
   * slug); a text value for a placeholder without one is refused. Identifiers
   * need none.
   */
  readonly pathText?: Readonly<Record<string, z.ZodType<string>>>;
  /** The strict schema of the JSON body; a route without one sends no body. */
  readonly body?: z.ZodType;
  /** The strict schema of the query; its members are written in the order the schema lists them. */
  readonly query?: z.ZodObject;
  /** The answer's schema, or "file": a download, whose refusals are read by status alone. */
  readonly answer: z.ZodType | "file";
  /**
   * A refused status whose body is an answer all the same when it passes this
   * schema (a tool run's stale outcome); any other body is read as a refusal.
   */
  readonly refusalAnswer?: { readonly status: number; readonly answer: z.ZodType };
  /** The statuses of success; default 200 alone. */
  readonly success?: readonly number[];
  /** Default "all". */
  readonly envelope?: EnvelopeScope;
  /** The time-out is at least this long. */
  readonly minTimeoutMs?: number;
}

/** The sync transport's draft routes take a creation as well as an answer on every route. */
const okOrCreated = [200, 201] as const;
/** Email sign-in takes any 2xx status. */
const anySuccess = Array.from({ length: 100 }, (_, offset) => 200 + offset);

export const downloadMinTimeoutMs = 60000;
/** Writing an arc reads every stored result of the writer. */
export const arcAskMinTimeoutMs = 180000;

const paths = routeTemplates;

/** The routes, keyed by the operation that calls them. */
export const serviceRoutes = {
  // Drafts, for the sync transport.
  listDrafts: {
    method: "GET",
    path: paths.drafts,
    bearer: true,
    query: listDraftsQuerySchema,
    answer: draftListAnswerSchema,
    success: okOrCreated,
  },
  createDraft: {
    method: "POST",
    path: paths.drafts,
    bearer: true,
    body: createDraftRequestSchema,
    answer: createDraftAnswerSchema,
    success: okOrCreated,
  },
  loadDraft: {
    method: "GET",
    path: paths.draft,
    bearer: true,
    answer: draftDocumentAnswerSchema,
    success: okOrCreated,
  },
  saveDraft: {
    method: "PUT",
    path: paths.draft,
    bearer: true,
    body: saveDraftRequestSchema,
    answer: saveDraftAnswerSchema,
    // A conflict is an answer: it carries the server's copy.
    success: [200, 409],
  },
  resolveDraft: {
    method: "POST",
    path: paths.draftResolve,
    bearer: true,
    body: resolveDraftRequestSchema,
    answer: resolveDraftAnswerSchema,
    success: okOrCreated,
  },
  archiveDraft: {
    method: "POST",
    path: paths.draftArchive,
    bearer: true,
    body: archiveDraftRequestSchema,
    answer: draftDocumentAnswerSchema,
    success: okOrCreated,
  },
  listVersions: {
    method: "GET",
    path: paths.versions,
    bearer: true,
    answer: versionListAnswerSchema,
    success: okOrCreated,
  },
  loadVersion: { method: "GET", path: paths.version, bearer: true, answer: versionAnswerSchema, success: okOrCreated },

  // Versions, filing and Trash.
  pinVersion: {
    method: "POST",
    path: paths.versions,
    bearer: true,
    body: pinVersionRequestSchema,
    answer: pinVersionAnswerSchema,
    success: [201],
  },
  restoreVersion: {
    method: "POST",
    path: paths.versionRestore,
    bearer: true,
    body: restoreVersionRequestSchema,
    answer: restoreVersionAnswerSchema,
  },
  movePiece: {
    method: "PUT",
    path: paths.draftProject,
    bearer: true,
    body: moveDraftRequestSchema,
    answer: draftDocumentAnswerSchema,
  },
  deleteDraft: { method: "DELETE", path: paths.draft, bearer: true, answer: deleteDraftAnswerSchema },
  restoreDraft: { method: "POST", path: paths.draftRestore, bearer: true, answer: draftDocumentAnswerSchema },
  purgeDraft: {
    method: "DELETE",
    path: paths.draftPurge,
    bearer: true,
    query: purgeDraftQuerySchema,
    answer: purgeAnswerSchema,
  },
  listTrash: { method: "GET", path: paths.trash, bearer: true, answer: trashAnswerSchema },

  // Books.
  listProjects: { method: "GET", path: paths.projects, bearer: true, answer: bookListAnswerSchema },
  createProject: {
    method: "POST",
    path: paths.projects,
    bearer: true,
    body: createBookRequestSchema,
    answer: createBookAnswerSchema,
    success: [201],
  },
  getProject: { method: "GET", path: paths.project, bearer: true, answer: bookAnswerSchema },
  updateProject: {
    method: "PATCH",
    path: paths.project,
    bearer: true,
    body: updateBookRequestSchema,
    answer: bookOnlyAnswerSchema,
  },
  archiveProject: {
    method: "POST",
    path: paths.projectArchive,
    bearer: true,
    body: archiveBookRequestSchema,
    answer: bookOnlyAnswerSchema,
  },
  deleteProject: { method: "DELETE", path: paths.project, bearer: true, answer: deleteBookAnswerSchema },
  restoreProject: { method: "POST", path: paths.projectRestore, bearer: true, answer: restoreBookAnswerSchema },
  purgeProject: { method: "DELETE", path: paths.projectPurge, bearer: true, answer: purgeBookAnswerSchema },
  createPiece: {
    method: "POST",
    path: paths.projectPieces,
    bearer: true,
    body: createBookPieceRequestSchema,
    answer: draftDocumentAnswerSchema,
    success: [201],
  },
  reorderPieces: {
    method: "PUT",
    path: paths.projectOrder,
    bearer: true,
    body: reorderBookRequestSchema,
    answer: bookPiecesAnswerSchema,
  },

  // Tool runs on a stored piece.
  runTool: {
    method: "POST",
    path: paths.toolRun,
    bearer: true,
    pathText: { toolKey: toolKeySchema },
    body: toolRunRequestSchema,
    answer: toolRunRanSchema,
    // The service's copy is at another revision: an outcome to act on, not a failure.
    refusalAnswer: { status: 409, answer: toolRunStaleSchema },
    envelope: "capAndReason",
  },
  getRuns: { method: "GET", path: paths.runs, bearer: true, answer: pastRunsAnswerSchema, envelope: "capAndReason" },
  getRun: {
    method: "GET",
    path: paths.run,
    bearer: true,
    pathText: { shortId: shortIdSchema },
    answer: storedRunSchema,
    envelope: "capAndReason",
  },

  // The workshop conversation (its reply streams outside the route table).
  getWorkshopTranscript: {
    method: "GET",
    path: paths.workshop,
    bearer: true,
    answer: workshopTranscriptSchema,
    envelope: "capAndReason",
  },
  clearWorkshop: {
    method: "DELETE",
    path: paths.workshop,
    bearer: true,
    answer: clearWorkshopAnswerSchema,
    envelope: "capAndReason",
  },

  // The writing arc; "{id}" of a report is the report's identifier.
  getArcOverview: { method: "GET", path: paths.arc, bearer: true, answer: arcOverviewSchema },
  requestArc: {
    method: "POST",
    path: paths.arc,
    bearer: true,
    body: arcAskRequestSchema,
    answer: arcAskAnswerSchema,
    success: okOrCreated,
    envelope: "capAndReason",
    minTimeoutMs: arcAskMinTimeoutMs,
  },
  getArcReport: { method: "GET", path: paths.arcReport, bearer: true, answer: arcReportAnswerSchema },

  // Poem analysis.
  setScansion: {
    method: "PUT",
    path: paths.scansion,
    bearer: true,
    body: setScansionRequestSchema,
    answer: setScansionAnswerSchema,
    envelope: "capAndReason",
  },
  setForm: {
    method: "PUT",
    path: paths.form,
    bearer: true,
    body: setFormRequestSchema,
    answer: setFormAnswerSchema,
    envelope: "capAndReason",
  },
  getScaffolds: { method: "GET", path: paths.scaffolds, bearer: true, answer: scaffoldsAnswerSchema, envelope: "capAndReason" },

  // Craft help.
  lookupRhymes: {
    method: "POST",
    path: paths.rhymes,
    bearer: true,
    body: rhymeLookupRequestSchema,
    answer: rhymeLookupAnswerSchema,
    envelope: "capAndReason",
  },
  getCraftCollections: {
    method: "GET",
    path: paths.craft,
    bearer: true,
    answer: craftCollectionsAnswerSchema,
    envelope: "capAndReason",
  },
  getCraftDevice: {
    method: "GET",
    path: paths.device,
    bearer: true,
    pathText: { slug: craftSlugSchema },
    answer: craftDevicePageSchema,
    envelope: "capAndReason",
  },

  // Account, preferences, export.
  getAccount: {
    method: "GET",
    path: paths.account,
    bearer: true,
    answer: accountRecordSchema,
    envelope: "capAndReason",
  },
  getPreferences: {
    method: "GET",
    path: paths.preferences,
    bearer: true,
    answer: preferencesRecordSchema,
    envelope: "capAndReason",
  },
  setPreferences: {
    method: "PUT",
    path: paths.preferences,
    bearer: true,
    body: setPreferencesRequestSchema,
    answer: preferencesRecordSchema,
    envelope: "capAndReason",
  },
  exportDraft: {
    method: "GET",
    path: paths.export,
    bearer: true,
    query: exportDraftQuerySchema,
    answer: "file",
    minTimeoutMs: downloadMinTimeoutMs,
  },
  exportProject: {
    method: "GET",
    path: paths.export,
    bearer: true,
    query: exportProjectQuerySchema,
    answer: "file",
    minTimeoutMs: downloadMinTimeoutMs,
  },

  // Text tools: whether the service offers them is public.
  getToolsStatus: {
    method: "GET",
    path: paths.toolsStatus,
    bearer: false,
    answer: toolsStatusAnswerSchema,
    envelope: "capAndReason",
  },

  // Publication and community.
  getPublication: { method: "GET", path: paths.publication, bearer: true, answer: publicationRecordSchema },
  publish: {
    method: "POST",
    path: paths.publication,
    bearer: true,
    body: publishRequestSchema,
    answer: publicationRecordSchema,
    success: [201],
  },
  updatePublicationDetails: {
    method: "PATCH",
    path: paths.publication,
    bearer: true,
    body: publicationDetailsRequestSchema,
    answer: publicationRecordSchema,
  },
  withdrawPublication: { method: "DELETE", path: paths.publication, bearer: true, answer: publicationRecordSchema },
  searchPublishThemes: {
    method: "GET",
    path: paths.publishThemes,
    bearer: true,
    query: themeSearchQuerySchema,
    answer: themeSearchAnswerSchema,
  },
  listInbox: { method: "GET", path: paths.inbox, bearer: true, query: inboxQuerySchema, answer: inboxListAnswerSchema },
  markInboxRead: {
    method: "POST",
    path: paths.inbox,
    bearer: true,
    body: markInboxReadRequestSchema,
    answer: markInboxReadAnswerSchema,
  },

  // Signing in and out: the session token arrives in the `set-auth-token` header.
  signInWithEmail: {
    method: "POST",
    path: paths.signInEmail,
    bearer: false,
    body: emailSignInRequestSchema,
    answer: signedInUserIdSchema,
    success: anySuccess,
  },
  /** Ends the token the call names, which is sent as the bearer. */
  signOut: {
    method: "POST",
    path: paths.signOut,
    bearer: true,
    body: signOutRequestSchema,
    answer: signOutAnswerSchema,
  },
  startNative: {
    method: "POST",
    path: paths.nativeStart,
    bearer: false,
    body: nativeStartRequestSchema,
    answer: nativeStartAnswerSchema,
  },
  exchangeNative: {
    method: "POST",
    path: paths.nativeExchange,
    bearer: false,
    body: nativeExchangeRequestSchema,
    answer: signedInUserIdSchema,
  },
} as const satisfies Record<string, RouteDefinition>;

export type RouteKey = keyof typeof serviceRoutes;

type Route<K extends RouteKey> = (typeof serviceRoutes)[K];

type PlaceholdersOf<T extends string> = T extends `${string}{${infer Name}}${infer Rest}` ? Name | PlaceholdersOf<Rest> : never;

/** The values of a route's placeholders (identifiers as numbers, slugs and keys as text); never when it has none. */
export type RouteParams<K extends RouteKey> = [PlaceholdersOf<Route<K>["path"]>] extends [never]
  ? never
  : Record<PlaceholdersOf<Route<K>["path"]>, number | string>;

/** What a route's body schema takes; never for a route without a body. */
export type RouteBody<K extends RouteKey> = Route<K> extends { body: infer S extends z.ZodType } ? z.input<S> : never;

/** What a route's query schema takes; never for a route without a query. */
export type RouteQuery<K extends RouteKey> = Route<K> extends { query: infer S extends z.ZodType } ? z.input<S> : never;

/**
 * A path template with its placeholders filled in, or null when a number is
 * not a service identifier. Text is written unchanged, so it must already
 * satisfy its own rule (the route's `pathText`).
 */
export function fillPath(template: string, params: Readonly<Record<string, number | string>>): string | null {
  let refused = false;
  const path = template.replace(/\{(\w+)\}/g, (_, name: string) => {
    const value = params[name];
    if (typeof value === "string") return value;
    if (isIdentifier(value)) return String(value);
    refused = true;
    return "";
  });
  return refused ? null : path;
}
