// A poem edited on two devices while one is offline: the real window twice, each with its own
// home folder and keyring, one account, the real Kovani service. The conflict panel shows both
// texts and which lines differ; keeping this version sends it to the service and to the other
// device, using the other version takes the service's text; either way the text not kept is
// among the piece's versions, so no word is lost.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { serviceSignIn, startService } from './local-service.mjs';
import { makeHome } from './host-harness.mjs';
import {
  eventually,
  pieceBody,
  pieceText,
  pressEnter,
  pullUntil,
  serviceBodies,
  setOnline,
  showing,
  signedInDevice,
  typeAtEnd,
  versionBodies,
} from './desk-devices.mjs';

const panel = '[data-panel=conflict]';
const chipIs = (state) => `document.querySelector(".status-line .chip--${state}")`;

/** Waits until the account holds one piece, with `text`; answers its id. */
async function serviceHolds(token, text) {
  let seen = new Map();
  return eventually(
    async () => {
      seen = await serviceBodies(token);
      const [[id, body] = []] = seen;
      return seen.size === 1 && body === text && id;
    },
    () => `the service holds ${JSON.stringify(text)} (it holds ${JSON.stringify([...seen.values()])})`,
  );
}

/** The lines of one card of the panel ("mine" or "theirs"), each with whether it is marked changed. */
const cardLines = (device, side) =>
  device.evaluate(`[...document.querySelectorAll('${panel} [data-side=${side}] .conflict-panel__line')].map((line) => ({
    text: line.textContent.replace(/^Changed: /, ''),
    changed: line.dataset.changed === 'true',
  }))`);

/** Clicks the panel's button that reads `label`, once it can be pressed. */
async function choose(device, label) {
  const button = `[...document.querySelectorAll("${panel} button")].find((b) => b.textContent.includes(${JSON.stringify(label)}))`;
  await showing(device, `${button} && !${button}.disabled`);
  await device.evaluate(`${button}.click()`);
}

describe('a conflict between two devices', () => {
  let service;
  let token;
  const homes = [makeHome(), makeHome()];
  let first;
  let second;
  let pieceId;

  before(async () => {
    service = await startService();
    ({ token } = await serviceSignIn());
    first = await signedInDevice(homes[0]);
    second = await signedInDevice(homes[1]);
  });
  after(async () => {
    await first?.stop();
    await second?.stop();
    service?.stop();
    for (const home of homes) home.remove();
  });

  /** The second device goes offline and types; the first types meanwhile; the second comes back. */
  async function editApart(mine, theirs) {
    await setOnline(second, false);
    const mineText = await typeAtEnd(second, mine);
    const theirText = await typeAtEnd(first, theirs);
    await serviceHolds(token, theirText);
    await setOnline(second, true);
    await showing(second, `document.querySelector("${panel}") && ${chipIs('conflict')}`, 60000);
    return { mineText, theirText };
  }

  test('the panel shows both texts and their difference; keeping this version reaches the other device', async () => {
    // The poem starts on the first device and reaches the second, which opens it.
    await showing(first, 'document.querySelector("[data-new-piece=poem]:not(:disabled)")');
    await first.evaluate('document.querySelector("[data-new-piece=poem]").click()');
    await showing(first, `location.pathname.startsWith("/desk/") && document.querySelector(${JSON.stringify(pieceBody)})`);
    await typeAtEnd(first, 'the tide goes out');
    await pressEnter(first);
    const start = await typeAtEnd(first, 'the gulls are loud');
    assert.equal(start, 'the tide goes out\nthe gulls are loud');
    pieceId = await serviceHolds(token, start);

    // Each device names the piece by its own local id.
    await pullUntil(second, 'document.querySelector("[data-piece-row][data-sync-state=synced]")');
    const firstId = await first.evaluate('document.querySelector("[data-route=desk]").dataset.localId');
    const secondId = await second.evaluate('document.querySelector("[data-piece-row]").dataset.localId');
    assert.notEqual(secondId, firstId);
    await second.evaluate('document.querySelector("[data-piece-row] a").click()');
    await showing(second, `location.pathname === "/desk/${secondId}" && document.querySelector(${JSON.stringify(pieceBody)})`);
    assert.equal(await pieceText(second), start);

    const { mineText, theirText } = await editApart(' above the boats', ' past the harbour wall');
    assert.match(await second.evaluate(`document.querySelector("${panel}").textContent`), /This piece changed on another device/);
    // The first lines agree; the second lines are the difference, marked on both cards.
    assert.deepEqual(await cardLines(second, 'mine'), [
      { text: 'the tide goes out', changed: false },
      { text: 'the gulls are loud above the boats', changed: true },
    ]);
    assert.deepEqual(await cardLines(second, 'theirs'), [
      { text: 'the tide goes out', changed: false },
      { text: 'the gulls are loud past the harbour wall', changed: true },
    ]);
    // While in conflict the device keeps its own words on screen.
    assert.equal(await pieceText(second), mineText);

    await choose(second, 'Keep this version');
    await showing(second, `!document.querySelector("${panel}") && ${chipIs('synced')}`, 60000);
    assert.equal(await pieceText(second), mineText);
    await serviceHolds(token, mineText);
    await pullUntil(
      first,
      `document.querySelector(${JSON.stringify(pieceBody)}).editor.getText({ blockSeparator: "\\n" }) === ${JSON.stringify(mineText)}`,
    );
    assert.ok((await versionBodies(token, pieceId)).includes(theirText), 'the text not kept is among the versions');
  });

  test('on a second conflict, using the other version replaces the text and keeps this one among the versions', async () => {
    const { mineText, theirText } = await editApart(', slowly', ' at dusk');
    await choose(second, 'Use the other version');
    await showing(
      second,
      `!document.querySelector("${panel}") && ${chipIs('synced')} && document.querySelector(${JSON.stringify(pieceBody)}).editor.getText({ blockSeparator: "\\n" }) === ${JSON.stringify(theirText)}`,
      60000,
    );
    await serviceHolds(token, theirText);
    assert.equal(await pieceText(first), theirText);
    assert.ok((await versionBodies(token, pieceId)).includes(mineText), 'the displaced text is among the versions');
  });
});
