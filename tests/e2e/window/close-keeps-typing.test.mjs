// Closing the window straight after typing keeps the last keystrokes: the real window, the
// real keyring and the real Kovani service on the origin this build is made for.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { origin, serviceSignIn, signInOnPage, startService } from './local-service.mjs';
import { interfaceOrigin, makeHome, startHost } from './host-harness.mjs';

const line = 'the kettle ticks as it cools';
const storeFolder = (home) => join(home.home, '.local/share/localhost.kovani.desktop');

/** Everything the desk store files in this home hold, as text. */
function deskStoreText(home) {
  const folder = storeFolder(home);
  return readdirSync(folder)
    .filter((name) => /^kovani-desk-.*\.json$/.test(name))
    .map((name) => readFileSync(join(folder, name), 'utf8'))
    .join('\n');
}

/** Resolves with the exit code once the program has ended, or fails after `timeoutMs`. */
function exitOf(child, timeoutMs) {
  if (child.exitCode !== null) return Promise.resolve(child.exitCode);
  return new Promise((resolveExit, reject) => {
    const timer = setTimeout(() => reject(new Error('the program did not end after its window was closed')), timeoutMs);
    child.once('exit', (code) => {
      clearTimeout(timer);
      resolveExit(code);
    });
  });
}

let service;
before(async () => {
  service = await startService();
});
after(() => service?.stop());

test('a line typed just before the window closes is in the desk store and, after the next start, on the service', async () => {
  const home = makeHome();
  try {
    const first = await startHost({ home });
    try {
      await first.invoke('token_clear', { origin });
      await first.client.Page.navigate({ url: `${interfaceOrigin}/` });
      await first.waitFor('location.pathname === "/sign-in"');
      await signInOnPage(first);
      await first.waitFor('document.querySelector("[data-new-piece=poem]:not(:disabled)")', 20000);
      await first.evaluate('document.querySelector("[data-new-piece=poem]").click()');
      await first.waitFor('document.querySelector("[data-editor] .ProseMirror")');
      await first.evaluate('document.querySelector("[data-editor] .ProseMirror").focus()');
      await first.client.Input.insertText({ text: line });
      // At once, well within the editor's 400 ms pause: SIGTERM closes the window the way its
      // close button does.
      first.child.kill('SIGTERM');
      assert.equal(await exitOf(first.child, 30000), 0);
    } finally {
      await first.stop();
    }
    assert.ok(deskStoreText(home).includes(line), 'the line is not in the desk store');

    const { token } = await serviceSignIn();
    const second = await startHost({ home });
    try {
      // The session is still in the keyring: the desk opens and sends what waits; the piece's
      // row says so once the service has taken it.
      await second.waitFor('document.querySelector("[data-sidebar-row][data-sync-state=synced]")', 60000);
      const headers = { authorization: `Bearer ${token}`, 'x-kovani-client': 'native' };
      const list = await (await fetch(`${origin}/api/v1/desk/drafts/`, { headers })).json();
      const bodies = await Promise.all(
        list.documents.map(async (summary) => {
          const detail = await fetch(`${origin}/api/v1/desk/drafts/${summary.id}/`, { headers });
          return (await detail.json()).document.body;
        }),
      );
      assert.ok(bodies.includes(line), `the service does not have the line; it holds ${bodies.length} drafts`);
    } finally {
      await second.invoke('token_clear', { origin }).catch(() => undefined);
      await second.stop();
    }
  } finally {
    home.remove();
  }
});
