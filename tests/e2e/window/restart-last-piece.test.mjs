// The desk opens again where the writer left it: the real window stopped and started on the same
// home folder (its store, preferences and keyring), against the real Kovani service. A piece
// deleted forever on the service meanwhile does not hold the desk: it opens on its home page.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { serviceSignIn, startService } from './local-service.mjs';
import { makeHome, startHost } from './host-harness.mjs';
import {
  eventually,
  pieceBody,
  pieceText,
  serviceCall,
  showing,
  signedInDevice,
  storedPiece,
  typeAtEnd,
} from './desk-devices.mjs';

/** Makes a poem on the device and waits until the service has it: its local id and service id. */
async function poemOnService(device, text) {
  await showing(device, 'document.querySelector("[data-new-piece=poem]:not(:disabled)")');
  await device.evaluate('document.querySelector("[data-new-piece=poem]").click()');
  await showing(device, `location.pathname.startsWith("/desk/") && document.querySelector(${JSON.stringify(pieceBody)})`);
  const localId = await device.evaluate('document.querySelector("[data-route=desk]").dataset.localId');
  await typeAtEnd(device, text);
  const id = await eventually(() => {
    const piece = storedPiece(device.home, localId);
    return piece?.syncState === 'synced' && piece.body === text && piece.id;
  }, `the desk store has ${localId} synced with its text`);
  return { localId, id };
}

describe('starting again on the same home', () => {
  let service;
  let token;
  const homes = [];
  const hosts = [];
  /** A host on `home` that is stopped when the file ends, whatever happens. */
  const started = async (start) => {
    const host = await start();
    hosts.push(host);
    return host;
  };
  const freshHome = () => {
    const home = makeHome();
    homes.push(home);
    return home;
  };

  before(async () => {
    service = await startService();
    ({ token } = await serviceSignIn());
  });
  after(async () => {
    for (const host of hosts) await host.stop();
    service?.stop();
    for (const home of homes) home.remove();
  });

  test('opens the piece that was open', async () => {
    const home = freshHome();
    const first = await started(() => signedInDevice(home));
    const { localId } = await poemOnService(first, 'the lamp is still warm');
    await first.stop();

    const again = await started(() => startHost({ home }));
    await showing(
      again,
      `location.pathname === "/desk/${localId}" && document.querySelector(${JSON.stringify(pieceBody)})`,
      60000,
    );
    assert.equal(await pieceText(again), 'the lamp is still warm');
    assert.equal(await again.evaluate('document.querySelector("[data-route=desk]").dataset.localId'), localId);
  });

  test('opens on the desk page when that piece was deleted forever meanwhile', async () => {
    const home = freshHome();
    const first = await started(() => signedInDevice(home));
    const { localId, id } = await poemOnService(first, 'a note left on the stair');
    await first.stop();

    const trashed = await serviceCall(token, 'DELETE', `/api/v1/desk/drafts/${id}/`);
    assert.equal(trashed.status, 200);
    const purged = await serviceCall(token, 'DELETE', `/api/v1/desk/drafts/${id}/purge/?expectedRev=${trashed.json.rev}`);
    assert.equal(purged.status, 200);

    const again = await started(() => startHost({ home }));
    // The desk page shows at once while the desk opens, before it has read the service, so the
    // route is read only once the desk has pulled: the store has let the piece go or marked it
    // gone.
    await eventually(() => {
      const piece = storedPiece(home, localId);
      return piece === undefined || piece.serverGoneAt != null;
    }, `the desk learns that ${localId} was deleted forever`);
    await showing(again, 'location.pathname === "/" && document.querySelector("[data-route=home]")');
  });
});
