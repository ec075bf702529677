// @vitest-environment node
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { createDeskApi, type DeskApi } from "./deskApi";
import { DeskApiError, TransportError } from "./errors";
import { createHttpTransport, type HttpTransport } from "./httpTransport";
import { rejectionOf } from "./fakeRequestFunction";
import type { RequestFunction } from "./request";
import { nodeRequest, serverBuilt, startSignedInService, type RunningService } from "./serviceProcess.mjs";

// The desk's client layers against the real service: every answer of every
// route the service serves must pass the contracts, and the two sides must
// agree on refusals. Runs only where the service has been built.

const suiteName = serverBuilt
  ? "the desk's contracts against kovani-server"
  : "the desk's contracts against kovani-server (skipped: build/bin/kovani-server is not built; run make build)";

/** nodeRequest with each JSON answer passed through change before the layers see it. */
function rewritingRequest(change: (body: Record<string, unknown>) => unknown): RequestFunction {
  return async (url, init) => {
    const response = await nodeRequest(url, init);
    const text = await new Response(response.body).text();
    const rewritten = JSON.stringify(change(JSON.parse(text) as Record<string, unknown>));
    return { ...response, body: new Response(rewritten).body };
  };
}

const doc = (text: string) => ({
  type: "doc" as const,
  content: [{ type: "paragraph", content: [{ type: "text", text }] }],
});

describe.skipIf(!serverBuilt)(suiteName, () => {
  let service: RunningService | null = null;
  let origin = "";
  let token = "";
  let api: DeskApi;
  let transport: HttpTransport;
  let draftId = 0;

  const apiWith = (fetchImpl: RequestFunction, getToken = () => token, onUnauthorized = () => undefined) =>
    createDeskApi({ baseUrl: origin, getToken, fetchImpl, onUnauthorized });
  const transportWith = (fetchImpl: RequestFunction, getToken: () => string | null = () => token) =>
    createHttpTransport({ baseUrl: origin, getToken, fetchImpl });

  beforeAll(async () => {
    service = await startSignedInService();
    ({ origin, token } = service);
    api = apiWith(nodeRequest);
    transport = transportWith(nodeRequest);
  }, 30000);

  afterAll(() => service?.stop());

  it("reads the account", async () => {
    const account = await api.getAccount();
    expect(account.plan).toBe("free");
    expect(account.apiCapabilities.length).toBeGreaterThan(0);
  });

  it("reads and writes the preferences", async () => {
    await api.getPreferences();
    const written = await api.setPreferences({ paper: "dark", askBeforeRun: false });
    expect(written).toMatchObject({ paper: "dark", askBeforeRun: false });
    expect(await api.getPreferences()).toEqual(written);
  });

  it("creates a draft, and answers a repeated create with the same draft", async () => {
    const request = {
      clientId: "contract-draft-1",
      kind: "poem" as const,
      title: "Ode",
      contentJson: doc("First line"),
    };
    const first = await transport.create(request);
    expect(first).toMatchObject({ created: true, document: { title: "Ode", body: "First line" } });
    draftId = first.document.id;
    const again = await transport.create(request);
    expect(again).toMatchObject({ created: false, document: { id: draftId } });
  });

  it("lists and loads drafts", async () => {
    const list = await transport.list();
    expect(list.documents.map((summary) => summary.id)).toContain(draftId);
    expect(Array.isArray(list.purged)).toBe(true);
    expect((await transport.load(draftId)).document.id).toBe(draftId);
  });

  it("saves, repeats a save, and answers a stale save with a conflict", async () => {
    const { document } = await transport.load(draftId);
    const save = { opId: "contract-save-1", baseRev: document.rev, contentJson: doc("Second line") };
    const saved = await transport.save(draftId, save);
    expect(saved).toMatchObject({ outcome: "saved" });
    // The same operation again changes nothing: its answer is replayed, `body` being optional.
    const { document: afterSave } = await transport.load(draftId);
    expect(await transport.save(draftId, save)).toMatchObject({ outcome: saved.outcome, rev: afterSave.rev });
    expect((await transport.load(draftId)).document.rev).toBe(afterSave.rev);

    const stale = await transport.save(draftId, {
      opId: "contract-save-2",
      baseRev: document.rev,
      contentJson: doc("Third"),
    });
    expect(stale).toMatchObject({ outcome: "conflict", server: { id: draftId }, preserved: true });
  });

  it("resolves a conflict keeping the writer's text", async () => {
    const resolved = await transport.resolve(draftId, {
      choice: "keep_mine",
      opId: "contract-resolve-1",
      contentJson: doc("Mine"),
    });
    expect(resolved.document.body).toBe("Mine");
  });

  it("sets a draft aside and brings it back", async () => {
    expect((await transport.archive(draftId, true)).document.archivedAt).not.toBeNull();
    expect((await transport.archive(draftId, false)).document.archivedAt).toBeNull();
  });

  it("chooses a verse form and goes back to free verse without a new revision", async () => {
    const { document } = await transport.load(draftId);
    expect(await api.setForm(draftId, "villanelle")).toEqual({ formSlug: "villanelle" });
    expect((await transport.load(draftId)).document).toMatchObject({ formSlug: "villanelle", rev: document.rev });
    expect(await api.setForm(draftId, null)).toEqual({ formSlug: null });
    expect((await transport.load(draftId)).document.formSlug).toBeNull();
  });

  it("pins, lists, reads and restores versions", async () => {
    const pinned = await api.pinVersion(draftId, { label: "Kept" });
    expect(pinned.version).toMatchObject({ origin: "manual", label: "Kept" });
    const listed = await transport.versions(draftId);
    expect(listed.versions.map((version) => version.id)).toContain(pinned.version.id);
    const detail = await transport.version(draftId, pinned.version.id);
    expect(detail.version.body).toBe("Mine");
    const restored = await api.restoreVersion(draftId, pinned.version.id);
    expect(restored.document.rev).toBe(restored.restoredRev);
  });

  it("files pieces into books and orders them", async () => {
    const listed = await api.listProjects();
    expect(listed.active).toEqual([]);
    const created = await api.createProject({ kind: "story", title: "Tales", withFirstChapter: true });
    const bookId = created.project.id;
    expect(created.project).toMatchObject({ kind: "story", title: "Tales" });
    expect(created.firstPiece?.document.projectId).toBe(bookId);

    const piece = await api.createPiece(bookId, "Chapter two");
    expect(piece.document).toMatchObject({ projectId: bookId, kind: "story" });
    const loose = await transport.create({ clientId: "contract-loose-1", kind: "story", title: "Stray" });
    const moved = await api.movePiece(loose.document.id, bookId);
    expect(moved.document.projectId).toBe(bookId);

    const book = await api.getProject(bookId);
    const order = book.pieces.map((entry) => entry.id).reverse();
    const reordered = await api.reorderPieces(bookId, order);
    expect(reordered.pieces.map((entry) => entry.id)).toEqual(order);

    expect((await api.updateProject(bookId, { description: "Old tales." })).project.description).toBe("Old tales.");
    expect((await api.archiveProject(bookId, true)).project.archivedAt).not.toBeNull();
    expect((await api.listProjects()).archived.map((entry) => entry.id)).toEqual([bookId]);
    expect((await api.archiveProject(bookId, false)).project.archivedAt).toBeNull();

    expect((await api.movePiece(loose.document.id, null)).document.projectId).toBeNull();
  });

  it("sends books and pieces to Trash, brings them back and deletes them forever", async () => {
    const { document } = await transport.create({ clientId: "contract-trash-1", kind: "poem", title: "Gone" });
    const deleted = await api.deleteDraft(document.id);
    expect(deleted.deleted).toBe(true);
    let trash = await api.listTrash();
    expect(trash.drafts.map((entry) => entry.id)).toContain(document.id);
    expect((await api.restoreDraft(document.id)).document.deletedAt ?? null).toBeNull();

    await api.deleteDraft(document.id);
    const { document: trashed } = await transport.load(document.id);
    const stale = await rejectionOf(DeskApiError, api.purgeDraft(document.id, trashed.rev + 1));
    expect(stale).toMatchObject({ code: "rev_stale" });
    expect(await api.purgeDraft(document.id, trashed.rev)).toEqual({ purged: true });
    expect((await transport.list()).purged.map((entry) => entry.id)).toContain(document.id);
    const recreate = await rejectionOf(TransportError, transport.create({ clientId: "contract-trash-1", kind: "poem" }));
    expect(recreate).toMatchObject({ kind: "http_4xx", status: 410, code: "gone_forever" });

    const { project } = await api.createProject({ kind: "poem_collection", title: "Sea", withFirstChapter: false });
    const wave = await api.createPiece(project.id, "Wave");
    const bookDeleted = await api.deleteProject(project.id);
    expect(bookDeleted.deleted).toBe(true);
    trash = await api.listTrash();
    expect(trash.projects.map((entry) => entry.id)).toContain(project.id);
    const alone = await rejectionOf(DeskApiError, api.restoreDraft(wave.document.id));
    expect(alone).toMatchObject({ code: "in_trashed_book", projectId: project.id });
    expect((await api.restoreProject(project.id)).project.id).toBe(project.id);
    await api.deleteProject(project.id);
    const purged = await api.purgeProject(project.id);
    expect(purged).toMatchObject({ purged: true, purgedPieces: 1 });
  });

  it("refuses a book over the plan's limit with the limit named", async () => {
    const limit = (await api.getAccount()).caps.projects;
    if (limit === null) throw new Error("a free plan is expected to limit books");
    const { active, archived } = await api.listProjects();
    for (let count = active.length + archived.length; count < limit; count++) {
      await api.createProject({ kind: "poem_collection", withFirstChapter: false });
    }
    const capped = await rejectionOf(DeskApiError, api.createProject({ kind: "poem_collection", withFirstChapter: false }));
    expect(capped).toMatchObject({ code: "capped", cap: "projects", retryable: false });
  });

  it("reads and marks the inbox", async () => {
    const page = await api.listInbox({ group: "readers", limit: 5 });
    expect(page.unread.total).toBeGreaterThanOrEqual(0);
    expect(await api.listInbox()).toMatchObject({ nextBefore: null });
    expect(await api.markInboxRead({ all: true, group: "updates" })).toEqual({ ok: true });
  });

  it("agrees on refusals", async () => {
    const missing = await rejectionOf(TransportError, transport.load(2147483647));
    expect(missing).toMatchObject({ kind: "http_4xx", status: 404, code: "not_found" });

    const unknownVersion = await rejectionOf(DeskApiError, api.restoreVersion(draftId, 2147483647));
    expect(unknownVersion).toMatchObject({ code: "not_found", status: 404 });

    const tooLong = await rejectionOf(
      TransportError,
      transport.save(draftId, { opId: "contract-save-3", baseRev: 0, contentJson: doc("x".repeat(20001)) }),
    );
    expect(tooLong).toMatchObject({ kind: "http_4xx", status: 413, code: "payload_too_large" });
  });

  it("reports a 401 to the current token and sends the transport's request without one", async () => {
    const onUnauthorized = vi.fn();
    const stale = apiWith(nodeRequest, () => "not-a-session", onUnauthorized);
    expect(await rejectionOf(DeskApiError, stale.getAccount())).toMatchObject({ code: "unauthorized", status: 401 });
    expect(onUnauthorized).toHaveBeenCalledTimes(1);

    const anonymous = transportWith(nodeRequest, () => null);
    expect(await rejectionOf(TransportError, anonymous.list())).toMatchObject({ kind: "unauthorized", status: 401 });
  });

  it("drops a member the contract does not know", async () => {
    const extra = (body: Record<string, unknown>) => ({ ...body, mood: "wistful" });
    const account = await apiWith(rewritingRequest(extra)).getAccount();
    expect(account).not.toHaveProperty("mood");

    const nested = (body: Record<string, unknown>) => ({
      ...body,
      document: { ...(body.document as object), mood: "wistful" },
    });
    const { document } = await transportWith(rewritingRequest(nested)).load(draftId);
    expect(document.id).toBe(draftId);
    expect(document).not.toHaveProperty("mood");
  });

  it("fails an answer that lacks a member", async () => {
    const withoutPlan = ({ plan: _, ...rest }: Record<string, unknown>) => rest;
    const account = await rejectionOf(DeskApiError, apiWith(rewritingRequest(withoutPlan)).getAccount());
    expect(account).toMatchObject({ code: "unknown", status: 200 });

    const withoutRev = (body: Record<string, unknown>) => {
      const { rev: _, ...document } = body.document as Record<string, unknown>;
      return { ...body, document };
    };
    const load = await rejectionOf(TransportError, transportWith(rewritingRequest(withoutRev)).load(draftId));
    expect(load).toMatchObject({ kind: "unknown", message: "contract violation", status: 200 });
    const [version] = (await transport.versions(draftId)).versions;
    if (version === undefined) throw new Error("the draft has no versions");
    const restore = await rejectionOf(DeskApiError, apiWith(rewritingRequest(withoutRev)).restoreVersion(draftId, version.id));
    expect(restore).toMatchObject({ code: "unknown", status: 200 });
  });
});
