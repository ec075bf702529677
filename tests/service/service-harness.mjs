// Runs the real kovani-server on a free loopback port with a temporary database, and gives
// the tests a small HTTP client for it. Everything here is black-box: the service is only
// reached through its command line, its HTTP routes and the files of its data folder.
import { spawn, spawnSync } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { mkdtempSync, readFileSync, readdirSync, rmSync, existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const serverBinary = process.env.KOVANI_SERVER_BINARY ?? join(root, 'build/bin/kovani-server');

// The closed list of error codes a refusal may carry.
export const errorCodes = [
  'unauthorized', 'not_found', 'invalid_request', 'payload_too_large', 'rate_limited', 'mint_bound',
  'server_error', 'insufficient_credits', 'plan_required', 'capped', 'in_flight', 'unsupported_kind',
  'retry_later', 'not_poem_like', 'published_work', 'order_stale', 'empty_draft', 'not_eligible',
  'handoff_expired', 'rev_stale', 'in_trashed_book', 'not_available', 'apple_rejected', 'gone_forever',
  'publishing_closed', 'publishing_off', 'social_off', 'try_used', 'sign_in_required',
];

export const timestampPattern = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{1,9})?Z$/;
export const maxIdentifier = 2147483647;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Bounds for a service process to start (or `user add` to finish) and to exit on a cold, loaded
// machine; only a fault reaches them, since every wait ends at the event it waits for.
const startBoundMs = 60000;
const exitBoundMs = 30000;

export async function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

/** A password nobody would reuse, so a leak of it in a log or file is unambiguous. */
export function newPassword() {
  return `pw-${randomBytes(12).toString('base64url')}`;
}

/** Creates an account with `kovani-server user add` and answers its id (a decimal string). */
export function addUser(dbPath, { email, password, plan }) {
  const args = ['user', 'add', '--db', dbPath, '--email', email];
  if (plan) args.push('--plan', plan);
  const run = spawnSync(serverBinary, args, { input: `${password}\n`, encoding: 'utf8', timeout: startBoundMs });
  if (run.error) throw new Error(`user add could not run: ${run.error.message}`);
  if (run.status !== 0) throw new Error(`user add ${email} exited ${run.status}: ${run.stderr.slice(-500)}`);
  const id = run.stdout.trim();
  if (!/^\d+$/.test(id)) throw new Error(`user add ${email} printed ${JSON.stringify(run.stdout)}`);
  return id;
}

function spawnServe(dbPath, port, origin) {
  const child = spawn(
    serverBinary,
    ['serve', '--port', String(port), '--db', dbPath, '--bind', '127.0.0.1', '--origin', origin],
    { stdio: ['ignore', 'pipe', 'pipe'] },
  );
  const state = { stdout: '', stderr: '', exited: false, exitCode: null };
  // Both pipes are drained for the whole run so that a chatty log never blocks the service.
  child.stdout.setEncoding('utf8').on('data', (chunk) => (state.stdout += chunk));
  child.stderr.setEncoding('utf8').on('data', (chunk) => (state.stderr += chunk));
  child.once('exit', (code, signal) => {
    state.exited = true;
    state.exitCode = code ?? signal;
  });
  // A binary that cannot be started (missing, being rebuilt) ends the run like an exit.
  child.once('error', (error) => {
    state.exited = true;
    state.exitCode = error.code;
  });
  return { child, state };
}

async function waitForListening(run, port, timeoutMs) {
  const until = Date.now() + timeoutMs;
  const line = `listening on 127.0.0.1:${port}`;
  while (!run.state.stdout.includes(line)) {
    if (run.state.exited) return false;
    if (Date.now() > until) {
      run.child.kill('SIGKILL');
      throw new Error(`service did not print "${line}":\n${run.state.stderr.slice(-2000)}`);
    }
    await sleep(20);
  }
  return true;
}

/**
 * Starts one service with the given accounts ({key: {email, password?, plan?}}), on a free
 * port, or on `port` with the public `origin` when given (a taken port then fails at once).
 * Resolves with { origin, port, dataDir, dbPath, users, call, signIn, outboxLines, databaseBytes,
 * log, isRunning, restart, stop }.
 * `users[key]` is { email, password, plan, id }.
 */
export async function startService({ users = {}, port: fixedPort, origin: fixedOrigin } = {}) {
  const dataDir = mkdtempSync(join(tmpdir(), 'kovani-service-'));
  const dbPath = join(dataDir, 'kovani.sqlite3');
  const accounts = {};
  try {
    for (const [key, spec] of Object.entries(users)) {
      const account = { plan: 'pro', password: newPassword(), ...spec };
      account.id = addUser(dbPath, account);
      accounts[key] = account;
    }
  } catch (error) {
    rmSync(dataDir, { recursive: true, force: true });
    throw error;
  }

  let run;
  let port;
  let origin;
  const launch = async () => {
    // A port picked as free can be taken before the service binds it; try a few.
    for (let attempt = 0; ; attempt++) {
      port = fixedPort ?? (await freePort());
      // Not the default origin, so links that ignore --origin are caught.
      origin = fixedOrigin ?? `http://127.0.0.1:${port}`;
      run = spawnServe(dbPath, port, origin);
      if (await waitForListening(run, port, startBoundMs)) return;
      if (attempt === 2 || fixedPort !== undefined) {
        throw new Error(`service exited (${run.state.exitCode}) before listening:\n${run.state.stderr.slice(-2000)}`);
      }
    }
  };
  // A service that cannot start leaves no data folder behind.
  const launchOrClean = async () => {
    try {
      await launch();
    } catch (error) {
      rmSync(dataDir, { recursive: true, force: true });
      throw error;
    }
  };
  const halt = async () => {
    if (run.state.exited) return;
    const exited = new Promise((r) => run.child.once('exit', r));
    run.child.kill('SIGTERM');
    let timer;
    await Promise.race([exited, new Promise((r) => (timer = setTimeout(r, exitBoundMs)))]);
    clearTimeout(timer);
    if (!run.state.exited) {
      run.child.kill('SIGKILL');
      await exited;
    }
  };
  await launchOrClean();

  const call = (method, path, options) => callService(origin, method, path, options);

  /** Signs in with email and password; answers { token, userId, response }. */
  const signIn = async (email, password) => {
    const response = await call('POST', '/api/auth/sign-in/email/', { json: { email, password } });
    assert.equal(response.status, 200, `sign-in of ${email} answered ${response.status} ${response.text}`);
    const token = response.headers.get('set-auth-token');
    assert.ok(token, 'sign-in answered no set-auth-token header');
    return { token, userId: response.json?.user?.id, response };
  };

  const outboxPath = join(dataDir, 'outbox.log');
  const outboxLines = () =>
    existsSync(outboxPath) ? readFileSync(outboxPath, 'utf8').split('\n').filter((l) => l.trim() !== '') : [];

  /** Everything in the data folder that belongs to the database (main file, WAL, journal). */
  const databaseBytes = () =>
    Buffer.concat(
      readdirSync(dataDir)
        .filter((name) => name.startsWith(basename(dbPath)))
        .map((name) => readFileSync(join(dataDir, name))),
    );

  const stop = async () => {
    await halt();
    rmSync(dataDir, { recursive: true, force: true });
  };

  return {
    /** The origin changes when the service is restarted. */
    get origin() {
      return origin;
    },
    get port() {
      return port;
    },
    dataDir,
    dbPath,
    users: accounts,
    call,
    signIn,
    outboxLines,
    databaseBytes,
    log: () => run.state.stderr,
    isRunning: () => !run.state.exited,
    /** Stops the service and starts it again on the same database. */
    restart: async () => {
      await halt();
      await launchOrClean();
    },
    stop,
  };
}

/**
 * One HTTP request as the desk sends it. Options: token (bearer), json (a value to send as
 * JSON), raw (a string or Buffer sent as is), contentType, headers.
 * Answers { status, headers, text, json } where json is undefined when the body is not JSON.
 */
/** A service with one writer, ada@example.test, signed in: { service, token }. */
export async function startSignedInService() {
  const service = await startService({ users: { ada: { email: 'ada@example.test' } } });
  const { token } = await service.signIn(service.users.ada.email, service.users.ada.password);
  return { service, token };
}

export async function callService(origin, method, path, { token, json, raw, contentType, headers = {} } = {}) {
  const sent = { accept: 'application/json', 'x-kovani-client': 'native', ...headers };
  if (token !== undefined) sent.authorization = `Bearer ${token}`;
  let body;
  if (json !== undefined) body = JSON.stringify(json);
  if (raw !== undefined) body = raw;
  if (body !== undefined) sent['content-type'] = contentType ?? 'application/json';
  const response = await fetch(origin + path, { method, headers: sent, body, redirect: 'manual' });
  const text = await response.text();
  let parsed;
  try {
    parsed = JSON.parse(text);
  } catch {
    parsed = undefined;
  }
  return { status: response.status, headers: response.headers, text, json: parsed };
}

/**
 * Asserts that `response` is a refusal with this status and code in the error envelope, and
 * that the envelope carries the `extra` members given (for example { field: 'kind' }).
 */
export function assertRefused(response, status, code, extra = {}) {
  const where = `${response.status} ${response.text.slice(0, 300)}`;
  assert.equal(response.status, status, `expected ${status} ${code}, got ${where}`);
  const error = response.json?.error;
  assert.ok(error && typeof error === 'object', `no error envelope: ${where}`);
  assert.ok(errorCodes.includes(error.code), `code outside the closed list: ${where}`);
  assert.equal(error.code, code, `expected code ${code}, got ${where}`);
  assert.equal(typeof error.message, 'string', `envelope without a message: ${where}`);
  for (const [name, value] of Object.entries(extra)) {
    assert.deepEqual(error[name], value, `envelope member ${name}: ${where}`);
  }
}

export function assertTimestamp(value, what = 'timestamp') {
  assert.match(String(value), timestampPattern, `${what} is not an ISO 8601 UTC time: ${value}`);
  assert.ok(!Number.isNaN(Date.parse(value)), `${what} does not parse: ${value}`);
}

export function assertIdentifier(value, what = 'identifier') {
  assert.ok(Number.isInteger(value) && value >= 1 && value <= maxIdentifier, `${what} out of range: ${value}`);
}

/** The document of a text: one paragraph per line, an empty line gives an empty paragraph. */
export function documentOf(text) {
  return {
    type: 'doc',
    content: text.split('\n').map((line) =>
      line === '' ? { type: 'paragraph' } : { type: 'paragraph', content: [{ type: 'text', text: line }] },
    ),
  };
}

let opCounter = 0;
/** A fresh operation id (8 to 64 characters of A-Z a-z 0-9 _ -). */
export function newOpId(prefix = 'op') {
  opCounter += 1;
  return `${prefix}-${process.pid}-${opCounter}-${randomBytes(4).toString('hex')}`;
}

/** A proof-key pair: verifier and its S256 challenge, both unpadded base64url. */
export function proofKeyPair() {
  const verifier = randomBytes(32).toString('base64url');
  const challenge = createHash('sha256').update(verifier).digest('base64url');
  return { verifier, challenge };
}

/** Creates a draft and answers the create response's JSON (asserting success). */
export async function createDraft(service, token, { kind = 'poem', text, title, clientId = newOpId('client') } = {}) {
  const json = { clientId, kind };
  if (title !== undefined) json.title = title;
  if (text !== undefined) json.contentJson = documentOf(text);
  const response = await service.call('POST', '/api/v1/desk/drafts/', { token, json });
  assert.equal(response.status, 201, `create answered ${response.status} ${response.text.slice(0, 300)}`);
  return response.json;
}

/** Saves `text` on top of `baseRev` and answers the raw response. */
export function saveDraft(service, token, id, { baseRev, text, title, opId = newOpId(), contentJson }) {
  const json = { opId, baseRev, contentJson: contentJson ?? documentOf(text) };
  if (title !== undefined) json.title = title;
  return service.call('PUT', `/api/v1/desk/drafts/${id}/`, { token, json });
}

/** Loads a draft and answers its record (asserting success). */
export async function loadDraft(service, token, id) {
  const response = await service.call('GET', `/api/v1/desk/drafts/${id}/`, { token });
  assert.equal(response.status, 200, `load answered ${response.status} ${response.text.slice(0, 300)}`);
  return response.json.document;
}

/** Lists a draft's versions and answers the whole answer (asserting success). */
export async function listVersions(service, token, id) {
  const response = await service.call('GET', `/api/v1/desk/drafts/${id}/versions/`, { token });
  assert.equal(response.status, 200, `versions answered ${response.status} ${response.text.slice(0, 300)}`);
  return response.json;
}

/** Answers one version's detail (asserting success). */
export async function versionDetail(service, token, id, versionId) {
  const response = await service.call('GET', `/api/v1/desk/drafts/${id}/versions/${versionId}/`, { token });
  assert.equal(response.status, 200, `version answered ${response.status} ${response.text.slice(0, 300)}`);
  return response.json.version;
}

/** Asserts that `record` has the members and types of a draft record. */
export function assertDraftRecord(record, { ownerId } = {}) {
  const shown = JSON.stringify(record)?.slice(0, 300);
  assert.ok(record && typeof record === 'object', `not a draft record: ${shown}`);
  assertIdentifier(record.id, 'draft id');
  assert.equal(typeof record.ownerId, 'string', `ownerId: ${shown}`);
  if (ownerId !== undefined) assert.equal(record.ownerId, ownerId);
  assert.ok(['poem', 'story'].includes(record.kind), `kind: ${shown}`);
  assert.equal(typeof record.title, 'string');
  assert.ok(record.title.length <= 200, 'title longer than 200 characters');
  assert.ok(Number.isInteger(record.rev) && record.rev >= 0 && record.rev <= maxIdentifier, `rev: ${shown}`);
  if (record.contentJson !== null) {
    assert.equal(record.contentJson.type, 'doc', `contentJson: ${shown}`);
    assert.ok(Array.isArray(record.contentJson.content), `contentJson.content: ${shown}`);
  }
  assert.equal(typeof record.body, 'string');
  assert.ok(record.projectId === null || Number.isInteger(record.projectId), `projectId: ${shown}`);
  assert.ok(record.formSlug === null || typeof record.formSlug === 'string', `formSlug: ${shown}`);
  if (record.archivedAt !== null) assertTimestamp(record.archivedAt, 'archivedAt');
  if (record.deletedAt !== undefined && record.deletedAt !== null) assertTimestamp(record.deletedAt, 'deletedAt');
  assertTimestamp(record.createdAt, 'createdAt');
  assertTimestamp(record.updatedAt, 'updatedAt');
}

/** Asserts that `record` has the members and types of a version record. */
export function assertVersionRecord(record) {
  const shown = JSON.stringify(record)?.slice(0, 300);
  assertIdentifier(record.id, 'version id');
  assert.ok(Number.isInteger(record.versionNumber) && record.versionNumber >= 1, `versionNumber: ${shown}`);
  assert.ok(['manual', 'pre_run', 'restore', 'conflict', 'displaced'].includes(record.origin), `origin: ${shown}`);
  assert.ok(record.label === null || typeof record.label === 'string', `label: ${shown}`);
  assert.equal(typeof record.bodyHash, 'string', `bodyHash: ${shown}`);
  assertTimestamp(record.createdAt, 'version createdAt');
}

/** Asserts that `record` has the members and types of a book record. */
export function assertBookRecord(record) {
  const shown = JSON.stringify(record)?.slice(0, 300);
  assert.ok(record && typeof record === 'object', `not a book record: ${shown}`);
  assertIdentifier(record.id, 'book id');
  assert.ok(['poem_collection', 'story'].includes(record.kind), `kind: ${shown}`);
  assert.ok(typeof record.title === 'string' && record.title.length <= 200, `title: ${shown}`);
  assert.ok(typeof record.description === 'string' && record.description.length <= 2000, `description: ${shown}`);
  if (record.archivedAt !== null) assertTimestamp(record.archivedAt, 'archivedAt');
  if (record.deletedAt !== undefined && record.deletedAt !== null) assertTimestamp(record.deletedAt, 'deletedAt');
  assertTimestamp(record.createdAt, 'createdAt');
  assertTimestamp(record.updatedAt, 'updatedAt');
  assert.ok(Number.isInteger(record.pieceCount) && record.pieceCount >= 0, `pieceCount: ${shown}`);
}

/** Asserts that `piece` is a draft summary with its place in a book. */
export function assertBookPiece(piece) {
  const shown = JSON.stringify(piece)?.slice(0, 300);
  assertIdentifier(piece.id, 'piece id');
  assert.ok(['poem', 'story'].includes(piece.kind), `kind: ${shown}`);
  assert.ok(typeof piece.title === 'string' && piece.title.length <= 200, `title: ${shown}`);
  assert.ok(Number.isInteger(piece.rev) && piece.rev >= 0, `rev: ${shown}`);
  assertIdentifier(piece.projectId, 'piece projectId');
  if (piece.archivedAt !== null) assertTimestamp(piece.archivedAt, 'archivedAt');
  assertTimestamp(piece.createdAt, 'createdAt');
  assertTimestamp(piece.updatedAt, 'updatedAt');
  assert.ok(Number.isInteger(piece.position) && piece.position >= 0, `position: ${shown}`);
  assert.ok(Number.isInteger(piece.versionCount) && piece.versionCount >= 0, `versionCount: ${shown}`);
}

/** Creates a book and answers the create response's JSON (asserting success). */
export async function createBook(service, token, { kind = 'poem_collection', title, withFirstChapter = false } = {}) {
  const json = { kind, withFirstChapter };
  if (title !== undefined) json.title = title;
  const response = await service.call('POST', '/api/v1/desk/projects/', { token, json });
  assert.equal(response.status, 201, `book create answered ${response.status} ${response.text.slice(0, 300)}`);
  return response.json;
}

/** Answers a book and its pieces (asserting success). */
export async function loadBook(service, token, id) {
  const response = await service.call('GET', `/api/v1/desk/projects/${id}/`, { token });
  assert.equal(response.status, 200, `book answered ${response.status} ${response.text.slice(0, 300)}`);
  return response.json;
}

/** Creates a piece filed in a book and answers its draft record (asserting success). */
export async function createBookPiece(service, token, bookId, { title } = {}) {
  const json = title === undefined ? {} : { title };
  const response = await service.call('POST', `/api/v1/desk/projects/${bookId}/pieces/`, { token, json });
  assert.equal(response.status, 201, `piece create answered ${response.status} ${response.text.slice(0, 300)}`);
  return response.json.document;
}

/** Answers the Trash list (asserting success). */
export async function listTrash(service, token) {
  const response = await service.call('GET', '/api/v1/desk/trash/', { token });
  assert.equal(response.status, 200, `trash answered ${response.status} ${response.text.slice(0, 300)}`);
  return response.json;
}

/** Answers the book list (asserting success). */
export async function listBooks(service, token) {
  const response = await service.call('GET', '/api/v1/desk/projects/', { token });
  assert.equal(response.status, 200, `books answered ${response.status} ${response.text.slice(0, 300)}`);
  return response.json;
}

/** Answers the draft list with trashed pieces (asserting success). */
export async function listDrafts(service, token) {
  const response = await service.call('GET', '/api/v1/desk/drafts/?include=trashed', { token });
  assert.equal(response.status, 200, `list answered ${response.status} ${response.text.slice(0, 300)}`);
  return response.json;
}
