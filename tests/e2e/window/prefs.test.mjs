// The device preferences through the real window: the paper theme read from the preferences
// file, and the window's size kept across a restart in that file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeHome, startHost } from './host-harness.mjs';

const prefsFile = (home) => join(home.home, '.local/share/localhost.kovani.desktop', 'kovani-prefs.json');

test('the paper theme comes from the preferences file', async () => {
  const home = makeHome();
  mkdirSync(join(home.home, '.local/share/localhost.kovani.desktop'), { recursive: true });
  writeFileSync(prefsFile(home), JSON.stringify({ prefs: { theme: 'sepia' } }));
  const host = await startHost({ home });
  try {
    await host.waitFor('document.documentElement.getAttribute("data-desk-theme") === "sepia"');
    const surface = await host.evaluate('getComputedStyle(document.body).backgroundColor');
    assert.equal(surface, 'rgb(239, 230, 214)');
  } finally {
    await host.stop();
    home.remove();
  }
});

test('the window opens at the size the writer left it', async () => {
  const home = makeHome();
  let host = await startHost({ home });
  try {
    await host.waitFor('document.querySelector("#root [data-route]")');
    const { value: scale } = await host.invoke('window.scaleFactor', {});
    const wanted = { width: Math.round(900 * scale), height: Math.round(600 * scale) };
    assert.deepEqual(await host.invoke('window.setSize', wanted), { ok: true, value: null });

    // Stored once the window has kept still, then written to the file.
    const until = Date.now() + 30000;
    let saved = null;
    while (Date.now() < until) {
      if (existsSync(prefsFile(home))) saved = JSON.parse(readFileSync(prefsFile(home), 'utf8')).prefs?.windowBounds;
      if (saved?.width === wanted.width && saved?.height === wanted.height) break;
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.equal(saved?.width, wanted.width);
    assert.equal(saved?.height, wanted.height);

    await host.stop();
    host = await startHost({ home });
    await host.waitFor('document.querySelector("#root [data-route]")');
    await host.waitFor(`window.innerWidth === ${Math.round(wanted.width / scale)}`);
    assert.deepEqual(await host.invoke('window.innerSize', {}), { ok: true, value: wanted });
  } finally {
    await host.stop();
    home.remove();
  }
});
