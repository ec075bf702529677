// Edits typed in the desk reach the service and come back on another device: the real
// window against the real Kovani service on the origin this build is made for
// (http://localhost:3022). Two hosts with their own home folders are two devices of one account.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { origin, serviceSignIn, startService } from './local-service.mjs';
import { signedInDevice } from './desk-devices.mjs';

const typed = 'the heron keeps its own counsel';

async function serviceCall(token, method, path, body) {
  const response = await fetch(`${origin}${path}`, {
    method,
    headers: { authorization: `Bearer ${token}`, 'x-kovani-client': 'native', 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  assert.ok(response.status >= 200 && response.status < 300, `${method} ${path} answered ${response.status}`);
  return response.json();
}

const serviceGet = (token, path) => serviceCall(token, 'GET', path);

/** Polls the service until check answers true. */
async function serviceEventually(check, timeoutMs = 60000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    if (await check()) return;
    if (Date.now() > until) throw new Error('the service never reached the expected state');
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

const rowsOf = (host) =>
  host.evaluate(`[...document.querySelectorAll("[data-piece-row]")].map((row) => ({
    localId: row.dataset.localId,
    kind: row.dataset.kind,
    syncState: row.dataset.syncState,
    title: row.querySelector("a").textContent,
  }))`);

describe('the desk syncs typed text', () => {
  let service;
  before(async () => {
    service = await startService();
  });
  after(() => service?.stop());

  test('a new poem typed on one device is on the service and opens with the same text on another', async () => {
    const first = await signedInDevice();
    try {
      await first.waitFor('document.querySelector("[data-new-piece=poem]:not(:disabled)")');
      assert.deepEqual(await rowsOf(first), []);
      await first.evaluate('document.querySelector("[data-new-piece=poem]").click()');
      await first.waitFor('location.pathname.startsWith("/desk/") && document.querySelector("[data-editor] .ProseMirror")');
      const localId = await first.evaluate('document.querySelector("[data-route=desk]").dataset.localId');
      assert.equal(await first.evaluate('location.pathname'), `/desk/${localId}`);

      await first.evaluate('document.querySelector("[data-editor] .ProseMirror").focus()');
      await first.client.Input.insertText({ text: typed });
      // The typing is in the desk's store once the editor has nothing unsent.
      await first.waitFor(
        `document.querySelector("[data-editor]").dataset.unsent === "false" && document.querySelector("[data-editor] .ProseMirror").textContent === ${JSON.stringify(typed)}`,
      );

      await first.evaluate('document.querySelector("[data-route=desk] a[href=\'/\']").click()');
      await first.waitFor(
        `document.querySelector('[data-piece-row][data-local-id="${localId}"][data-sync-state=synced]')`,
        20000,
      );
      assert.deepEqual(await rowsOf(first), [{ localId, kind: 'poem', syncState: 'synced', title: 'Untitled' }]);
    } finally {
      await first.stop();
    }

    const { token } = await serviceSignIn();
    const list = await serviceGet(token, '/api/v1/desk/drafts/');
    assert.equal(list.documents.length, 1);
    const [summary] = list.documents;
    assert.equal(summary.kind, 'poem');
    const { document: draft } = await serviceGet(token, `/api/v1/desk/drafts/${summary.id}/`);
    assert.equal(draft.id, summary.id);
    assert.equal(draft.body, typed);

    const second = await signedInDevice();
    try {
      await second.waitFor('document.querySelector("[data-piece-row][data-sync-state=synced]")', 60000);
      const rows = await rowsOf(second);
      assert.equal(rows.length, 1);
      assert.equal(rows[0].kind, 'poem');
      assert.equal(rows[0].syncState, 'synced');
      await second.evaluate('document.querySelector("[data-piece-row] a").click()');
      await second.waitFor(`location.pathname === "/desk/${rows[0].localId}" && document.querySelector("[data-editor] .ProseMirror")`);
      assert.equal(await second.evaluate('document.querySelector("[data-editor] .ProseMirror").textContent'), typed);
    } finally {
      await second.invoke('token_clear', { origin }).catch(() => undefined);
      await second.stop();
    }
  });

  test('a piece deleted forever while the desk holds unsent words is kept as a new piece, back at the end of its book', async () => {
    const { token } = await serviceSignIn();
    const { project } = await serviceCall(token, 'POST', '/api/v1/desk/projects/', {
      kind: 'poem_collection',
      title: 'Shore poems',
      withFirstChapter: false,
    });
    const tide = await serviceCall(token, 'POST', `/api/v1/desk/projects/${project.id}/pieces/`, { title: 'Tide' });
    const heron = await serviceCall(token, 'POST', `/api/v1/desk/projects/${project.id}/pieces/`, { title: 'Heron' });
    await serviceCall(token, 'PUT', `/api/v1/desk/drafts/${heron.document.id}/form/`, { formSlug: 'haiku' });

    const host = await signedInDevice();
    try {
      const rowOf = (title) =>
        `[...document.querySelectorAll("[data-piece-row][data-sync-state=synced]")].find((row) => row.querySelector("a").textContent === ${JSON.stringify(title)})`;
      await host.waitFor(rowOf('Heron'), 60000);
      await host.evaluate(`${rowOf('Heron')}.querySelector("a").click()`);
      await host.waitFor('document.querySelector("[data-editor] .ProseMirror")');
      const oldLocalId = await host.evaluate('document.querySelector("[data-route=desk]").dataset.localId');

      // Deleted forever elsewhere, while the writer types words the service never had.
      const trashed = await serviceCall(token, 'DELETE', `/api/v1/desk/drafts/${heron.document.id}/`);
      await serviceCall(token, 'DELETE', `/api/v1/desk/drafts/${heron.document.id}/purge/?expectedRev=${trashed.rev}`);
      const words = 'a grey heron waits';
      await host.evaluate('document.querySelector("[data-editor] .ProseMirror").focus()');
      await host.client.Input.insertText({ text: words });

      await host.waitFor('document.querySelector("[data-gone-banner]")', 60000);
      assert.equal(await host.evaluate('document.querySelector("[data-gone-banner] h2").textContent'), 'Deleted forever from Kovani');
      await host.evaluate('document.querySelector("[data-gone-banner] button[aria-label=\'Keep as a new piece: Heron\']").click()');

      // The new piece takes the old one's place on screen, with the words.
      await host.waitFor(
        `location.pathname.startsWith("/desk/") && location.pathname !== "/desk/${oldLocalId}" && !document.querySelector("[data-gone-banner]")`,
      );
      assert.equal(await host.evaluate('document.querySelector("[data-editor] .ProseMirror").textContent'), words);
      assert.match(await host.evaluate('document.querySelector(".status-line__sentence").textContent'), /^Kept as a new piece\./);

      // Once the service has it, it is back at the end of its book with its poem form.
      let keptId = null;
      await serviceEventually(async () => {
        const book = await serviceGet(token, `/api/v1/desk/projects/${project.id}/`);
        const order = [...book.pieces].sort((a, b) => a.position - b.position).map((piece) => piece.id);
        if (order.length !== 2 || order[0] !== tide.document.id) return false;
        keptId = order[1];
        const { document } = await serviceGet(token, `/api/v1/desk/drafts/${keptId}/`);
        return document.formSlug === 'haiku';
      });
      const { document: kept } = await serviceGet(token, `/api/v1/desk/drafts/${keptId}/`);
      assert.equal(kept.body, words);
      assert.equal(kept.title, 'Heron');
      assert.notEqual(kept.id, heron.document.id);
    } finally {
      await host.invoke('token_clear', { origin }).catch(() => undefined);
      await host.stop();
    }
  });
});
