// What the desk's end-to-end tests share: devices signed in on the page, the open piece read
// and typed into, the service read straight over HTTP, and polling with a bound.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { origin, signInOnPage } from './local-service.mjs';
import { makeHome, startHost } from './host-harness.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Starts a device on `home` (a fresh one when absent), whose keyring holds no session yet, and
 * signs in on the page.
 */
export async function signedInDevice(home = makeHome()) {
  const host = await startHost({ home });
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

/**
 * Polls until `check` answers something other than undefined or false, and answers it. `what`
 * names the awaited thing: a text, or a function read when the wait fails.
 */
export async function eventually(check, what, timeoutMs = 60000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value !== undefined && value !== false) return value;
    if (Date.now() > until) assert.fail(`never happened: ${typeof what === 'function' ? what() : what}`);
    await sleep(100);
  }
}

/** The open piece's editable body. */
export const pieceBody = '[data-editor] .ProseMirror';

/** The texts of the desk store files in a home (none before the desk wrote any). */
function deskStoreFiles(home) {
  const folder = join(home.home, '.local/share/localhost.kovani.desktop');
  let names;
  try {
    names = readdirSync(folder);
  } catch {
    return [];
  }
  return names
    .filter((name) => /^kovani-desk-.*\.json$/.test(name))
    .map((name) => {
      try {
        return readFileSync(join(folder, name), 'utf8');
      } catch {
        return ''; // replaced while read; the next poll reads it whole
      }
    });
}

/** Everything the desk store files in a home hold, as text. */
export const deskStoreText = (home) => deskStoreFiles(home).join('\n');

/** The piece `localId` as a home's desk store holds it, or undefined. */
export function storedPiece(home, localId) {
  for (const file of deskStoreFiles(home)) {
    try {
      const piece = JSON.parse(file).documents?.[localId];
      if (piece) return piece;
    } catch {
      // read while it was being replaced; the next poll reads it whole
    }
  }
  return undefined;
}

/** The open piece's text as the service keeps it: its lines joined by line feeds. */
export const pieceText = (device) =>
  device.evaluate(`document.querySelector(${JSON.stringify(pieceBody)}).editor.getText({ blockSeparator: "\\n" })`);

/** What a device shows, for a failure's message. */
export function deskState(device) {
  return device
    .evaluate(
      `JSON.stringify({
        path: location.pathname,
        chip: document.querySelector(".status-line .chip")?.className ?? null,
        sync: document.querySelector(".status-line__sync")?.textContent ?? null,
        waiting: document.querySelector(".status-line__waiting")?.textContent ?? null,
        unsent: document.querySelector("[data-editor]")?.dataset.unsent ?? null,
        panel: Boolean(document.querySelector("[data-panel=conflict]")),
        rows: [...document.querySelectorAll("[data-piece-row]")].map((row) => row.dataset.syncState),
      })`,
    )
    .catch((error) => `(unreadable: ${error.message})`);
}

/** Waits until `expression` holds on the device; a failure tells what the device showed. */
export async function showing(device, expression, timeoutMs) {
  try {
    await device.waitFor(expression, timeoutMs);
  } catch (error) {
    throw new Error(`${error.message}\nthe device showed: ${await deskState(device)}`);
  }
}

/**
 * Types at the end of the open piece and waits until the desk has taken the text in: on screen,
 * nothing unsent, and its last line in the device's desk store.
 */
export async function typeAtEnd(device, text) {
  // A piece just opened draws its editor a moment after the route changes.
  await showing(device, `document.querySelector(${JSON.stringify(pieceBody)})?.editor`);
  const expected = (await pieceText(device)) + text;
  await caretAtEnd(device);
  await device.client.Input.insertText({ text });
  const lastLine = JSON.stringify(expected.split('\n').at(-1));
  await eventually(
    async () =>
      (await pieceText(device)) === expected &&
      (await device.evaluate('document.querySelector("[data-editor]").dataset.unsent')) === 'false' &&
      deskStoreText(device.home).includes(lastLine),
    `the desk holds ${JSON.stringify(expected)}`,
  );
  return expected;
}

/**
 * Puts the caret at the end of the open piece and waits until the editor has the focus: the
 * editor moves the focus on the next frame, and keys sent before that go elsewhere.
 */
export async function caretAtEnd(device) {
  const editor = `document.querySelector(${JSON.stringify(pieceBody)}).editor`;
  await device.evaluate(`${editor}.commands.focus("end")`);
  await showing(
    device,
    `document.activeElement === document.querySelector(${JSON.stringify(pieceBody)}) && ${editor}.view.hasFocus() &&
      ${editor}.state.selection.empty && ${editor}.state.selection.to === ${editor}.state.doc.content.size - 1`,
  );
}

/** Presses Enter in the open piece, as the keyboard sends it. */
export async function pressEnter(device) {
  await caretAtEnd(device);
  const enter = { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, nativeVirtualKeyCode: 13 };
  await device.client.Input.dispatchKeyEvent({ type: 'keyDown', text: '\r', ...enter });
  await device.client.Input.dispatchKeyEvent({ type: 'keyUp', ...enter });
}

/** Tells the page the network went away or came back, as the browser does. */
export const setOnline = (device, online) =>
  device.evaluate(`window.dispatchEvent(new Event(${JSON.stringify(online ? 'online' : 'offline')}))`);

/**
 * Brings a device online (which pulls) until `expression` holds: a pull asked for while one is
 * running joins it, so a device may need a second one to see the latest.
 */
export async function pullUntil(device, expression, timeoutMs = 60000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    await setOnline(device, true);
    const shown = await device.waitFor(expression, 2000).catch(() => false);
    if (shown) return;
    if (Date.now() > until) throw new Error(`never showed: ${expression}\nthe device showed: ${await deskState(device)}`);
  }
}

/** The bodies of the account's pieces on the service, by id. */
export async function serviceBodies(token) {
  const { json } = await serviceCall(token, 'GET', '/api/v1/desk/drafts/');
  const bodies = new Map();
  for (const summary of json.documents ?? []) {
    const { json: detail } = await serviceCall(token, 'GET', `/api/v1/desk/drafts/${summary.id}/`);
    bodies.set(summary.id, detail.document?.body);
  }
  return bodies;
}

/** The bodies of a piece's versions on the service. */
export async function versionBodies(token, id) {
  const { json } = await serviceCall(token, 'GET', `/api/v1/desk/drafts/${id}/versions/`);
  const bodies = [];
  for (const version of json.versions ?? []) {
    const { json: detail } = await serviceCall(token, 'GET', `/api/v1/desk/drafts/${id}/versions/${version.id}/`);
    bodies.push(detail.version?.body);
  }
  return bodies;
}

// Keys as the keyboard sends them: the DOM key name, its code and its virtual key code.
const keyTable = {
  ArrowUp: ['ArrowUp', 38],
  ArrowDown: ['ArrowDown', 40],
  ArrowLeft: ['ArrowLeft', 37],
  ArrowRight: ['ArrowRight', 39],
  Enter: ['Enter', 13],
  Escape: ['Escape', 27],
  Tab: ['Tab', 9],
};

/** Modifier bits as the DevTools protocol counts them. */
export const modifierKeys = { alt: 1, ctrl: 2, meta: 4, shift: 8 };

/**
 * Presses and releases `key` (a name of the table above, or one letter) with `modifiers` held,
 * as the keyboard sends it to the page: to whatever has the focus.
 */
export async function pressKey(device, key, modifiers = 0) {
  const letter = /^[a-z]$/i.test(key);
  const [code, keyCode] = letter ? [`Key${key.toUpperCase()}`, key.toUpperCase().charCodeAt(0)] : keyTable[key];
  if (code === undefined) throw new Error(`no key named ${key}`);
  const common = { modifiers, key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode };
  // Enter alone types a character too; the other presses only reach the key handlers.
  const down = key === 'Enter' && modifiers === 0 ? { type: 'keyDown', text: '\r' } : { type: 'rawKeyDown' };
  await device.client.Input.dispatchKeyEvent({ ...down, ...common });
  await device.client.Input.dispatchKeyEvent({ type: 'keyUp', ...common });
}

/** The piece with service id `id` as a home's desk store holds it, or undefined. */
export function storedPieceOfId(home, id) {
  for (const file of deskStoreFiles(home)) {
    try {
      const piece = Object.values(JSON.parse(file).documents ?? {}).find((doc) => doc.id === id);
      if (piece) return piece;
    } catch {
      // read while it was being replaced; the next poll reads it whole
    }
  }
  return undefined;
}

/**
 * Starts a poem from the desk page with `title` and one `line`, and waits until the service has
 * both: its local id and service id.
 */
export async function poemOnService(device, title, line) {
  await showing(device, 'document.querySelector(".desk-sidebar__wordmark")');
  await device.evaluate('document.querySelector(".desk-sidebar__wordmark").click()');
  await showing(device, 'document.querySelector("[data-new-piece=poem]:not(:disabled)")');
  await device.evaluate('document.querySelector("[data-new-piece=poem]").click()');
  // A new piece opens with the caret in its title.
  await showing(
    device,
    `location.pathname.startsWith("/desk/") && document.querySelector(${JSON.stringify(pieceBody)}) &&
      document.activeElement?.matches("[data-title-field]")`,
  );
  const localId = await device.evaluate('document.querySelector("[data-route=desk]").dataset.localId');
  await device.client.Input.insertText({ text: title });
  await typeAtEnd(device, line);
  const id = await eventually(() => {
    const piece = storedPiece(device.home, localId);
    return piece?.syncState === 'synced' && piece.title === title && piece.body === line && piece.id;
  }, `the desk store has ${JSON.stringify(title)} synced with its line`);
  return { localId, id };
}

/**
 * Brings a device online (which pulls) until `check` holds in the test, not on the page (its desk
 * store, the service): each pull gets a moment to land before the next is asked for.
 */
export async function pullUntilHeld(device, check, what, timeoutMs = 60000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    await setOnline(device, true);
    for (const settle = Date.now() + 2000; Date.now() < settle;) {
      if (await check()) return;
      await sleep(100);
    }
    if (Date.now() > until) throw new Error(`never happened: ${what}\nthe device showed: ${await deskState(device)}`);
  }
}
