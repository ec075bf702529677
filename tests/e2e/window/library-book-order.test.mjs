// A poetry collection made in the real window, three poems filed in it from the sidebar, and its
// order changed on the book page by keyboard, by its arrow button and by dragging a row's number
// with the pointer. The order is the service's: it holds when the desk starts again on the same
// home, and the service answers it.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { serviceSignIn, startService } from './local-service.mjs';
import { makeHome, startHost } from './host-harness.mjs';
import { eventually, modifierKeys, poemOnService, pressKey, showing, signedInDevice } from './desk-devices.mjs';
import { moveIntoBook, newCollection, openBookPage, pageOrder, serviceOrder } from './library-screen.mjs';

const bookTitle = 'Evening Tides';
const poems = [
  { title: 'Salt Hymn', line: 'the net comes up empty again' },
  { title: 'Lantern Song', line: 'a light swings over the quay' },
  { title: 'Orchard Psalm', line: 'the pears fall one by one' },
];

/** The centre of the `index`th row's number handle, or of the whole row, in the window. */
const rowPoint = (device, index, part) =>
  device.evaluate(`(() => {
    const row = document.querySelectorAll("[data-book-piece]")[${index}];
    row.scrollIntoView({ block: "nearest" });
    const box = (${JSON.stringify(part)} === "handle" ? row.querySelector(".book-piece__number") : row).getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  })()`);

/**
 * Drags the `from`th row's number onto the `to`th row with the pointer: pressed, moved in steps
 * (the drag starts only once the pointer has travelled a few pixels), released.
 */
async function dragRow(device, from, to) {
  const start = await rowPoint(device, from, 'handle');
  const end = await rowPoint(device, to, 'row');
  const mouse = device.client.Input;
  await mouse.dispatchMouseEvent({ type: 'mouseMoved', x: start.x, y: start.y });
  await mouse.dispatchMouseEvent({ type: 'mousePressed', x: start.x, y: start.y, button: 'left', buttons: 1, clickCount: 1 });
  const steps = 12;
  for (let step = 1; step <= steps; step++) {
    const y = start.y + ((end.y - start.y) * step) / steps;
    await mouse.dispatchMouseEvent({ type: 'mouseMoved', x: start.x, y, button: 'left', buttons: 1 });
  }
  await showing(device, 'document.querySelector("[data-book-piece][data-dragging=true]")');
  await mouse.dispatchMouseEvent({ type: 'mouseReleased', x: start.x, y: end.y, button: 'left', buttons: 0, clickCount: 1 });
}

describe('a book in the real window', () => {
  let service;
  let token;
  const home = makeHome();
  const hosts = [];

  before(async () => {
    service = await startService();
    ({ token } = await serviceSignIn());
  });
  after(async () => {
    for (const host of hosts) await host.stop();
    service?.stop();
    home.remove();
  });

  test('its order changes by keyboard, button and drag, and holds after a restart and on the service', async () => {
    const device = await signedInDevice(home);
    hosts.push(device);
    const made = [];
    for (const poem of poems) made.push({ ...poem, ...(await poemOnService(device, poem.title, poem.line)) });
    const [salt, lantern, orchard] = made.map((poem) => poem.id);

    const bookId = await newCollection(device, bookTitle);
    const book = { id: bookId, title: bookTitle };
    for (const poem of made) await moveIntoBook(device, poem.localId, poem.title, book);
    // A piece moved into a book goes last.
    await eventually(async () => (await serviceOrder(token, bookId)).join() === [salt, lantern, orchard].join(), 'the service files the three poems in order');

    await openBookPage(device, bookId);
    const shows = async (order, how) => {
      const wanted = order.join();
      await eventually(async () => (await pageOrder(device)).join() === wanted, () => `the page shows ${wanted} after ${how}`);
      await eventually(async () => (await serviceOrder(token, bookId)).join() === wanted, () => `the service keeps ${wanted} after ${how}`);
      // The next move waits until this one has been answered and the rows can move again.
      await showing(device, 'document.querySelector("[data-book-piece] .book-piece__number[data-draggable=true]")');
    };
    await shows([salt, lantern, orchard], 'opening the page');
    const titles = await device.evaluate('[...document.querySelectorAll("[data-book-piece] .book-piece__title")].map((b) => b.textContent)');
    assert.deepEqual(titles, poems.map((poem) => poem.title));

    // Alt+Down on the first row's title moves it one place down, and says so to a screen reader.
    await device.evaluate('document.querySelector("[data-book-piece] .book-piece__title").focus()');
    await pressKey(device, 'ArrowDown', modifierKeys.alt);
    await shows([lantern, salt, orchard], 'Alt+Down');
    assert.equal(
      await device.evaluate('document.querySelector("[data-book-announcement]").textContent'),
      'Salt Hymn moved to 2 of 3.',
    );

    // The second row's ↓ button.
    await device.evaluate('document.querySelector(\'[data-book-piece] button[aria-label="Move down: 2. Salt Hymn"]\').click()');
    await shows([lantern, orchard, salt], 'the ↓ button');

    // The first row dragged by its number onto the last row.
    await dragRow(device, 0, 2);
    await shows([orchard, salt, lantern], 'a drag');
    const finalOrder = [orchard, salt, lantern];

    await device.stop();
    const again = await startHost({ home });
    hosts.push(again);
    await openBookPage(again, bookId);
    await eventually(async () => (await pageOrder(again)).join() === finalOrder.join(), 'the page shows the order after a restart');
    assert.deepEqual(
      await again.evaluate('[...document.querySelectorAll("[data-book-piece] .book-piece__title")].map((b) => b.textContent)'),
      ['Orchard Psalm', 'Salt Hymn', 'Lantern Song'],
    );
    assert.deepEqual(await serviceOrder(token, bookId), finalOrder);
  });
});
