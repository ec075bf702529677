// The five host commands through the real window: the token vault (against the Secret Service
// that the test run provides) and the desk store files.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { startHost } from './host-harness.mjs';

const origin = 'http://localhost:3022';
const storeName = 'kovani-desk-0a1b2c3d-4e5f6a7b.json';

describe('host commands', () => {
  let host;
  before(async () => {
    host = await startHost();
  });
  after(() => host?.stop());

  test('the token vault keeps, reads and clears the session record', async () => {
    const record = JSON.stringify({ v: 1, token: 'sess-✓-123', userId: '7' });
    assert.deepEqual(await host.invoke('token_set', { origin, token: record }), { ok: true, value: null });
    assert.deepEqual(await host.invoke('token_get', { origin }), { ok: true, value: record });
    assert.deepEqual(await host.invoke('token_clear', { origin }), { ok: true, value: null });
    assert.deepEqual(await host.invoke('token_get', { origin }), { ok: true, value: null });
    assert.deepEqual(await host.invoke('token_set', { origin: 'https://elsewhere.example', token: '' }), { ok: false, value: 'empty_token' });
    assert.deepEqual(await host.invoke('token_get', { origin: `${origin}/` }), { ok: false, value: 'invalid_origin' });
  });

  test('the desk store writes a file whole and reads it back', async () => {
    const contents = JSON.stringify({ v: 1, pieces: [{ title: 'Łódź in rain — “ode”' }] });
    assert.deepEqual(await host.invoke('store_read', { name: storeName }), { ok: true, value: null });
    assert.deepEqual(await host.invoke('store_write', { name: storeName, contents }), { ok: true, value: null });
    assert.deepEqual(await host.invoke('store_read', { name: storeName }), { ok: true, value: contents });
    const onDisk = readFileSync(join(host.home.home, '.local/share/localhost.kovani.desktop', storeName), 'utf8');
    assert.equal(onDisk, contents);
    assert.deepEqual(await host.invoke('store_read', { name: 'kovani-desk-0A1B2C3D-4e5f6a7b.json' }), { ok: false, value: 'store_bad_name' });
  });

  test('a malformed argument is refused with a text naming it and the command', async () => {
    const outcome = await host.invoke('store_write', { name: storeName, contents: 42 });
    assert.deepEqual(outcome, { ok: false, value: 'invalid args `contents` for command `store_write`: expected a string' });
    const missing = await host.invoke('token_set', { origin });
    assert.deepEqual(missing, { ok: false, value: 'invalid args `token` for command `token_set`: missing required key' });
  });
});
