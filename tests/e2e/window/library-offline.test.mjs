// The library offline in the real window: every action that needs the service is disabled and
// says "Needs a connection" (the New menu's Book, a row's Move to and Move to Trash, the Trash
// page's buttons, the book page's), the writing itself goes on, and when the connection comes
// back the words typed meanwhile reach the service with the books and Trash as they were.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { serviceSignIn, startService } from './local-service.mjs';
import { makeHome } from './host-harness.mjs';
import {
  eventually,
  pieceText,
  poemOnService,
  setOnline,
  showing,
  signedInDevice,
  typeAtEnd,
} from './desk-devices.mjs';
import {
  buttonIn,
  chooseMenuItem,
  closeMenu,
  menuEntries,
  newCollection,
  noticeText,
  openBookPage,
  openPieceMenu,
  serviceBook,
  serviceDraft,
  sidebarPieceRow,
} from './library-screen.mjs';

const offline = 'Needs a connection';

/** The Trash page's buttons: label, whether disabled, and their title. */
const trashButtons = (device) =>
  device.evaluate(`[...document.querySelectorAll("[data-trash-row] button")].map((button) => ({
    label: button.getAttribute("aria-label"),
    disabled: button.disabled,
    title: button.title,
  }))`);

describe('the library without a connection', () => {
  let service;
  let token;
  const home = makeHome();
  let device;

  before(async () => {
    service = await startService();
    ({ token } = await serviceSignIn());
    device = await signedInDevice(home);
  });
  after(async () => {
    await device?.stop();
    service?.stop();
    home.remove();
  });

  test('what needs the service is disabled with its reason, and nothing is lost when the connection comes back', async () => {
    const kept = await poemOnService(device, 'Quiet Harbour', 'boats asleep on their ropes');
    const trashed = await poemOnService(device, 'Paper Boats', 'folded from the news');
    const bookId = await newCollection(device, 'Offline Book');

    await openPieceMenu(device, trashed.localId, 'Paper Boats');
    await chooseMenuItem(device, 'Paper Boats', 'Move to Trash');
    await eventually(async () => (await noticeText(device)) === 'Moved to Trash.', 'the moved notice');
    await device.evaluate('document.querySelector(".desk-sidebar__trash").click()');
    const row = `document.querySelector('[data-trash-row=draft][data-trash-id="${trashed.id}"]')`;
    await showing(device, `location.pathname === "/trash" && ${row}`);
    assert.deepEqual(await trashButtons(device), [
      { label: 'Restore: Paper Boats', disabled: false, title: '' },
      { label: 'Delete forever: Paper Boats', disabled: false, title: '' },
    ]);

    await setOnline(device, false);
    await showing(device, 'document.querySelector(".desk-sidebar__foot [data-online=false]")');
    // The Trash page keeps what it listed, with its buttons disabled and the reason given.
    await showing(device, `document.querySelector("[data-trash-blocked]")?.textContent === ${JSON.stringify(offline)}`);
    assert.deepEqual(await trashButtons(device), [
      { label: 'Restore: Paper Boats', disabled: true, title: offline },
      { label: 'Delete forever: Paper Boats', disabled: true, title: offline },
    ]);
    // So does the moved notice's Undo.
    const undo = buttonIn('[data-notice=trash]', 'Undo');
    await showing(device, `${undo}?.disabled === true && ${undo}.title === ${JSON.stringify(offline)}`);

    // The New menu: a poem can still be started, a book cannot.
    await device.evaluate('document.querySelector("[data-new-button]").click()');
    assert.deepEqual(await menuEntries(device, 'New'), [
      { label: 'Poem', disabled: false, reason: null },
      { label: 'Story', disabled: false, reason: null },
      { label: 'Book', disabled: true, reason: offline },
    ]);
    await closeMenu(device, 'New');

    // A piece's menu: moving and trashing wait for the connection; setting aside does not.
    await openPieceMenu(device, kept.localId, 'Quiet Harbour');
    const entries = new Map((await menuEntries(device, 'Quiet Harbour')).map((entry) => [entry.label, entry]));
    assert.deepEqual(entries.get('Move to'), { label: 'Move to', disabled: true, reason: offline });
    assert.deepEqual(entries.get('Move to Trash'), { label: 'Move to Trash', disabled: true, reason: offline });
    assert.deepEqual(entries.get('Set aside'), { label: 'Set aside', disabled: false, reason: null });
    await closeMenu(device, 'Quiet Harbour');

    // The book page: its details and its order wait too.
    await openBookPage(device, bookId);
    const blocked = await device.evaluate(`[...document.querySelectorAll(".book-page button")]
      .filter((button) => ["Set book aside", "Move to Trash"].includes(button.textContent.trim()))
      .map((button) => ({ label: button.textContent.trim(), disabled: button.disabled, title: button.title }))`);
    assert.deepEqual(blocked, [
      { label: 'Set book aside', disabled: true, title: offline },
      { label: 'Move to Trash', disabled: true, title: offline },
    ]);

    // Writing goes on offline.
    await device.evaluate(`${sidebarPieceRow(kept.localId)}.click()`);
    await showing(device, `location.pathname === "/desk/${kept.localId}"`);
    const typed = await typeAtEnd(device, ', the tide turning');
    assert.equal((await serviceDraft(token, kept.id)).body, 'boats asleep on their ropes');

    await setOnline(device, true);
    await eventually(async () => (await serviceDraft(token, kept.id))?.body === typed, 'the words typed offline reach the service');
    assert.equal(await pieceText(device), typed);
    // Trash and the book are as they were, and the actions can be used again.
    assert.notEqual((await serviceDraft(token, trashed.id))?.deletedAt ?? null, null);
    assert.equal((await serviceBook(token, bookId)).deletedAt ?? null, null);
    await device.evaluate('document.querySelector(".desk-sidebar__trash").click()');
    await showing(device, `${row} && [...${row}.querySelectorAll("button")].every((button) => !button.disabled)`);
    await device.evaluate('document.querySelector("[data-new-button]").click()');
    assert.deepEqual((await menuEntries(device, 'New')).at(-1), { label: 'Book', disabled: false, reason: null });
    await closeMenu(device, 'New');
  });
});
