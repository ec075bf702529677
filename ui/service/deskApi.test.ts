// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { FormSlug } from "./contracts/forms";
import type { PublishRequest } from "./contracts/publication";
import { createDeskApi, type DeskApi } from "./deskApi";
import { DeskApiError } from "./errors";
import { fakeRequestFunction, sentHeader, type Script } from "./fakeRequestFunction";
import {
  accountRecord,
  at,
  bookPiece,
  bookRecord,
  draftRecord,
  draftSummary,
  notification,
  preferencesRecord,
  publicationRecord,
  versionRecord,
} from "./recordFixtures";

const baseUrl = "https://kovani.example";

function apiWith(script: Script = { status: 200, body: {} }) {
  const { fetchImpl, requests } = fakeRequestFunction(script);
  const failures: string[] = [];
  const api = createDeskApi({
    baseUrl,
    getToken: () => "token-1",
    fetchImpl,
    onFailure: (_, template) => failures.push(template),
  });
  return { api, requests, failures };
}

type Operation = (api: DeskApi) => Promise<unknown>;

describe("operations send their route and check their answer", () => {
  const publishRequest: PublishRequest = {
    expectedRev: 3,
    attestationVersion: 1,
    attested: true,
    visibility: "public",
    themeIds: [1],
  };
  it.each<{
    name: string;
    call: Operation;
    method: string;
    path: string;
    body: unknown;
    status?: number;
    answer: unknown;
  }>([
    {
      name: "pinVersion",
      call: (api) => api.pinVersion(7, { label: "Before the edit" }),
      method: "POST",
      path: "/api/v1/desk/drafts/7/versions/",
      body: { label: "Before the edit" },
      status: 201,
      answer: { version: versionRecord, created: true },
    },
    {
      name: "restoreVersion",
      call: (api) => api.restoreVersion(7, 4),
      method: "POST",
      path: "/api/v1/desk/drafts/7/versions/4/restore/",
      body: {},
      answer: { document: draftRecord, restoredRev: 5, restoreVersionId: 6, displacedVersionId: null },
    },
    {
      name: "movePiece",
      call: (api) => api.movePiece(7, null),
      method: "PUT",
      path: "/api/v1/desk/drafts/7/project/",
      body: { projectId: null },
      answer: { document: draftRecord },
    },
    {
      name: "deleteDraft",
      call: (api) => api.deleteDraft(7),
      method: "DELETE",
      path: "/api/v1/desk/drafts/7/",
      body: null,
      answer: { deleted: true, deletedAt: at, rev: 4 },
    },
    {
      name: "restoreDraft",
      call: (api) => api.restoreDraft(7),
      method: "POST",
      path: "/api/v1/desk/drafts/7/restore/",
      body: null,
      answer: { document: draftRecord },
    },
    {
      name: "purgeDraft",
      call: (api) => api.purgeDraft(7, 0),
      method: "DELETE",
      path: "/api/v1/desk/drafts/7/purge/?expectedRev=0",
      body: null,
      answer: { purged: true },
    },
    {
      name: "listTrash",
      call: (api) => api.listTrash(),
      method: "GET",
      path: "/api/v1/desk/trash/",
      body: null,
      answer: { drafts: [{ ...draftSummary, deletedAt: at }], projects: [] },
    },
    {
      name: "listProjects",
      call: (api) => api.listProjects(),
      method: "GET",
      path: "/api/v1/desk/projects/",
      body: null,
      answer: { active: [bookRecord], archived: [] },
    },
    {
      name: "createProject",
      call: (api) => api.createProject({ kind: "story", title: "Tales", withFirstChapter: false }),
      method: "POST",
      path: "/api/v1/desk/projects/",
      body: { kind: "story", title: "Tales", withFirstChapter: false },
      status: 201,
      answer: { project: bookRecord },
    },
    {
      name: "getProject",
      call: (api) => api.getProject(2),
      method: "GET",
      path: "/api/v1/desk/projects/2/",
      body: null,
      answer: { project: bookRecord, pieces: [bookPiece] },
    },
    {
      name: "updateProject",
      call: (api) => api.updateProject(2, { description: "Old tales." }),
      method: "PATCH",
      path: "/api/v1/desk/projects/2/",
      body: { description: "Old tales." },
      answer: { project: bookRecord },
    },
    {
      name: "archiveProject",
      call: (api) => api.archiveProject(2, true),
      method: "POST",
      path: "/api/v1/desk/projects/2/archive/",
      body: { archived: true },
      answer: { project: { ...bookRecord, archivedAt: at } },
    },
    {
      name: "deleteProject",
      call: (api) => api.deleteProject(2),
      method: "DELETE",
      path: "/api/v1/desk/projects/2/",
      body: null,
      answer: { deleted: true, detachedPieces: 0, deletedAt: at, trashedDraftIds: [7] },
    },
    {
      name: "restoreProject",
      call: (api) => api.restoreProject(2),
      method: "POST",
      path: "/api/v1/desk/projects/2/restore/",
      body: null,
      answer: { project: bookRecord, restoredDraftIds: [7] },
    },
    {
      name: "purgeProject",
      call: (api) => api.purgeProject(2),
      method: "DELETE",
      path: "/api/v1/desk/projects/2/purge/",
      body: null,
      answer: { purged: true, purgedPieces: 1, purgedDraftIds: [7] },
    },
    {
      name: "createPiece",
      call: (api) => api.createPiece(2, "Chapter one"),
      method: "POST",
      path: "/api/v1/desk/projects/2/pieces/",
      body: { title: "Chapter one" },
      status: 201,
      answer: { document: { ...draftRecord, projectId: 2 } },
    },
    {
      name: "reorderPieces",
      call: (api) => api.reorderPieces(2, [7, 8]),
      method: "PUT",
      path: "/api/v1/desk/projects/2/order/",
      body: { orderedDraftIds: [7, 8] },
      answer: { pieces: [bookPiece] },
    },
    {
      name: "setForm",
      call: (api) => api.setForm(7, "villanelle"),
      method: "PUT",
      path: "/api/v1/desk/drafts/7/form/",
      body: { formSlug: "villanelle" },
      answer: { formSlug: "villanelle" },
    },
    {
      name: "setForm to free verse",
      call: (api) => api.setForm(7, null),
      method: "PUT",
      path: "/api/v1/desk/drafts/7/form/",
      body: { formSlug: null },
      answer: { formSlug: null },
    },
    {
      name: "getAccount",
      call: (api) => api.getAccount(),
      method: "GET",
      path: "/api/v1/desk/account/",
      body: null,
      answer: accountRecord,
    },
    {
      name: "getPreferences",
      call: (api) => api.getPreferences(),
      method: "GET",
      path: "/api/v1/desk/preferences/",
      body: null,
      answer: preferencesRecord,
    },
    {
      name: "setPreferences",
      call: (api) => api.setPreferences({ paper: "dark" }),
      method: "PUT",
      path: "/api/v1/desk/preferences/",
      body: { paper: "dark" },
      answer: { ...preferencesRecord, paper: "dark", updatedAt: at },
    },
    {
      name: "getToolsStatus",
      call: (api) => api.getToolsStatus(),
      method: "GET",
      path: "/api/v1/tools/",
      body: null,
      answer: { textRuns: true },
    },
    {
      name: "getPublication",
      call: (api) => api.getPublication(7),
      method: "GET",
      path: "/api/v1/desk/drafts/7/publish/",
      body: null,
      answer: publicationRecord,
    },
    {
      name: "publish",
      call: (api) => api.publish(7, publishRequest),
      method: "POST",
      path: "/api/v1/desk/drafts/7/publish/",
      body: publishRequest,
      status: 201,
      answer: { ...publicationRecord, state: "in_review" },
    },
    {
      name: "updatePublicationDetails",
      call: (api) => api.updatePublicationDetails(7, { epigraph: null }),
      method: "PATCH",
      path: "/api/v1/desk/drafts/7/publish/",
      body: { epigraph: null },
      answer: publicationRecord,
    },
    {
      name: "withdrawPublication",
      call: (api) => api.withdrawPublication(7),
      method: "DELETE",
      path: "/api/v1/desk/drafts/7/publish/",
      body: null,
      answer: { ...publicationRecord, state: "withdrawn", withdrawnAt: at },
    },
    {
      name: "searchPublishThemes",
      call: (api) => api.searchPublishThemes(7, "  sea & sky "),
      method: "GET",
      path: "/api/v1/desk/drafts/7/publish/themes/?q=sea%20%26%20sky",
      body: null,
      answer: { themes: [{ id: 1, slug: "sea", name: "Sea" }] },
    },
    {
      name: "listInbox",
      call: (api) => api.listInbox({ group: "readers" }),
      method: "GET",
      path: "/api/v1/community/inbox/?group=readers",
      body: null,
      answer: { items: [notification], nextBefore: 8, unread: { total: 1, updates: 0, readers: 1 } },
    },
    {
      name: "markInboxRead",
      call: (api) => api.markInboxRead({ all: true, group: "readers" }),
      method: "POST",
      path: "/api/v1/community/inbox/",
      body: { all: true, group: "readers" },
      answer: { ok: true },
    },
  ])("$name", async ({ call, method, path, body, status, answer }) => {
    const { api, requests } = apiWith({ status: status ?? 200, body: answer });
    await expect(call(api)).resolves.toEqual(answer);
    expect(requests).toHaveLength(1);
    expect(requests[0]).toMatchObject({ method, url: baseUrl + path, body });
  });

  it.each<[string, Operation, number]>([
    ["pinVersion answered 200", (api) => api.pinVersion(7), 200],
    ["createProject answered 200", (api) => api.createProject({ kind: "story", withFirstChapter: true }), 200],
    ["getAccount answered 201", (api) => api.getAccount(), 201],
  ])("fails %s with unknown", async (_, call, status) => {
    const { api } = apiWith({
      status,
      body: { version: versionRecord, created: true, project: bookRecord, ...accountRecord },
    });
    await expect(call(api)).rejects.toMatchObject({ code: "unknown", status });
  });

  it("fails a form answer outside the list of forms with unknown", async () => {
    const { api } = apiWith({ status: 200, body: { formSlug: "ode" } });
    await expect(api.setForm(7, "haiku")).rejects.toMatchObject({ code: "unknown", status: 200 });
  });

  it("reports a failure under its route template", async () => {
    const { api, failures } = apiWith({ status: 409, body: { error: { code: "order_stale", message: "Stale." } } });
    await expect(api.reorderPieces(2, [7])).rejects.toMatchObject({ code: "order_stale", status: 409 });
    expect(failures).toEqual(["/api/v1/desk/projects/{id}/order/"]);
  });

  it("sends the tools status without a session token", async () => {
    const { api, requests } = apiWith({ status: 200, body: { textRuns: false } });
    await api.getToolsStatus();
    expect(sentHeader(requests[0], "Authorization")).toBeNull();
  });

  it("reads a 404 from the tools status as text runs off", async () => {
    const { api, failures } = apiWith({ status: 404 });
    await expect(api.getToolsStatus()).resolves.toEqual({ textRuns: false });
    expect(failures).toEqual([]);
  });
});

describe("arguments are checked before anything is sent", () => {
  it.each<[string, Operation]>([
    ["a draft id of 0", (api) => api.deleteDraft(0)],
    ["a draft id of 2147483648", (api) => api.restoreDraft(2147483648)],
    ["a draft id of 1.5", (api) => api.pinVersion(1.5)],
    ["a version id of 0", (api) => api.restoreVersion(7, 0)],
    ["a book id of NaN", (api) => api.getProject(Number.NaN)],
    ["a book id of -2", (api) => api.purgeProject(-2)],
    ["an export of draft 0", (api) => api.exportDraft(0, "pdf")],
    ["an export as rtf", (api) => api.exportProject(2, "rtf" as "pdf")],
    ["a purge at revision -1", (api) => api.purgeDraft(7, -1)],
    ["a purge at revision 1.5", (api) => api.purgeDraft(7, 1.5)],
    ["an empty book update", (api) => api.updateProject(2, {})],
    [
      "an order of 501 pieces",
      (api) =>
        api.reorderPieces(
          2,
          Array.from({ length: 501 }, (_, i) => i + 1),
        ),
    ],
    ["a move into book 0", (api) => api.movePiece(7, 0)],
    ["a pin with an unknown member", (api) => api.pinVersion(7, { label: "x", note: "y" } as { label: string })],
    ["a book of another kind", (api) => api.createProject({ kind: "novel" as "story", withFirstChapter: false })],
    ["a theme search of 81 characters", (api) => api.searchPublishThemes(7, "t".repeat(81))],
    ["an inbox limit of 51", (api) => api.listInbox({ limit: 51 })],
    ["an inbox query with an unknown member", (api) => api.listInbox({ page: 2 } as object)],
    ["101 inbox ids", (api) => api.markInboxRead({ ids: Array.from({ length: 101 }, (_, i) => i + 1) })],
    ["preferences of another paper", (api) => api.setPreferences({ paper: "blue" as "dark" })],
    ["a form outside the list", (api) => api.setForm(7, "ode" as FormSlug)],
    ["a form written in capitals", (api) => api.setForm(7, "Haiku" as FormSlug)],
    ["a form for draft 0", (api) => api.setForm(0, "haiku")],
  ])("%s", async (_, call) => {
    const { api, requests, failures } = apiWith();
    const error: unknown = await call(api).catch((reason: unknown) => reason);
    expect(error).toBeInstanceOf(DeskApiError);
    expect(error).toMatchObject({ code: "invalid_request", status: null });
    expect(requests).toEqual([]);
    expect(failures).toEqual([]);
  });

  it.each(["", "   "])("answers no themes for the query %j without asking", async (query) => {
    const { api, requests } = apiWith();
    await expect(api.searchPublishThemes(7, query)).resolves.toEqual({ themes: [] });
    expect(requests).toEqual([]);
  });
});

describe("inbox query strings", () => {
  it.each([
    [undefined, ""],
    [{}, ""],
    [{ before: 42 }, "?before=42"],
    [{ limit: 10, group: "updates", before: 42 }, "?group=updates&before=42&limit=10"],
  ] as const)("%j is sent as %j", async (query, search) => {
    const { api, requests } = apiWith({
      status: 200,
      body: { items: [], nextBefore: null, unread: { total: 0, updates: 0, readers: 0 } },
    });
    await api.listInbox(query);
    expect(requests[0]?.url).toBe(`${baseUrl}/api/v1/community/inbox/${search}`);
  });
});

describe("exports", () => {
  it.each<[string, Operation, string]>([
    ["a draft", (api) => api.exportDraft(7, "docx"), "/api/desk/export/?draft=7&format=docx"],
    ["a book", (api) => api.exportProject(2, "pdf"), "/api/desk/export/?project=2&format=pdf"],
  ])("downloads %s", async (_, call, path) => {
    const { api, requests } = apiWith({ status: 200, headers: [["content-type", "application/pdf"]], body: "%PDF" });
    await expect(call(api)).resolves.toMatchObject({ contentType: "application/pdf" });
    expect(requests[0]?.url).toBe(baseUrl + path);
  });
});
