// Edits typed in the desk reach the service and come back on another device: the real
// window against the real Kovani service on the origin this build is made for
// (http://localhost:3022). Two hosts with their own home folders are two devices of one account.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { origin, serviceSignIn, signInOnPage, startService } from './local-service.mjs';
import { interfaceOrigin, startHost } from './host-harness.mjs';

const typed = 'the heron keeps its own counsel';

async function serviceGet(token, path) {
  const response = await fetch(`${origin}${path}`, {
    headers: { authorization: `Bearer ${token}`, 'x-kovani-client': 'native' },
  });
  assert.equal(response.status, 200, path);
  return response.json();
}

/** Starts a device, forgets whatever session the shared keyring holds, and signs in on the page. */
async function signedInDevice() {
  const host = await startHost();
  await host.invoke('token_clear', { origin });
  await host.client.Page.navigate({ url: `${interfaceOrigin}/` });
  await host.waitFor('location.pathname === "/sign-in"');
  await signInOnPage(host);
  await host.waitFor('location.pathname === "/" && document.querySelector("[data-route=home]")', 20000);
  return host;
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
    const detail = await serviceGet(token, `/api/v1/desk/drafts/${summary.id}/`);
    const draft = detail.document ?? detail;
    assert.equal(draft.id, summary.id);
    assert.equal(draft.body, typed);

    const second = await signedInDevice();
    try {
      await second.waitFor('document.querySelector("[data-piece-row][data-sync-state=synced]")', 20000);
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
});
