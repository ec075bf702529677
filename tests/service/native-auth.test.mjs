// Browser sign-in with a proof-key hand-off: the Google stand-in page and the sign-in link
// written to the outbox, each ending in a one-time code that the app exchanges.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { assertRefused, proofKeyPair, startService } from './service-harness.mjs';

const appCallback = 'kovani://auth/callback';
const codePattern = /^[A-Za-z0-9_-]{16,128}$/;

describe('native sign-in', () => {
  let service;
  before(async () => {
    service = await startService({
      users: { ada: { email: 'ada@example.test' }, bo: { email: 'bo@example.test' } },
    });
  });
  after(() => service?.stop());

  function start(json) {
    return service.call('POST', '/api/v1/auth/native/start/', { json });
  }

  function startGoogle(challenge, callback = appCallback) {
    return start({ method: 'google', callback, challenge, challengeMethod: 'S256' });
  }

  function exchange(code, verifier) {
    return service.call('POST', '/api/v1/auth/native/exchange/', { json: { code, verifier } });
  }

  /** The code carried by a redirect to `callback`, asserting its form. */
  function codeOfRedirect(response, callback = appCallback) {
    const shown = `${response.status} ${response.text.slice(0, 300)}`;
    assert.ok([302, 303].includes(response.status), `expected a redirect, got ${shown}`);
    const location = response.headers.get('location');
    assert.ok(location?.startsWith(`${callback}?`), `redirect to ${location}`);
    const code = new URL(location).searchParams.get('code');
    assert.match(code ?? '', codePattern);
    return code;
  }

  /** Runs the Google stand-in page with these credentials; answers the form's response. */
  async function finishGooglePage(browserUrl, email, password) {
    const page = await fetch(browserUrl, { redirect: 'manual' });
    assert.equal(page.status, 200);
    assert.match(page.headers.get('content-type') ?? '', /text\/html/);
    const html = await page.text();
    assert.match(html, /<form[\s>]/i);
    assert.match(html, /name=["']?email/i);
    assert.match(html, /name=["']?password/i);
    const action = /<form[^>]*\saction=["']([^"']*)["']/i.exec(html)?.[1];
    const target = new URL(action ? action.replaceAll('&amp;', '&') : browserUrl, browserUrl);
    const flow = new URL(browserUrl).searchParams.get('flow');
    return fetch(target, {
      method: 'POST',
      headers: { 'content-type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams({ flow, email, password }).toString(),
      redirect: 'manual',
    }).then(async (r) => ({ status: r.status, headers: r.headers, text: await r.text() }));
  }

  async function googleCode({ email, password, callback = appCallback }) {
    const pair = proofKeyPair();
    const started = await startGoogle(pair.challenge, callback);
    assert.equal(started.status, 200, started.text);
    const finished = await finishGooglePage(started.json.browserUrl, email, password);
    return { ...pair, code: codeOfRedirect(finished, callback) };
  }

  async function magicLink(email) {
    const pair = proofKeyPair();
    const before = service.outboxLines().length;
    const started = await start({
      method: 'magic_link',
      email,
      callback: appCallback,
      challenge: pair.challenge,
      challengeMethod: 'S256',
    });
    assert.equal(started.status, 200, started.text);
    assert.deepEqual(started.json, { method: 'magic_link', sent: true });
    const added = service.outboxLines().slice(before);
    assert.equal(added.length, 1, `outbox lines added: ${added.length}`);
    const [to, url] = added[0].split(' ');
    assert.equal(to, email);
    return { ...pair, url: new URL(url) };
  }

  test('the Google way ends in a code that signs the account in once', async () => {
    const { ada } = service.users;
    const pair = proofKeyPair();
    const started = await startGoogle(pair.challenge);
    assert.equal(started.status, 200, started.text);
    assert.equal(started.json.method, 'google');
    const browserUrl = new URL(started.json.browserUrl);
    assert.equal(browserUrl.origin, service.origin, 'browserUrl is not on the service origin');
    assert.equal(browserUrl.pathname, '/api/v1/auth/native/google/');
    assert.ok(browserUrl.searchParams.get('flow'), 'browserUrl carries no flow');

    const code = codeOfRedirect(await finishGooglePage(started.json.browserUrl, ada.email, ada.password));
    const exchanged = await exchange(code, pair.verifier);
    assert.equal(exchanged.status, 200, exchanged.text);
    assert.equal(exchanged.json.user.id, ada.id);
    const token = exchanged.headers.get('set-auth-token');
    assert.ok(token, 'exchange answered no set-auth-token');
    const account = await service.call('GET', '/api/v1/desk/account/', { token });
    assert.equal(account.status, 200, account.text);

    const again = await exchange(code, pair.verifier);
    assertRefused(again, 400, 'handoff_expired');
    assert.equal(again.headers.get('set-auth-token'), null);
  });

  test('the sign-in link in the outbox lands on the callback with a code for that account', async () => {
    const { bo } = service.users;
    const link = await magicLink(bo.email);
    assert.equal(link.url.origin, service.origin, 'the link is not on the service origin');
    assert.equal(link.url.pathname, '/api/v1/auth/native/landing/');

    const landed = await service.call('GET', link.url.pathname + link.url.search);
    const code = codeOfRedirect(landed);
    const exchanged = await exchange(code, link.verifier);
    assert.equal(exchanged.status, 200, exchanged.text);
    assert.equal(exchanged.json.user.id, bo.id);
    const token = exchanged.headers.get('set-auth-token');
    const account = await service.call('GET', '/api/v1/desk/account/', { token });
    assert.equal(account.status, 200, account.text);

    assertRefused(await exchange(code, link.verifier), 400, 'handoff_expired');
  });

  test('the code goes to the callback the start named', async () => {
    const { ada } = service.users;
    const callback = 'http://127.0.0.1:45678/callback';
    const { code, verifier } = await googleCode({ email: ada.email, password: ada.password, callback });
    const exchanged = await exchange(code, verifier);
    assert.equal(exchanged.status, 200, exchanged.text);
    assert.equal(exchanged.json.user.id, ada.id);
  });

  test('a wrong password on the Google page gives no code', async () => {
    const { ada } = service.users;
    const pair = proofKeyPair();
    const started = await startGoogle(pair.challenge);
    assert.equal(started.status, 200, started.text);
    const finished = await finishGooglePage(started.json.browserUrl, ada.email, `${ada.password}-wrong`);
    const location = finished.headers.get('location') ?? '';
    assert.ok(!location.includes('code='), `a wrong password was redirected to ${location}`);
  });

  const refusedExchanges = [
    {
      name: 'the verifier of another sign-in',
      make: async (users) => {
        const { code } = await googleCode(users.ada);
        return { code, verifier: proofKeyPair().verifier };
      },
    },
    {
      name: 'a code the service never gave',
      make: async () => ({ code: 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA', verifier: proofKeyPair().verifier }),
    },
    {
      name: 'a sign-in link code already exchanged',
      make: async (users) => {
        const link = await magicLink(users.ada.email);
        const code = codeOfRedirect(await service.call('GET', link.url.pathname + link.url.search));
        assert.equal((await exchange(code, link.verifier)).status, 200);
        return { code, verifier: link.verifier };
      },
    },
  ];
  for (const { name, make } of refusedExchanges) {
    test(`an exchange with ${name} answers 400 handoff_expired and no token`, async () => {
      const { code, verifier } = await make(service.users);
      const response = await exchange(code, verifier);
      assertRefused(response, 400, 'handoff_expired');
      assert.equal(response.headers.get('set-auth-token'), null);
    });
  }

  const good = () => ({ callback: appCallback, challenge: proofKeyPair().challenge, challengeMethod: 'S256' });
  const google = (change) => ({ method: 'google', ...good(), ...change });
  const refusedStarts = [
    { name: 'a callback off the allow-list', json: google({ callback: 'https://example.test/callback' }) },
    { name: 'another path on the app scheme', json: google({ callback: 'kovani://auth/elsewhere' }) },
    { name: 'the plain challenge method', json: google({ challengeMethod: 'plain' }) },
    { name: 'a short challenge', json: google({ challenge: 'abc' }) },
    { name: 'a challenge with padding characters', json: google({ challenge: `${'A'.repeat(42)}=` }) },
    { name: 'an unknown method', json: google({ method: 'carrier_pigeon' }) },
    { name: 'a sign-in link without an email', json: google({ method: 'magic_link' }) },
    { name: 'a sign-in link to a malformed email', json: google({ method: 'magic_link', email: 'not-an-email' }) },
    { name: 'an unknown member', json: google({ shoeSize: 42 }) },
  ];
  for (const { name, json } of refusedStarts) {
    test(`a start with ${name} answers 400 invalid_request and sends nothing`, async () => {
      const before = service.outboxLines().length;
      assertRefused(await start(json), 400, 'invalid_request');
      assert.equal(service.outboxLines().length, before);
    });
  }

  const malformedExchanges = [
    { name: 'no verifier', json: { code: 'AAAAAAAAAAAAAAAAAAAA' } },
    {
      name: 'an unknown member',
      json: { code: 'AAAAAAAAAAAAAAAAAAAA', verifier: proofKeyPair().verifier, extra: true },
    },
    { name: 'a numeric code', json: { code: 12345678901234567890, verifier: proofKeyPair().verifier } },
  ];
  for (const { name, json } of malformedExchanges) {
    test(`an exchange with ${name} answers 400 invalid_request`, async () => {
      const response = await service.call('POST', '/api/v1/auth/native/exchange/', { json });
      assertRefused(response, 400, 'invalid_request');
      assert.equal(response.headers.get('set-auth-token'), null);
    });
  }
});
