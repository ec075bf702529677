// Setting aside, Trash and deleting forever in the real window, against the real Kovani service.
// A book set aside comes back; a piece whose changes never reached the service goes to Trash
// with its book, is listed as holding them, cannot come back alone, and comes back with its
// book and its words; a piece deleted forever leaves a second device at its next pull.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { serviceSignIn, startService } from './local-service.mjs';
import { makeHome } from './host-harness.mjs';
import {
  deskStoreText,
  eventually,
  poemOnService,
  pullUntilHeld,
  serviceCall,
  setOnline,
  showing,
  signedInDevice,
  storedPiece,
  storedPieceOfId,
  typeAtEnd,
} from './desk-devices.mjs';
import {
  chooseMenuItem,
  moveIntoBook,
  newCollection,
  noticeButton,
  noticeText,
  openBookMenu,
  openBookPage,
  openPieceMenu,
  press,
  serviceBook,
  serviceDraft,
  sidebarPieceRow,
} from './library-screen.mjs';

const trashRow = (type, id) => `document.querySelector('[data-trash-row=${type}][data-trash-id="${id}"]')`;

/** Opens the Trash page from the sidebar and waits until it lists what the service holds. */
async function openTrashPage(device) {
  await device.evaluate('document.querySelector(".desk-sidebar__trash").click()');
  await showing(device, 'location.pathname === "/trash" && document.querySelector("[data-route=trash]") && !document.querySelector("[data-trash-loading]")');
}

describe('Trash and setting aside', () => {
  let service;
  let token;
  const homes = [makeHome(), makeHome()];
  let device;
  let second;

  before(async () => {
    service = await startService();
    ({ token } = await serviceSignIn());
    device = await signedInDevice(homes[0]);
    second = await signedInDevice(homes[1]);
  });
  after(async () => {
    await device?.stop();
    await second?.stop();
    service?.stop();
    for (const home of homes) home.remove();
  });

  test('a book set aside from its menu comes back from its page', async () => {
    const title = 'Winter Ledger';
    const bookId = await newCollection(device, title);
    const activeRow = `document.querySelector('.desk-sidebar [data-group=books] .sidebar-book[data-book-id="${bookId}"]')`;
    await showing(device, activeRow);

    await openBookMenu(device, bookId, title);
    await chooseMenuItem(device, title, 'Set aside');
    await eventually(async () => (await serviceBook(token, bookId)).archivedAt !== null, 'the service holds the book set aside');
    // It leaves the books for the set-aside group, which shows it once opened.
    await showing(device, `!${activeRow}`);
    const toggle = 'document.querySelector(".desk-sidebar [data-group=set-aside] .desk-sidebar__toggle")';
    await showing(device, `${toggle}?.textContent === "Set aside · 1"`);
    await device.evaluate(`${toggle}.click()`);
    await showing(device, `document.querySelector('.desk-sidebar [data-group=set-aside] .sidebar-book[data-book-id="${bookId}"]')`);
    await showing(device, 'document.querySelector("[data-book-set-aside]")');

    await press(device, '[data-book-set-aside]', 'Restore book');
    await eventually(async () => (await serviceBook(token, bookId)).archivedAt === null, 'the service holds the book active again');
    await showing(device, `${activeRow} && !document.querySelector("[data-book-set-aside]") && !document.querySelector(".desk-sidebar [data-group=set-aside]")`);
  });

  test('a piece holding unsent changes goes to Trash with its book and comes back only with it, its words kept', async () => {
    const piece = await poemOnService(device, 'Tidewater', 'the water climbs the steps');
    const bookTitle = 'Harbour Book';
    const bookId = await newCollection(device, bookTitle);
    await moveIntoBook(device, piece.localId, 'Tidewater', { id: bookId, title: bookTitle });

    // Typed offline while another device changed the piece: the service has a newer text, so
    // this device's words stay unsent, in conflict, until the writer chooses.
    const disclosure = `document.querySelector('.desk-sidebar [data-book-id="${bookId}"] .sidebar-book__disclosure')`;
    await showing(device, disclosure);
    if ((await device.evaluate(`${disclosure}.getAttribute("aria-expanded")`)) !== 'true') await device.evaluate(`${disclosure}.click()`);
    await showing(device, sidebarPieceRow(piece.localId));
    await device.evaluate(`${sidebarPieceRow(piece.localId)}.click()`);
    await showing(device, `location.pathname === "/desk/${piece.localId}"`);
    await setOnline(device, false);
    const mine = await typeAtEnd(device, ' and the rope holds');
    const { json: current } = await serviceCall(token, 'GET', `/api/v1/desk/drafts/${piece.id}/`);
    const elsewhere = await serviceCall(token, 'PUT', `/api/v1/desk/drafts/${piece.id}/`, {
      opId: 'e2e-trash-elsewhere-1',
      baseRev: current.document.rev,
      contentJson: { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'written on the other device' }] }] },
    });
    assert.equal(elsewhere.json.outcome, 'saved');
    await setOnline(device, true);
    await eventually(() => storedPiece(device.home, piece.localId)?.syncState === 'conflict', 'the piece is in conflict');

    // Its book goes to Trash from the book page, and the piece with it.
    await openBookPage(device, bookId);
    await press(device, '.book-page', 'Move to Trash');
    await showing(device, 'location.pathname === "/"');
    await eventually(async () => (await noticeText(device)) === 'Moved to Trash.', 'the moved notice');
    await eventually(async () => (await serviceDraft(token, piece.id))?.deletedAt != null, 'the service holds the piece in Trash');
    // The desk still lists it, in Trash, marked as holding what the service lacks.
    const trashedRow = `document.querySelector('.desk-sidebar [data-group=trash] a[data-local-id="${piece.localId}"]')`;
    await showing(device, `${trashedRow}?.querySelector(".sidebar-row__detail")?.textContent === "In Trash — unsent changes"`);

    // Alone, the piece cannot come back: the Trash page says why and offers its book.
    await openTrashPage(device);
    await showing(device, `${trashRow('draft', piece.id)} && ${trashRow('book', bookId)}`);
    assert.equal(
      await device.evaluate(`${trashRow('draft', piece.id)}.querySelector(".trash-row__note").textContent`),
      'Its book is in Trash. Restore the book first to put this poem back in it.',
    );
    await device.evaluate(`${trashRow('draft', piece.id)}.querySelector('button[aria-label="Restore: Tidewater"]').click()`);
    await eventually(
      async () => (await noticeText(device)) === 'This poem belongs to a book in Trash. Restore the book to bring it back.',
      'the sentence about the book in Trash',
    );
    assert.equal((await serviceDraft(token, piece.id)).deletedAt != null, true, 'the piece is still in Trash');

    const restoreTheBook = noticeButton('Restore the book');
    await showing(device, `${restoreTheBook} && !${restoreTheBook}.disabled`);
    await device.evaluate(`${restoreTheBook}.click()`);
    await eventually(async () => (await serviceBook(token, bookId)).deletedAt === null, 'the service restores the book');
    const restored = await serviceDraft(token, piece.id);
    assert.equal(restored.deletedAt ?? null, null);
    assert.equal(restored.projectId, bookId);
    await showing(device, `!${trashRow('draft', piece.id)} && !${trashRow('book', bookId)}`);
    await showing(device, `!${trashedRow} && ${sidebarPieceRow(piece.localId)}`);
    // Nothing this device typed was lost on the way: its words are still here, unsent, in conflict.
    const held = storedPiece(device.home, piece.localId);
    assert.equal(held.deletedAt ?? null, null);
    assert.equal(held.syncState, 'conflict');
    assert.ok(deskStoreText(device.home).includes(JSON.stringify(mine.split('\n').at(-1))), 'the offline words are on the device');
  });

  test('a piece deleted forever after confirming leaves a second device at its next pull', async () => {
    const title = 'Driftwood Elegy';
    const piece = await poemOnService(device, title, 'grey wood, white salt');
    await pullUntilHeld(second, () => storedPieceOfId(second.home, piece.id) !== undefined, 'the second device holds the piece');

    await openPieceMenu(device, piece.localId, title);
    await chooseMenuItem(device, title, 'Move to Trash');
    await eventually(async () => (await noticeText(device)) === 'Moved to Trash.', 'the moved notice');
    await pullUntilHeld(
      second,
      () => storedPieceOfId(second.home, piece.id)?.deletedAt != null,
      'the second device learns the piece is in Trash',
    );

    await openTrashPage(device);
    const row = trashRow('draft', piece.id);
    await showing(device, row);
    const deleteForever = `${row}.querySelector('button[aria-label="Delete forever: ${title}"]')`;
    const dialog = 'document.querySelector("[role=alertdialog].trash-confirm")';

    // Asked first: Cancel keeps it.
    await device.evaluate(`${deleteForever}.click()`);
    await showing(device, `${dialog}?.querySelector(".dialog__title")?.textContent === "Delete this poem forever?"`);
    await press(device, '.trash-confirm', 'Cancel');
    await showing(device, `!${dialog} && ${row}`);
    assert.notEqual(await serviceDraft(token, piece.id), null);

    await device.evaluate(`${deleteForever}.click()`);
    await press(device, '.trash-confirm', 'Delete forever');
    await showing(device, `!${dialog} && !${row}`);
    await eventually(async () => (await noticeText(device)) === 'Deleted forever.', 'the deleted-forever sentence');
    assert.equal(await serviceDraft(token, piece.id), null);
    // Everything it held had reached the service, so this desk keeps no copy either.
    await eventually(() => storedPiece(device.home, piece.localId) === undefined, 'this desk lets the piece go');

    await pullUntilHeld(second, () => storedPieceOfId(second.home, piece.id) === undefined, 'the second device lets the piece go');
  });
});
