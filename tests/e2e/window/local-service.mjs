// The real Kovani service on the origin this build is made for (http://localhost:3022), with
// one account, for end-to-end tests of the desk window.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { typeInto } from './host-harness.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const serverBinary = join(root, 'build/bin/kovani-server');
export const origin = 'http://localhost:3022';
export const email = 'demo@kovani.example';
export const password = 'a long walk, and a poem';

async function ensurePortFree(port) {
  await new Promise((resolvePort, reject) => {
    const probe = createServer();
    probe.once('error', () =>
      reject(new Error(`port ${port} is taken (is the local service running?); these tests run the service there`)),
    );
    probe.listen(port, '127.0.0.1', () => probe.close(resolvePort));
  });
}

/** The real service on port 3022 with one account on the plus plan. */
export async function startService() {
  if (!existsSync(serverBinary)) throw new Error(`${serverBinary} is not built; run make build`);
  await ensurePortFree(3022);
  const dir = mkdtempSync(join(tmpdir(), 'kovani-local-service-'));
  const db = join(dir, 'kovani.sqlite3');
  const added = spawnSync(serverBinary, ['user', 'add', '--db', db, '--email', email, '--plan', 'plus'], {
    input: `${password}\n`,
    encoding: 'utf8',
  });
  if (added.status !== 0) throw new Error(`kovani-server user add failed: ${added.stderr}`);

  const child = spawn(serverBinary, ['serve', '--port', '3022', '--db', db], { stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  child.stderr.setEncoding('utf8').on('data', (chunk) => (log += chunk));
  await new Promise((resolveStart, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`kovani-server did not start:\n${log}`)), 15000);
    child.stdout.setEncoding('utf8').on('data', (chunk) => {
      out += chunk;
      if (out.includes('listening on 127.0.0.1:3022')) {
        clearTimeout(timer);
        resolveStart();
      }
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`kovani-server exited (${code}):\n${log}`));
    });
  });
  const outbox = join(dir, 'outbox.log');
  return {
    /** The sign-in links the service "mailed": it writes them to an outbox file. */
    mailedLinks: () => (existsSync(outbox) ? readFileSync(outbox, 'utf8').split('\n').filter(Boolean) : []),
    /** How many requests the service answered on a route, from its request log. */
    answered: (method, route) => log.split('\n').filter((line) => line.startsWith(`${method} ${route} `)).length,
    stop: () => {
      child.kill('SIGTERM');
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/** Signs the account in with plain HTTP: its token and user id. */
export async function serviceSignIn() {
  const response = await fetch(`${origin}/api/auth/sign-in/email/`, {
    method: 'POST',
    headers: { 'content-type': 'application/json', 'x-kovani-client': 'native' },
    body: JSON.stringify({ email, password }),
  });
  assert.equal(response.status, 200);
  return { token: response.headers.get('set-auth-token'), userId: (await response.json()).user.id };
}

/** Fills in and submits the desk's sign-in page as the writer would. */
export async function signInOnPage(host, withPassword = password) {
  await host.waitFor('document.querySelector("[data-route=sign-in] input[name=email]")');
  await typeInto(host, 'input[name=email]', email);
  await typeInto(host, 'input[name=password]', withPassword);
  await host.evaluate('document.querySelector(".signin__submit").click()');
}
