// The menu, the shortcuts and the editor host in the real window, against the real Kovani
// service and the real keyring: menu items run their commands and follow the desk's state,
// Ctrl+S saves at once, Ctrl+B and Ctrl+I format, typing is handed to the desk at a steady
// pace, and versions from elsewhere never take a keystroke.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { origin, serviceSignIn, signInOnPage, startService } from './local-service.mjs';
import { interfaceOrigin, startHost } from './host-harness.mjs';
import { eventually, serviceCall } from './desk-devices.mjs';

const body = '[data-editor] .ProseMirror';
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The native menu as the host reads it back from its menu bar, flattened by id. */
async function nativeItems(host) {
  const answer = await host.invoke('menu.describe', {});
  assert.ok(answer.ok, `menu.describe failed: ${answer.value}`);
  const items = new Map();
  const walk = (entries) => {
    for (const entry of entries) {
      if (entry.id) items.set(entry.id, entry);
      if (entry.items) walk(entry.items);
    }
  };
  walk(answer.value);
  return items;
}

/** Waits until the native item `id` has the wanted fields. */
async function menuItemBecomes(host, id, wanted, timeoutMs = 20000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const item = (await nativeItems(host)).get(id);
    if (item && Object.entries(wanted).every(([key, value]) => item[key] === value)) return item;
    if (Date.now() > until) throw new Error(`menu item ${id} never became ${JSON.stringify(wanted)}: ${JSON.stringify(item)}`);
    await sleep(100);
  }
}

async function chooseMenuItem(host, id) {
  const answer = await host.invoke('menu.trigger', { id });
  assert.ok(answer.ok, `menu.trigger ${id} failed: ${answer.value}`);
}

/** Presses a key with Ctrl held, as the keyboard sends it to the page. */
async function pressCtrl(host, letter) {
  const code = `Key${letter.toUpperCase()}`;
  const keyCode = letter.toUpperCase().charCodeAt(0);
  const common = { modifiers: 2, key: letter, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode };
  await host.client.Input.dispatchKeyEvent({ type: 'rawKeyDown', ...common });
  await host.client.Input.dispatchKeyEvent({ type: 'keyUp', ...common });
}

describe('commands, the menu and the editor host', () => {
  let service;
  let host;
  let token;
  const openLocalId = () => host.evaluate('document.querySelector("[data-route=desk]")?.dataset.localId ?? null');
  const bodyText = () => host.evaluate(`document.querySelector(${JSON.stringify(body)}).textContent`);

  const storeFolder = () => join(host.home.home, '.local/share/localhost.kovani.desktop');
  /** The desk store files' texts. */
  const storeFiles = () =>
    readdirSync(storeFolder())
      .filter((name) => /^kovani-desk-.*\.json$/.test(name))
      .map((name) => readFileSync(join(storeFolder(), name), 'utf8'));
  const storedText = () => storeFiles().join('\n');

  /** The service's copy of a piece, once the desk has created it there. */
  async function serviceCopy(localId) {
    const id = await eventually(() => {
      for (const file of storeFiles()) {
        try {
          const id = JSON.parse(file).documents?.[localId]?.id;
          if (typeof id === 'number') return id;
        } catch {
          // A file read while it was being replaced; the next poll reads it whole.
        }
      }
      return undefined;
    }, `the service has piece ${localId}`);
    const { json } = await serviceCall(token, 'GET', `/api/v1/desk/drafts/${id}/`);
    return json.document;
  }

  before(async () => {
    service = await startService();
    ({ token } = await serviceSignIn());
    host = await startHost();
    await host.invoke('token_clear', { origin });
    await host.client.Page.navigate({ url: `${interfaceOrigin}/` });
    await host.waitFor('location.pathname === "/sign-in"');
    await signInOnPage(host);
    await host.waitFor('location.pathname === "/" && document.querySelector("[data-route=home]")', 60000);
  });

  after(async () => {
    await host?.invoke('token_clear', { origin }).catch(() => undefined);
    await host?.stop();
    service?.stop();
  });

  test('menu items follow the desk and run their commands in the page', async () => {
    // No piece open: formatting has no handler; the paper is light.
    await menuItemBecomes(host, 'bold', { enabled: false });
    await menuItemBecomes(host, 'save-now', { enabled: true, accelerator: 'Ctrl+S' });
    await menuItemBecomes(host, 'theme-light', { checked: true });

    await chooseMenuItem(host, 'theme-sepia');
    await host.waitFor('document.documentElement.dataset.deskTheme === "sepia"');
    await menuItemBecomes(host, 'theme-sepia', { checked: true });
    await menuItemBecomes(host, 'theme-light', { checked: false });

    await chooseMenuItem(host, 'new-story');
    await host.waitFor(`location.pathname.startsWith("/desk/") && document.querySelector(${JSON.stringify(body)})`);
    // A new piece takes the caret in its title.
    await host.waitFor('document.activeElement?.matches("[data-title-field]")');
    await menuItemBecomes(host, 'bold', { enabled: true });
    await menuItemBecomes(host, 'scene-break', { enabled: true });
  });

  test('Ctrl+S sends what was just typed; Ctrl+B and Ctrl+I format; a scene break goes only into a story', async () => {
    const localId = await openLocalId();
    await host.evaluate(`document.querySelector(${JSON.stringify(body)}).focus()`);
    await host.client.Input.insertText({ text: 'the ferry leaves at nine' });
    // Well within the 400 ms pause: Ctrl+S commits the typing and sends it.
    await pressCtrl(host, 's');
    const saved = await serviceCopy(localId);
    await eventually(async () => {
      const { json } = await serviceCall(token, 'GET', `/api/v1/desk/drafts/${saved.id}/`);
      return json.document.body === 'the ferry leaves at nine';
    }, 'the service holds the typed line');

    await host.evaluate(`(() => {
      const editor = document.querySelector(${JSON.stringify(body)}).editor;
      editor.commands.setTextSelection({ from: 5, to: 11 });
    })()`);
    await pressCtrl(host, 'b');
    await pressCtrl(host, 'i');
    await host.waitFor(`document.querySelector("${body} strong em, ${body} em strong")?.textContent === "ferry "`);

    await chooseMenuItem(host, 'scene-break');
    await host.waitFor(`document.querySelectorAll("${body} [data-scene-break]").length === 1`);

    await chooseMenuItem(host, 'new-poem');
    await host.waitFor(`location.pathname !== "/desk/${localId}" && document.querySelector(${JSON.stringify(body)})`);
    await menuItemBecomes(host, 'scene-break', { enabled: false });
    await host.evaluate(`document.querySelector(${JSON.stringify(body)}).focus()`);
    await host.client.Input.insertText({ text: 'a line' });
    await chooseMenuItem(host, 'scene-break');
    await sleep(300);
    assert.equal(await host.evaluate(`document.querySelectorAll("${body} [data-scene-break]").length`), 0);
  });

  test('typing without a pause is handed to the desk at least every two seconds', async () => {
    const localId = await openLocalId();
    await host.evaluate(`document.querySelector(${JSON.stringify(body)}).focus()`);
    // Five seconds of typing, a key every 100 ms; each key is a new letter, so the stored
    // text tells how far the typing had got when it was written.
    const seen = new Set();
    let typed = '';
    for (let key = 0; key < 50; key++) {
      typed += String.fromCharCode(97 + (key % 26));
      await host.client.Input.insertText({ text: typed.at(-1) });
      const text = storedText();
      for (let length = typed.length; length > 0; length--) {
        if (text.includes(`a line${typed.slice(0, length)}"`)) {
          seen.add(length);
          break;
        }
      }
      await sleep(100);
    }
    // The debounce alone would store nothing until the typing stopped; the hand-over stored
    // the text twice on the way.
    const during = [...seen].filter((length) => length < typed.length);
    assert.ok(during.length >= 2, `stored while typing: ${JSON.stringify([...seen])}`);
    await host.waitFor(`document.querySelector("[data-editor]").dataset.unsent === "false"`);
    assert.equal(await bodyText(), `a line${typed}`);
    await serviceCopy(localId);
  });

  test('a version from elsewhere waits while the writer types, and is taken in with the caret kept once nothing is unsent', async () => {
    const localId = await openLocalId();
    const piece = await serviceCopy(localId);
    await eventually(async () => {
      const { json } = await serviceCall(token, 'GET', `/api/v1/desk/drafts/${piece.id}/`);
      return json.document.body === (await bodyText());
    }, 'the service holds what is on screen');
    await host.waitFor(`document.querySelector("[data-editor]").dataset.unsent === "false"`);

    // Nothing unsent: a version saved on another device replaces the text; the caret stays at
    // the same place in the text.
    const { json: current } = await serviceCall(token, 'GET', `/api/v1/desk/drafts/${piece.id}/`);
    const elsewhere = 'another device wrote this line';
    const contentJson = { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: elsewhere }] }] };
    const saved = await serviceCall(token, 'PUT', `/api/v1/desk/drafts/${piece.id}/`, {
      opId: 'e2e-elsewhere-0001',
      baseRev: current.document.rev,
      contentJson,
    });
    assert.equal(saved.json.outcome, 'saved');
    await host.evaluate(`document.querySelector(${JSON.stringify(body)}).editor.commands.setTextSelection(4)`);
    await host.evaluate('window.dispatchEvent(new Event("online"))');
    await host.waitFor(`document.querySelector(${JSON.stringify(body)}).textContent === ${JSON.stringify(elsewhere)}`);
    assert.equal(await host.evaluate(`document.querySelector(${JSON.stringify(body)}).editor.state.selection.anchor`), 4);

    // Typing: another version saved elsewhere meanwhile neither moves the caret nor takes a key.
    const again = await serviceCall(token, 'PUT', `/api/v1/desk/drafts/${piece.id}/`, {
      opId: 'e2e-elsewhere-0002',
      baseRev: saved.json.rev,
      contentJson: { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'a third text' }] }] },
    });
    assert.equal(again.json.outcome, 'saved');
    await host.evaluate(`document.querySelector(${JSON.stringify(body)}).editor.commands.focus("end")`);
    let mine = '';
    for (const word of [' and', ' mine', ' too']) {
      mine += word;
      await host.client.Input.insertText({ text: word });
      await host.evaluate('window.dispatchEvent(new Event("online"))');
      await sleep(50);
    }
    assert.equal(await bodyText(), elsewhere + mine);
    assert.equal(
      await host.evaluate(`document.querySelector(${JSON.stringify(body)}).editor.state.selection.anchor`),
      (elsewhere + mine).length + 1,
    );

    // The typing was on the older revision: the service keeps both, and the piece opens in
    // conflict, read-only, refusing keys.
    await host.waitFor('document.querySelector(".editor-host")?.dataset.mode === "read-only"', 60000);
    assert.equal(await host.evaluate(`document.querySelector(${JSON.stringify(body)}).getAttribute("contenteditable")`), 'false');
    assert.equal(await host.evaluate('document.querySelector("[data-title-field]").readOnly'), true);
    const before = await bodyText();
    await host.evaluate(`document.querySelector(${JSON.stringify(body)}).focus()`);
    await host.client.Input.insertText({ text: ' refused' });
    await sleep(300);
    assert.equal(await bodyText(), before);
    assert.equal(before, elsewhere + mine);
  });

  test('in a narrow window the drafts wait behind a rail, and Escape closes them', async () => {
    await host.invoke('window.setSize', { width: 800, height: 700 });
    await host.waitFor('window.innerWidth < 900 && document.querySelector(".rail") && !document.querySelector(".sidebar-slot")');
    // The open piece's conflict panel floats over the page instead of narrowing it.
    await host.waitFor('document.querySelector(".panel-slot--overlay")');
    await host.evaluate('document.querySelector(".rail__show").click()');
    await host.waitFor('document.querySelector(".sidebar-slot--overlay [data-sidebar-row]")');
    const escape = { key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27, nativeVirtualKeyCode: 27 };
    await host.client.Input.dispatchKeyEvent({ type: 'rawKeyDown', ...escape });
    await host.client.Input.dispatchKeyEvent({ type: 'keyUp', ...escape });
    await host.waitFor('!document.querySelector(".sidebar-slot--overlay")');
    await host.invoke('window.setSize', { width: 1280, height: 800 });
  });
});
