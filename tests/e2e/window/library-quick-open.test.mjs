// Quick open in the real window: Ctrl+K as the keyboard sends it, or the menu's command, opens
// the overlay with the caret in its field; four letters of a title narrow the list, the arrow
// keys move the selection, and Enter opens the chosen piece.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { serviceSignIn, startService } from './local-service.mjs';
import { makeHome } from './host-harness.mjs';
import { modifierKeys, pieceBody, poemOnService, pressKey, showing, signedInDevice } from './desk-devices.mjs';

const field = '[data-quick-open] .quick-open__field';
const overlayOpen = `document.activeElement?.matches(${JSON.stringify(field)})`;

/** The rows the overlay lists: their local id, title and whether selected. */
const rows = (device) =>
  device.evaluate(`[...document.querySelectorAll("[data-quick-open] .quick-open__row")].map((row) => ({
    localId: row.dataset.localId,
    title: row.querySelector(".quick-open__title").textContent,
    selected: row.getAttribute("aria-selected") === "true",
  }))`);

/** Types into the overlay's field and waits until its list has followed. */
async function search(device, query) {
  await device.client.Input.insertText({ text: query });
  await showing(device, `document.querySelector(${JSON.stringify(field)}).value === ${JSON.stringify(query)}`);
}

describe('quick open', () => {
  let service;
  const home = makeHome();
  let device;
  const pieces = new Map();

  before(async () => {
    service = await startService();
    await serviceSignIn();
    device = await signedInDevice(home);
    for (const [title, line] of [
      ['Moonlit Orchard', 'apples silver in the dark'],
      ['Harbour Lights', 'green and red on the black water'],
      ['Orchid Window', 'a flower pressed to the glass'],
    ]) {
      pieces.set(title, await poemOnService(device, title, line));
    }
    // Back on the desk page, so that opening a piece is a change of page.
    await device.evaluate('document.querySelector(".desk-sidebar__wordmark").click()');
    await showing(device, 'location.pathname === "/" && document.querySelector("[data-route=home]")');
  });
  after(async () => {
    await device?.stop();
    service?.stop();
    home.remove();
  });

  test('Ctrl+K, four letters of a title and Enter open that piece', async () => {
    await pressKey(device, 'k', modifierKeys.ctrl);
    await showing(device, overlayOpen);
    // An empty field lists every piece.
    assert.equal((await rows(device)).length, 3);

    await search(device, 'harb');
    const harbour = pieces.get('Harbour Lights');
    await showing(device, 'document.querySelectorAll("[data-quick-open] .quick-open__row").length === 1');
    assert.deepEqual(await rows(device), [{ localId: harbour.localId, title: 'Harbour Lights', selected: true }]);

    await pressKey(device, 'Enter');
    await showing(
      device,
      `location.pathname === "/desk/${harbour.localId}" && !document.querySelector("[data-quick-open]") && document.querySelector(${JSON.stringify(pieceBody)})`,
    );
    assert.equal(await device.evaluate('document.querySelector("[data-title-field]").value'), 'Harbour Lights');
  });

  test('the menu command opens it too; Down moves the selection and Enter opens the selected piece', async () => {
    const answer = await device.invoke('menu.trigger', { id: 'quick-open' });
    assert.ok(answer.ok, `menu.trigger quick-open failed: ${answer.value}`);
    await showing(device, overlayOpen);

    await search(device, 'orch');
    await showing(device, 'document.querySelectorAll("[data-quick-open] .quick-open__row").length === 2');
    const listed = await rows(device);
    assert.deepEqual(listed.map((row) => row.title).sort(), ['Moonlit Orchard', 'Orchid Window']);
    assert.deepEqual(listed.map((row) => row.selected), [true, false]);

    await pressKey(device, 'ArrowDown');
    await showing(device, 'document.querySelectorAll("[data-quick-open] .quick-open__row")[1]?.getAttribute("aria-selected") === "true"');
    await pressKey(device, 'Enter');
    const chosen = listed[1];
    await showing(device, `location.pathname === "/desk/${chosen.localId}" && !document.querySelector("[data-quick-open]")`);
    assert.equal(await device.evaluate('document.querySelector("[data-title-field]").value'), chosen.title);
  });
});
