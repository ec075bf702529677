// @vitest-environment node
import { describe, expect, it } from "vitest";
import { fillPath, serviceRoutes, type HttpMethod, type RouteDefinition, type RouteKey } from "./routes";

// The route table written out by hand: a route that moves, changes its
// method or stops carrying the token shows up here. The type makes the
// compiler ask for a row for every route.

const routeTable: Record<RouteKey, [HttpMethod, string, boolean]> = {
  listDrafts: ["GET", "/api/v1/desk/drafts/", true],
  createDraft: ["POST", "/api/v1/desk/drafts/", true],
  loadDraft: ["GET", "/api/v1/desk/drafts/{id}/", true],
  saveDraft: ["PUT", "/api/v1/desk/drafts/{id}/", true],
  resolveDraft: ["POST", "/api/v1/desk/drafts/{id}/resolve/", true],
  archiveDraft: ["POST", "/api/v1/desk/drafts/{id}/archive/", true],
  listVersions: ["GET", "/api/v1/desk/drafts/{id}/versions/", true],
  loadVersion: ["GET", "/api/v1/desk/drafts/{id}/versions/{versionId}/", true],
  pinVersion: ["POST", "/api/v1/desk/drafts/{id}/versions/", true],
  restoreVersion: ["POST", "/api/v1/desk/drafts/{id}/versions/{versionId}/restore/", true],
  movePiece: ["PUT", "/api/v1/desk/drafts/{id}/project/", true],
  deleteDraft: ["DELETE", "/api/v1/desk/drafts/{id}/", true],
  restoreDraft: ["POST", "/api/v1/desk/drafts/{id}/restore/", true],
  purgeDraft: ["DELETE", "/api/v1/desk/drafts/{id}/purge/", true],
  listTrash: ["GET", "/api/v1/desk/trash/", true],
  listProjects: ["GET", "/api/v1/desk/projects/", true],
  createProject: ["POST", "/api/v1/desk/projects/", true],
  getProject: ["GET", "/api/v1/desk/projects/{id}/", true],
  updateProject: ["PATCH", "/api/v1/desk/projects/{id}/", true],
  archiveProject: ["POST", "/api/v1/desk/projects/{id}/archive/", true],
  deleteProject: ["DELETE", "/api/v1/desk/projects/{id}/", true],
  restoreProject: ["POST", "/api/v1/desk/projects/{id}/restore/", true],
  purgeProject: ["DELETE", "/api/v1/desk/projects/{id}/purge/", true],
  createPiece: ["POST", "/api/v1/desk/projects/{id}/pieces/", true],
  reorderPieces: ["PUT", "/api/v1/desk/projects/{id}/order/", true],
  runTool: ["POST", "/api/v1/desk/drafts/{id}/tools/{toolKey}/", true],
  getRuns: ["GET", "/api/v1/desk/drafts/{id}/runs/", true],
  getRun: ["GET", "/api/v1/desk/drafts/{id}/runs/{shortId}/", true],
  getWorkshopTranscript: ["GET", "/api/v1/desk/drafts/{id}/workshop/", true],
  clearWorkshop: ["DELETE", "/api/v1/desk/drafts/{id}/workshop/", true],
  getArcOverview: ["GET", "/api/v1/desk/arc/", true],
  requestArc: ["POST", "/api/v1/desk/arc/", true],
  getArcReport: ["GET", "/api/v1/desk/arc/{id}/", true],
  setScansion: ["PUT", "/api/v1/desk/drafts/{id}/scansion/", true],
  setForm: ["PUT", "/api/v1/desk/drafts/{id}/form/", true],
  getScaffolds: ["GET", "/api/v1/desk/scaffolds/", true],
  lookupRhymes: ["POST", "/api/v1/desk/rhymes/", true],
  getCraftCollections: ["GET", "/api/v1/desk/craft/", true],
  getCraftDevice: ["GET", "/api/v1/desk/craft/{slug}/", true],
  getAccount: ["GET", "/api/v1/desk/account/", true],
  getPreferences: ["GET", "/api/v1/desk/preferences/", true],
  setPreferences: ["PUT", "/api/v1/desk/preferences/", true],
  exportDraft: ["GET", "/api/desk/export/", true],
  exportProject: ["GET", "/api/desk/export/", true],
  getToolsStatus: ["GET", "/api/v1/tools/", false],
  getPublication: ["GET", "/api/v1/desk/drafts/{id}/publish/", true],
  publish: ["POST", "/api/v1/desk/drafts/{id}/publish/", true],
  updatePublicationDetails: ["PATCH", "/api/v1/desk/drafts/{id}/publish/", true],
  withdrawPublication: ["DELETE", "/api/v1/desk/drafts/{id}/publish/", true],
  searchPublishThemes: ["GET", "/api/v1/desk/drafts/{id}/publish/themes/", true],
  listInbox: ["GET", "/api/v1/community/inbox/", true],
  markInboxRead: ["POST", "/api/v1/community/inbox/", true],
  signInWithEmail: ["POST", "/api/auth/sign-in/email/", false],
  signOut: ["POST", "/api/auth/sign-out/", true],
  startNative: ["POST", "/api/v1/auth/native/start/", false],
  exchangeNative: ["POST", "/api/v1/auth/native/exchange/", false],
};

describe("the route table", () => {
  it.each(Object.entries(routeTable))("%s", (key, [method, path, bearer]) => {
    const route = serviceRoutes[key as RouteKey];
    expect({ method: route.method, path: route.path, bearer: route.bearer }).toEqual({ method, path, bearer });
  });

  it.each<[string, RouteKey, readonly number[]]>([
    ["a save takes a conflict as its answer", "saveDraft", [200, 409]],
    ["the transport's reads take a creation too", "loadDraft", [200, 201]],
    ["a pinned version is created", "pinVersion", [201]],
    ["a book is created", "createProject", [201]],
    ["a publication is created", "publish", [201]],
    ["an arc is written or found", "requestArc", [200, 201]],
    ["a plain read takes 200 alone", "getAccount", [200]],
  ])("%s", (_, key, statuses) => {
    const route: RouteDefinition = serviceRoutes[key];
    expect(route.success ?? [200]).toEqual(statuses);
  });

  it("takes any 2xx status from an email sign-in, and nothing else", () => {
    const { success } = serviceRoutes.signInWithEmail;
    expect([199, 200, 204, 299, 300].map((status) => success.includes(status))).toEqual([false, true, true, true, false]);
  });
});

describe("fillPath", () => {
  const version = "/api/v1/desk/drafts/{id}/versions/{versionId}/";
  it.each<[string, string, Record<string, number | string>, string | null]>([
    ["identifiers", version, { id: 7, versionId: 4 }, "/api/v1/desk/drafts/7/versions/4/"],
    ["the largest identifier", version, { id: 2147483647, versionId: 1 }, "/api/v1/desk/drafts/2147483647/versions/1/"],
    ["text, written unchanged", "/api/v1/desk/craft/{slug}/", { slug: "volta" }, "/api/v1/desk/craft/volta/"],
    ["no placeholders", "/api/v1/desk/trash/", {}, "/api/v1/desk/trash/"],
    ["an identifier of 0", version, { id: 0, versionId: 4 }, null],
    ["an identifier past the largest", version, { id: 7, versionId: 2147483648 }, null],
    ["a fraction", version, { id: 1.5, versionId: 4 }, null],
    ["a missing value", version, { id: 7 }, null],
  ])("%s", (_, template, params, path) => {
    expect(fillPath(template, params)).toBe(path);
  });
});
