// Signing in for real: the desk window against the real Kovani service on the origin this
// build is made for (http://localhost:3022), with the session kept in the Secret Service that
// the test run provides. The writer's browser is a stand-in `xdg-open` that notes the URL it
// was asked to open; the test then plays the browser against the service's own sign-in page.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { email, origin, password, serviceSignIn, signInOnPage, startService } from './local-service.mjs';
import { interfaceOrigin, launchAgain, makeHome, startHost, typeInto } from './host-harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const sentences = {
  wrongPassword: 'That email and password did not match an account.',
  expired: 'Your session expired. Sign in again.',
  noPending: 'That link was for a sign-in this app is no longer waiting on. Ask for a new one, or use your password.',
  alreadySignedIn:
    "A sign-in link arrived, but you're already signed in — nothing changed. To switch accounts, sign out first.",
  browserOpen: "Your browser is open. Finish there and you'll be brought back here.",
};

/** A home whose `xdg-open` writes the URL it is given to a file instead of opening a browser. */
function homeWithBrowser() {
  const home = makeHome();
  const bin = join(home.home, 'bin');
  mkdirSync(bin);
  const opened = join(home.home, 'opened-urls.txt');
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  chmodSync(join(bin, 'xdg-open'), 0o755);
  const openedUrls = () => (existsSync(opened) ? readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []);
  return {
    home,
    env: { PATH: `${bin}:${process.env.PATH}` },
    openedUrls,
    /**
     * The URLs opened so far, once `done` answers true for them: `xdg-open` runs a while after
     * the program asked for it.
     */
    async openedUrlsWhen(done) {
      for (const until = Date.now() + 60000; !done(openedUrls()); ) {
        assert.ok(Date.now() < until, `the program did not open the browser as expected: ${JSON.stringify(openedUrls())}`);
        await sleep(100);
      }
      return openedUrls();
    },
  };
}

async function accountStatus(token) {
  const response = await fetch(`${origin}/api/v1/desk/account/`, {
    headers: { authorization: `Bearer ${token}`, 'x-kovani-client': 'native' },
  });
  return response.status;
}

async function storedSession(host) {
  const { ok, value } = await host.invoke('token_get', { origin });
  assert.equal(ok, true);
  return value === null ? null : JSON.parse(value);
}

const onDesk = (host) =>
  host.waitFor('location.pathname === "/" && document.querySelector(".sidebar-slot__account[data-plan=plus]")', 60000);

const messageIs = (host, text) =>
  host.waitFor(`document.querySelector(".signin__message")?.textContent === ${JSON.stringify(text)}`);

/** Plays the writer's browser: opens the service's sign-in page and submits it. */
async function finishInBrowser(browserUrl) {
  const page = await fetch(browserUrl);
  assert.equal(page.status, 200);
  const html = await page.text();
  const flow = /name="flow" value="([^"]+)"/.exec(html)?.[1];
  assert.ok(flow, 'the sign-in page carries its flow');
  const answer = await fetch(new URL('/api/v1/auth/native/google/', origin), {
    method: 'POST',
    headers: { 'content-type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({ flow, email, password }).toString(),
    redirect: 'manual',
  });
  assert.equal(answer.status, 302);
  return answer.headers.get('location');
}

describe('signing in to the desk', () => {
  let service;
  let account;
  before(async () => {
    service = await startService();
    account = await serviceSignIn();
  });
  after(() => service?.stop());

  test('with email and password, the program opens signed in after a restart, and signing out ends it', async () => {
    const browser = homeWithBrowser();
    let host = await startHost({ home: browser.home, env: browser.env });
    try {
      // Whatever an earlier run left in the shared keyring goes first.
      await host.invoke('token_clear', { origin });
      await host.client.Page.navigate({ url: `${interfaceOrigin}/` });
      await host.waitFor('location.pathname === "/sign-in"');

      await signInOnPage(host, 'not the password');
      await messageIs(host, sentences.wrongPassword);
      assert.equal(await storedSession(host), null);

      await signInOnPage(host, password);
      await onDesk(host);
      const stored = await storedSession(host);
      assert.equal(stored.v, 1);
      assert.equal(stored.userId, account.userId);
      assert.equal(await accountStatus(stored.token), 200);
      const pageText = await host.evaluate('document.documentElement.outerHTML');
      assert.ok(!pageText.includes(stored.token), 'the token is nowhere on the page');
      assert.ok(!pageText.includes(password), 'the password is nowhere on the page');

      await host.stop();
      host = await startHost({ home: browser.home, env: browser.env });
      await onDesk(host);
      assert.deepEqual(await storedSession(host), stored);

      await host.evaluate('document.querySelector(".sidebar-slot__sign-out").click()');
      await host.waitFor('location.pathname === "/sign-in"');
      assert.equal(await storedSession(host), null);
      // The service was told: the old token no longer opens the account.
      for (const until = Date.now() + 30000; (await accountStatus(stored.token)) !== 401; ) {
        assert.ok(Date.now() < until, 'the token was not ended on the service');
        await sleep(100);
      }
    } finally {
      await host.stop();
      browser.home.remove();
    }
  });

  test('through the browser, the code coming back as a second launch is exchanged once', async () => {
    const browser = homeWithBrowser();
    const host = await startHost({ home: browser.home, env: browser.env });
    try {
      await host.invoke('token_clear', { origin });
      await host.client.Page.navigate({ url: `${interfaceOrigin}/` });
      await host.waitFor('[...document.querySelectorAll(".signin__way")].some((b) => b.textContent === "Continue with Google")');
      await host.evaluate(
        '[...document.querySelectorAll(".signin__way")].find((b) => b.textContent === "Continue with Google").click()',
      );
      await host.waitFor(`document.body.textContent.includes(${JSON.stringify(sentences.browserOpen)})`);

      const [browserUrl] = await browser.openedUrlsWhen((urls) => urls.length >= 1);
      const opened = new URL(browserUrl);
      assert.equal(opened.origin, origin);
      assert.equal(opened.pathname, '/api/v1/auth/native/google/');

      const callback = await finishInBrowser(browserUrl);
      assert.match(callback, /^kovani:\/\/auth\/callback\?code=[A-Za-z0-9_-]{16,128}$/);
      const exchangesBefore = service.answered('POST', '/api/v1/auth/native/exchange/');
      assert.equal(await launchAgain(browser.home, [callback]), 0);
      assert.equal(await launchAgain(browser.home, [callback]), 0);
      await onDesk(host);
      const stored = await storedSession(host);
      assert.equal(stored.userId, account.userId);
      assert.equal(await accountStatus(stored.token), 200);

      // Delivered once more while signed in: nothing changes, and the writer is told.
      assert.equal(await launchAgain(browser.home, [callback]), 0);
      await host.waitFor(
        `document.querySelector(".status-line__sentence")?.textContent === ${JSON.stringify(sentences.alreadySignedIn)}`,
      );
      assert.equal(service.answered('POST', '/api/v1/auth/native/exchange/') - exchangesBefore, 1);
      assert.deepEqual(await storedSession(host), stored);
    } finally {
      await host.stop();
      browser.home.remove();
    }
  });

  test('with a sign-in link from the mail, opened on this computer', async () => {
    const browser = homeWithBrowser();
    const host = await startHost({ home: browser.home, env: browser.env });
    try {
      await host.invoke('token_clear', { origin });
      await host.client.Page.navigate({ url: `${interfaceOrigin}/` });
      await host.waitFor('document.querySelector("[data-route=sign-in] input[name=email]")');
      await typeInto(host, 'input[name=email]', email);
      await host.evaluate(
        '[...document.querySelectorAll(".signin__way")].find((b) => b.textContent === "Send me a sign-in link").click()',
      );
      const linkSent = `The link is in your mail at ${email}. Open it on this computer and you'll be brought back here.`;
      await host.waitFor(`document.body.textContent.includes(${JSON.stringify(linkSent)})`);
      assert.deepEqual(browser.openedUrls(), [], 'a sign-in link opens no browser');

      const mailed = service.mailedLinks().filter((line) => line.startsWith(`${email} `));
      assert.equal(mailed.length, 1);
      const landing = mailed[0].split(' ')[1];
      const answer = await fetch(landing, { redirect: 'manual' });
      assert.equal(answer.status, 302);
      assert.equal(await launchAgain(browser.home, [answer.headers.get('location')]), 0);
      await onDesk(host);
      assert.equal((await storedSession(host)).userId, account.userId);
      await host.evaluate('document.querySelector(".sidebar-slot__sign-out").click()');
      await host.waitFor('location.pathname === "/sign-in"');

      // The browser opened for Google now must be the first one: one that the sign-in link had
      // opened would have come before it.
      await host.waitFor('[...document.querySelectorAll(".signin__way")].some((b) => b.textContent === "Continue with Google")');
      await host.evaluate(
        '[...document.querySelectorAll(".signin__way")].find((b) => b.textContent === "Continue with Google").click()',
      );
      const forGoogle = (url) =>
        new URL(url).pathname === '/api/v1/auth/native/google/' && new URL(url).searchParams.has('flow');
      const opened = await browser.openedUrlsWhen((urls) => urls.length > 0 && forGoogle(urls[urls.length - 1]));
      assert.equal(opened.length, 1, `a sign-in link opened a browser: ${JSON.stringify(opened)}`);
    } finally {
      await host.stop();
      browser.home.remove();
    }
  });

  test('a sign-in link that launches the program is for no sign-in of this run', async () => {
    const browser = homeWithBrowser();
    const link = 'kovani://auth/callback?code=abcdefghijklmnopqrstuvwxyz';
    const clearing = await startHost({ home: browser.home, env: browser.env });
    await clearing.invoke('token_clear', { origin });
    await clearing.stop();
    const exchangesBefore = service.answered('POST', '/api/v1/auth/native/exchange/');
    const host = await startHost({ home: browser.home, env: browser.env, args: [link] });
    try {
      await host.waitFor('location.pathname === "/sign-in"');
      await messageIs(host, sentences.noPending);
      assert.equal(service.answered('POST', '/api/v1/auth/native/exchange/'), exchangesBefore);
    } finally {
      await host.stop();
      browser.home.remove();
    }
  });

  test('a 401 from the service ends the session and says it expired', async () => {
    const browser = homeWithBrowser();
    let host = await startHost({ home: browser.home, env: browser.env });
    try {
      const session = await serviceSignIn();
      await host.invoke('token_set', { origin, token: JSON.stringify({ v: 1, ...session }) });
      await host.client.Page.navigate({ url: `${interfaceOrigin}/` });
      await onDesk(host);
      await host.stop();

      // The session ends on the service while the program is closed.
      const ended = await fetch(`${origin}/api/auth/sign-out/`, {
        method: 'POST',
        headers: { authorization: `Bearer ${session.token}`, 'content-type': 'application/json' },
        body: '{}',
      });
      assert.equal(ended.status, 200);

      host = await startHost({ home: browser.home, env: browser.env });
      await host.waitFor('location.pathname === "/sign-in"', 60000);
      await messageIs(host, sentences.expired);
      assert.equal(await storedSession(host), null);
    } finally {
      await host.stop();
      browser.home.remove();
    }
  });
});
