// What the desk's end-to-end tests share: devices signed in on the page, the service read
// straight over HTTP, and polling with a bound.
import assert from 'node:assert/strict';
import { origin, signInOnPage } from './local-service.mjs';
import { interfaceOrigin, startHost } from './host-harness.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Starts a device, forgets whatever session the shared keyring holds, and signs in on the page. */
export async function signedInDevice() {
  const host = await startHost();
  await host.invoke('token_clear', { origin });
  await host.client.Page.navigate({ url: `${interfaceOrigin}/` });
  await host.waitFor('location.pathname === "/sign-in"');
  await signInOnPage(host);
  await host.waitFor('location.pathname === "/" && document.querySelector("[data-route=home]")', 60000);
  return host;
}

/** One service request with the account's token: its status and JSON answer. */
export async function serviceCall(token, method, path, payload) {
  const response = await fetch(`${origin}${path}`, {
    method,
    headers: { authorization: `Bearer ${token}`, 'x-kovani-client': 'native', 'content-type': 'application/json' },
    body: payload === undefined ? undefined : JSON.stringify(payload),
  });
  return { status: response.status, json: await response.json() };
}

/** Polls until `check` answers something other than undefined or false, and answers it. */
export async function eventually(check, what, timeoutMs = 60000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value !== undefined && value !== false) return value;
    if (Date.now() > until) assert.fail(`never happened: ${what}`);
    await sleep(100);
  }
}
