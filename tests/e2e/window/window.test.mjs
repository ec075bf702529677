// The real host window: serving the interface, its content policy, the bridge's scopes and
// refusals, the window's limits and the single-instance hand-over.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { interfaceOrigin, launchAgain, startHost } from './host-harness.mjs';

const serviceOrigin = 'http://localhost:3022';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Polls the window's inner size until `wanted` answers true for it; answers that size. */
async function sizeWhen(host, wanted, timeoutMs = 30000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const { value: size } = await host.invoke('window.innerSize', {});
    if (wanted(size)) return size;
    if (Date.now() > until) throw new Error(`the window never took the size asked for: ${JSON.stringify(size)}`);
    await sleep(100);
  }
}

describe('the desk window', () => {
  let host;
  before(async () => {
    host = await startHost();
    // The gated routes need a session; no service answers here, so the desk stays empty.
    const record = JSON.stringify({ v: 1, token: 'window-test', userId: '1' });
    await host.invoke('token_set', { origin: serviceOrigin, token: record });
    await host.waitFor('document.querySelector("#root [data-route]")');
  });
  after(async () => {
    await host?.invoke('token_clear', { origin: serviceOrigin });
    await host?.stop();
  });

  async function open(path) {
    await host.client.Page.navigate({ url: interfaceOrigin + path });
    await host.waitFor(`location.pathname === ${JSON.stringify(path)} && document.readyState === 'complete'`);
  }

  test('serves the start page for / and for an interface route, and the interface renders', async () => {
    for (const [path, route] of [
      ['/', 'home'],
      ['/desk/42', 'desk'],
    ]) {
      await open(path);
      await host.waitFor(`document.querySelector('#root [data-route=${route}]')`);
      // The policy must come before anything the page loads; styles a library adds at run time
      // fall under it anyway.
      const page = await host.evaluate(`(() => {
        const policy = document.head.querySelector('meta[http-equiv="Content-Security-Policy"]');
        return {
        title: document.title,
        policyFirst: policy !== null && [...document.head.querySelectorAll('script, link')].every(
          (element) => policy.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING,
        ),
        policy: policy?.content ?? '',
        localId: document.querySelector('[data-route=desk]')?.dataset.localId ?? null,
      };
      })()`);
      assert.equal(page.title, 'Kovani', path);
      assert.equal(page.policyFirst, true, path);
      assert.match(page.policy, /script-src 'self';/);
      assert.match(page.policy, new RegExp(`connect-src 'self' ${serviceOrigin};`));
      if (route === 'desk') assert.equal(page.localId, '42');
    }
  });

  test('the content policy refuses an inline script', async () => {
    const outcome = await host.evaluate(`new Promise((resolve) => {
      window.__inlineRan = false;
      document.addEventListener('securitypolicyviolation', (e) => resolve({ blocked: e.violatedDirective, ran: window.__inlineRan }), { once: true });
      const script = document.createElement('script');
      script.textContent = 'window.__inlineRan = true';
      document.body.appendChild(script);
      // An inline script that is let through runs as it is inserted: no need to wait then.
      if (window.__inlineRan) resolve({ blocked: null, ran: true });
      setTimeout(() => resolve({ blocked: null, ran: window.__inlineRan }), 30000);
    })`);
    assert.equal(outcome.ran, false);
    assert.match(outcome.blocked ?? '', /^script-src/);
  });

  test('the HTTP client refuses every origin but the service origin', async () => {
    for (const url of [
      'http://127.0.0.1:3022/api/v1/desk/drafts/',
      'http://localhost:3022.evil.example/api/',
      'http://localhost:3022@evil.example/',
      'https://example.com/',
      `${interfaceOrigin}/index.html`,
    ]) {
      const outcome = await host.invoke('http.send', { requestId: 'request-0001', method: 'GET', url, headers: [], body: null });
      assert.deepEqual(outcome, { ok: false, value: 'out_of_scope' }, url);
    }
  });

  test('the opener refuses the service root and links outside its folders', async () => {
    for (const url of [`${serviceOrigin}/`, `${serviceOrigin}/account/`, 'mailto:writer@example.com', 'https://example.com/devices/x']) {
      assert.deepEqual(await host.invoke('opener.open', { url }), { ok: false, value: 'out_of_scope' }, url);
    }
  });

  test('a Ctrl-click on a mailto link is cancelled and does not navigate', async () => {
    await open('/');
    await host.evaluate(`(() => {
      const link = document.createElement('a');
      link.id = 'mail-link';
      link.href = 'mailto:writer@example.com';
      link.textContent = 'write to us';
      Object.assign(link.style, { position: 'fixed', left: '10px', top: '10px', padding: '10px', zIndex: 9999, background: '#fff' });
      document.body.appendChild(link);
      window.__clickCancelled = null;
      window.addEventListener('click', (e) => { window.__clickCancelled = e.defaultPrevented; });
    })()`);
    const spot = { x: 20, y: 20 };
    for (const type of ['mousePressed', 'mouseReleased']) {
      await host.client.Input.dispatchMouseEvent({ type, ...spot, button: 'left', clickCount: 1, modifiers: 2 });
    }
    await host.waitFor('window.__clickCancelled !== null');
    assert.equal(await host.evaluate('window.__clickCancelled'), true);
    assert.equal(await host.evaluate('location.href'), `${interfaceOrigin}/`);
  });

  test('bad input from the page is refused and the host keeps running', async () => {
    const picked = join(host.home.home, 'never-picked.pdf');
    const cases = [
      ['shell.execute', { command: 'rm' }, (v) => v === 'unknown_command'],
      ['updater.install', {}, (v) => v === 'unknown_command'],
      ['http.send', { requestId: 'request-0002', method: 'GET', headers: [] }, (v) => /`url`.*`http\.send`/.test(v)],
      ['window.setSize', { width: 'wide', height: 10 }, (v) => /`width`.*`window\.setSize`/.test(v)],
      ['kv.load', { name: '../../.bashrc' }, (v) => v === 'out_of_scope'],
      ['fs.writeFile', { path: picked, data: 'JVBERg==' }, (v) => v === 'out_of_scope'],
      ['menu.set', { items: [{ id: 'x', kind: 'item' }] }, (v) => v === 'bad_menu'],
      ['window.title', 'not an object', (v) => /`window\.title`/.test(v)],
    ];
    for (const [command, args, expected] of cases) {
      const outcome = await host.invoke(command, args);
      assert.equal(outcome.ok, false, command);
      assert.ok(expected(outcome.value), `${command}: ${outcome.value}`);
    }
    assert.equal(existsSync(picked), false);
    assert.ok(host.isRunning());
    assert.deepEqual(await host.invoke('window.title', {}), { ok: true, value: 'Kovani' });
  });

  test('the window cannot be made smaller than 720 × 520', async () => {
    const { value: scale } = await host.invoke('window.scaleFactor', {});
    const physical = (width, height) => ({ width: Math.round(width * scale), height: Math.round(height * scale) });
    const same = (a) => (b) => a.width === b.width && a.height === b.height;
    // From a known size above the minimum, so that the smaller request shows as a change.
    const start = physical(900, 640);
    assert.deepEqual(await host.invoke('window.setSize', start), { ok: true, value: null });
    await sizeWhen(host, same(start));

    assert.deepEqual(await host.invoke('window.setSize', { width: 300, height: 200 }), { ok: true, value: null });
    const size = await sizeWhen(host, (size) => !same(start)(size));
    assert.deepEqual(size, physical(720, 520));
  });

  test('a second launch hands over its deep link and brings the window forward', async () => {
    await host.evaluate(`(() => {
      window.__links = [];
      window.kovaniHost.listen('deep-link:opened', (payload) => window.__links.push(payload.url));
    })()`);
    const link = 'kovani://auth/callback?code=abc123';
    assert.equal(await launchAgain(host.home, [link]), 0);
    await host.waitFor('window.__links.length === 1');
    assert.deepEqual(await host.evaluate('window.__links'), [link]);
    assert.deepEqual(await host.invoke('deepLink.current', {}), { ok: true, value: link });

    // A link followed by another argument delivers nothing. The program hands launches over
    // in the order they came, so once a later launch's link has arrived the one before it was
    // handled, and it must not be among those delivered.
    const withArgument = 'kovani://auth/callback?code=with-argument';
    assert.equal(await launchAgain(host.home, [withArgument, '--another']), 0);
    const later = 'kovani://auth/callback?code=later';
    assert.equal(await launchAgain(host.home, [later]), 0);
    await host.waitFor('window.__links.length >= 2');
    assert.deepEqual(await host.evaluate('window.__links'), [link, later]);
    assert.deepEqual(await host.invoke('deepLink.current', {}), { ok: true, value: later });

    const { value: state } = await host.invoke('window.state', {});
    assert.equal(state.visible, true);
    assert.equal(state.minimized, false);
    assert.equal((await host.pageTargets()).length, 1, 'no second window');
  });
});

test('a program started for a deep link has it as its current deep link', async () => {
  const link = 'kovani://auth/callback?code=first';
  const host = await startHost({ args: [link] });
  try {
    assert.deepEqual(await host.invoke('deepLink.current', {}), { ok: true, value: link });
  } finally {
    await host.stop();
  }
});
