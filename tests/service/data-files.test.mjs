// The data folder holds every writer's text and working sign-in links: what the service
// creates there is readable by its own user only (folders 0700, files 0600), and files an
// older version left readable by others are narrowed when it starts.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { addUser, proofKeyPair, startService } from './service-harness.mjs';

const modeOf = (path) => statSync(path).mode & 0o777;
const octal = (mode) => mode.toString(8).padStart(4, '0');

describe('private data files', () => {
  let service;
  before(async () => {
    service = await startService({ users: { ada: { email: 'ada@example.test' } } });
    // A sign-in link makes the outbox; a save makes the journal files.
    const { challenge } = proofKeyPair();
    const start = await service.call('POST', '/api/v1/auth/native/start/', {
      json: { method: 'magic_link', email: 'ada@example.test', callback: 'kovani://auth/callback', challenge, challengeMethod: 'S256' },
    });
    assert.equal(start.status, 200, start.text);
    assert.equal(service.outboxLines().length, 1);
    await service.signIn(service.users.ada.email, service.users.ada.password);
  });
  after(() => service?.stop());

  const dataFiles = () => readdirSync(service.dataDir).map((name) => join(service.dataDir, name));

  test('the database, its journal files and the outbox are readable by the service user only', () => {
    const names = readdirSync(service.dataDir);
    for (const expected of ['kovani.sqlite3', 'kovani.sqlite3-wal', 'outbox.log']) assert.ok(names.includes(expected), names.join(' '));
    for (const file of dataFiles()) assert.equal(octal(modeOf(file)), '0600', file);
  });

  test('files left readable by others are narrowed when the service starts', async () => {
    for (const file of dataFiles()) chmodSync(file, 0o644);
    await service.restart();
    await service.signIn(service.users.ada.email, service.users.ada.password);
    for (const file of dataFiles()) assert.equal(octal(modeOf(file)), '0600', file);
  });

  test('a data folder the service makes is its user’s alone, folders and files', () => {
    const parent = mkdtempSync(join(tmpdir(), 'kovani-data-folder-'));
    try {
      const dbPath = join(parent, 'made', 'by', 'service', 'kovani.sqlite3');
      addUser(dbPath, { email: 'new@example.test', password: 'pw-made-folder' });
      for (const folder of ['made', 'made/by', 'made/by/service']) {
        assert.equal(octal(modeOf(join(parent, folder))), '0700', folder);
      }
      assert.ok(existsSync(dbPath));
      for (const name of readdirSync(join(parent, 'made/by/service'))) {
        assert.equal(octal(modeOf(join(parent, 'made/by/service', name))), '0600', name);
      }
    } finally {
      rmSync(parent, { recursive: true, force: true });
    }
  });
});
