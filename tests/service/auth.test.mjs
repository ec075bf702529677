// Email and password sign-in, bearer tokens, sign-out, and what the service keeps of
// passwords and tokens in its log and its database.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  assertRefused,
  createDraft,
  documentOf,
  startService,
  startSignedInService,
} from './service-harness.mjs';

describe('email and password sign-in', () => {
  let service;
  before(async () => {
    service = await startService({
      users: {
        ada: { email: 'ada@example.test' },
        bo: { email: 'bo@example.test', plan: 'free' },
        mistyped: { email: 'mistyped@example.test' },
      },
    });
  });
  after(() => service?.stop());

  test('the right password answers the account and a working token', async () => {
    const { ada } = service.users;
    const { token, response } = await service.signIn(ada.email, ada.password);
    assert.deepEqual(
      { id: response.json.user.id, email: response.json.user.email },
      { id: ada.id, email: ada.email },
    );
    const account = await service.call('GET', '/api/v1/desk/account/', { token });
    assert.equal(account.status, 200, account.text);
    assert.equal(account.json.plan, 'pro');
  });

  test('each account gets a token of its own', async () => {
    const { ada, bo } = service.users;
    const first = await service.signIn(ada.email, ada.password);
    const second = await service.signIn(bo.email, bo.password);
    assert.notEqual(first.token, second.token);
    assert.equal(second.userId, bo.id);
    const account = await service.call('GET', '/api/v1/desk/account/', { token: second.token });
    assert.equal(account.json.plan, 'free');
  });

  const refusedSignIns = [
    { name: 'a wrong password', json: (u) => ({ email: u.email, password: `${u.password}x` }) },
    { name: 'an email without an account', json: (u) => ({ email: 'nobody@example.test', password: u.password }) },
    // Whether an empty password is a wrong one or a malformed body is the service's choice.
    { name: 'an empty password', json: (u) => ({ email: u.email, password: '' }), or: [400, 'invalid_request'] },
  ];
  for (const { name, json, or } of refusedSignIns) {
    test(`sign-in with ${name} is refused with no token`, async () => {
      const response = await service.call('POST', '/api/auth/sign-in/email/', {
        json: json(service.users.mistyped),
      });
      if (or && response.status === or[0]) assertRefused(response, ...or);
      else assertRefused(response, 401, 'unauthorized');
      assert.equal(response.headers.get('set-auth-token'), null);
    });
  }

  test('a sign-in body that is not JSON answers 400 invalid_request', async () => {
    const response = await service.call('POST', '/api/auth/sign-in/email/', { raw: '{"email": "ada@' });
    assertRefused(response, 400, 'invalid_request');
    assert.equal(response.headers.get('set-auth-token'), null);
  });
});

describe('bearer tokens', () => {
  let service;
  let token;
  before(async () => {
    ({ service, token } = await startSignedInService());
  });
  after(() => service?.stop());

  const routes = [
    { method: 'GET', path: '/api/v1/desk/account/' },
    { method: 'GET', path: '/api/v1/desk/preferences/' },
    { method: 'PUT', path: '/api/v1/desk/preferences/', json: { paper: 'dark' } },
    { method: 'GET', path: '/api/v1/desk/drafts/?include=trashed' },
    { method: 'POST', path: '/api/v1/desk/drafts/', json: { clientId: 'client-unauthorized', kind: 'poem' } },
  ];
  const authorizations = [
    { name: 'no Authorization header', header: () => undefined },
    { name: 'a Bearer scheme without a token', header: () => 'Bearer ' },
    { name: 'a made-up token', header: () => 'Bearer bm90LWEtcmVhbC10b2tlbi1hdC1hbGwtMTIzNDU2Nzg5MA' },
    { name: 'the token with one character more', header: (t) => `Bearer ${t}A` },
    { name: 'the token with its last character dropped', header: (t) => `Bearer ${t.slice(0, -1)}` },
    { name: 'the token without the Bearer scheme', header: (t) => t },
    { name: 'the token under the Basic scheme', header: (t) => `Basic ${t}` },
  ];

  for (const { name, header } of authorizations) {
    test(`${name} answers 401 unauthorized on every desk route`, async () => {
      for (const { method, path, json } of routes) {
        const value = header(token);
        const headers = value === undefined ? {} : { authorization: value };
        const response = await service.call(method, path, { json, headers });
        assertRefused(response, 401, 'unauthorized');
      }
      // Nothing the refused requests carried reached the account.
      const preferences = await service.call('GET', '/api/v1/desk/preferences/', { token });
      assert.equal(preferences.json.paper, 'light');
      const list = await service.call('GET', '/api/v1/desk/drafts/?include=trashed', { token });
      assert.deepEqual(list.json.documents, []);
    });
  }

  test('sign-out ends that token everywhere and only that token', async () => {
    const { ada } = service.users;
    const ending = await service.signIn(ada.email, ada.password);
    const staying = await service.signIn(ada.email, ada.password);
    const draft = await createDraft(service, ending.token, { text: 'written before signing out' });

    const signOut = await service.call('POST', '/api/auth/sign-out/', { token: ending.token, json: {} });
    assert.equal(signOut.status, 200, signOut.text);

    for (const { method, path, json } of [
      ...routes,
      { method: 'GET', path: `/api/v1/desk/drafts/${draft.document.id}/` },
      { method: 'POST', path: '/api/auth/sign-out/', json: {} },
    ]) {
      assertRefused(await service.call(method, path, { token: ending.token, json }), 401, 'unauthorized');
    }
    const load = await service.call('GET', `/api/v1/desk/drafts/${draft.document.id}/`, { token: staying.token });
    assert.equal(load.status, 200, load.text);
    assert.equal(load.json.document.body, 'written before signing out');
  });
});

describe('what the service keeps of secrets', () => {
  let service;
  before(async () => {
    service = await startService({ users: { ada: { email: 'ada@example.test' } } });
  });
  after(() => service?.stop());

  // A token is written in some text encoding of its random bytes; neither the text nor the
  // bytes may be stored or logged.
  function tokenForms(token) {
    const forms = [Buffer.from(token)];
    for (const encoding of ['base64url', 'hex']) {
      const bytes = Buffer.from(token, encoding);
      if (bytes.length >= 16) forms.push(bytes);
    }
    return forms;
  }

  test('the log has one line per request and no password, token or writer text', async () => {
    const { ada } = service.users;
    const secretText = 'the quince tree bends over the well';
    const linesBefore = service.log().split('\n').filter(Boolean).length;

    const { token } = await service.signIn(ada.email, ada.password);
    const created = await service.call('POST', '/api/v1/desk/drafts/', {
      token,
      json: { clientId: 'client-log-check', kind: 'poem', title: 'Quince', contentJson: documentOf(secretText) },
    });
    assert.equal(created.status, 201, created.text);
    await service.call('PUT', `/api/v1/desk/drafts/${created.json.document.id}/`, {
      token,
      json: { opId: 'op-log-check-1', baseRev: created.json.document.rev, contentJson: documentOf(`${secretText}!`) },
    });
    await service.call('GET', '/api/v1/desk/account/', { token });
    const requests = 4;

    // The line of the last request may be written just after its answer.
    let lines;
    for (const until = Date.now() + 30000; ; ) {
      lines = service.log().split('\n').filter(Boolean);
      if (lines.length >= linesBefore + requests || Date.now() > until) break;
      await new Promise((r) => setTimeout(r, 20));
    }
    assert.equal(lines.length, linesBefore + requests, `log:\n${lines.slice(linesBefore).join('\n')}`);
    const log = service.log();
    assert.ok(!log.includes(ada.password), 'the log holds a password');
    assert.ok(!log.includes(token), 'the log holds a session token');
    assert.ok(!log.includes('quince tree'), 'the log holds the writer text');
  });

  test('the database holds no password and no session token in the clear', async () => {
    const { ada } = service.users;
    const { token } = await service.signIn(ada.email, ada.password);
    const stored = service.databaseBytes();
    assert.ok(stored.length > 0, 'no database files found in the data folder');
    assert.ok(!stored.includes(Buffer.from(ada.password)), 'the password is stored as typed');
    for (const form of tokenForms(token)) {
      assert.ok(!stored.includes(form), 'the session token is stored as issued');
    }
  });
});
