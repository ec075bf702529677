// The status line under the open piece in the real window, against the real Kovani service: it
// follows the piece's words from this device to the service, says when they wait offline and
// how many pieces wait, when the piece is in conflict, and when the service refused a new piece
// past the plan's loose pieces. The screen's polite sentence on it goes after 12 seconds, proven
// on a clock the test moves.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { serviceSignIn, startService } from './local-service.mjs';
import { makeHome } from './host-harness.mjs';
import {
  eventually,
  pieceBody,
  serviceBodies,
  serviceCall,
  setOnline,
  showing,
  signedInDevice,
  storedPiece,
  typeAtEnd,
} from './desk-devices.mjs';

const sentences = {
  saving: 'Saving on this device…',
  sending: 'Saved here — sending to Kovani',
  waitingOffline: 'Saved here — will send when you are online',
  onItsWay: 'Sending to Kovani',
  onService: 'Saved to Kovani',
  conflict: 'This piece changed on another device',
};

/**
 * Records in the page every state the status line passes through (its chip, its sync sentence,
 * its waiting count), however briefly it shows: a mutation observer reads the line after each
 * change of the page.
 */
function recordStatusLine() {
  const seen = [];
  let last = '';
  const read = () => {
    const line = document.querySelector('.status-line');
    if (!line) return;
    const state = {
      chip: line.querySelector('.chip')?.className.replace(/^chip chip--/, '') ?? null,
      sync: line.querySelector('.status-line__sync')?.textContent ?? null,
      waiting: line.querySelector('.status-line__waiting')?.textContent ?? null,
    };
    const key = JSON.stringify(state);
    if (key !== last) seen.push(state);
    last = key;
  };
  new MutationObserver(read).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  read();
  window.statusLineSeen = seen;
}

/** An expression that holds while the line shows this chip, and the sentence and count when given. */
const lineIs = ({ chip, sync, waiting }) => {
  const checks = [`document.querySelector(".status-line .chip--${chip}")`];
  if (sync !== undefined) checks.push(`document.querySelector(".status-line__sync")?.textContent === ${JSON.stringify(sync)}`);
  if (waiting !== undefined) {
    checks.push(
      waiting === null
        ? '!document.querySelector(".status-line__waiting")'
        : `document.querySelector(".status-line__waiting")?.textContent === ${JSON.stringify(waiting)}`,
    );
  }
  return checks.join(' && ');
};

/**
 * Holds while the line says `sentence` (a text or a pattern), or has given up its sync sentence
 * for room: squeezed at its last level, the chip alone says the state.
 */
const saysOrSqueezed = (sentence) => {
  const text = 'document.querySelector(".status-line__sync")?.textContent';
  const says = typeof sentence === 'string' ? `${text} === ${JSON.stringify(sentence)}` : `${sentence}.test(${text} ?? "")`;
  return `(${says} || (document.querySelector(".status-line")?.dataset.shedLevel === "7" && !document.querySelector(".status-line__sync")))`;
};

/** The line's sync sentence, or what stands for it when the line gave it up for room. */
const lineSentence = (device) =>
  device.evaluate(
    'document.querySelector(".status-line__sync")?.textContent ?? `(none: shed level ${document.querySelector(".status-line")?.dataset.shedLevel})`',
  );

/** Where in the record the line first showed `sync` at or after `from`, or -1. */
const seenAt = (device, from, sync) =>
  device.evaluate(`window.statusLineSeen.findIndex((state, at) => at >= ${from} && state.sync === ${JSON.stringify(sync)})`);

const seenCount = (device) => device.evaluate('window.statusLineSeen.length');

/** Opens a new poem from the desk page, waits for its editor, and answers its local id. */
async function newPoem(device) {
  if ((await device.evaluate('location.pathname')) !== '/') {
    await device.evaluate('document.querySelector("[data-route=desk] a[href=\'/\']").click()');
  }
  await showing(device, 'location.pathname === "/" && document.querySelector("[data-new-piece=poem]:not(:disabled)")');
  await device.evaluate('document.querySelector("[data-new-piece=poem]").click()');
  await showing(device, `location.pathname.startsWith("/desk/") && document.querySelector(${JSON.stringify(pieceBody)})`);
  return device.evaluate('document.querySelector("[data-route=desk]").dataset.localId');
}

describe('the status line of the open piece', () => {
  let service;
  let token;
  let device;
  const home = makeHome();

  before(async () => {
    // The free plan keeps at most 100 loose pieces, which the last case reaches.
    service = await startService({ plan: 'free' });
    ({ token } = await serviceSignIn());
    device = await signedInDevice(home);
    // The widest window the display holds, so the line sheds as little as it can.
    await device.invoke('window.setSize', { width: 1280, height: 800 });
    await device.evaluate(`(${recordStatusLine})()`);
  });
  after(async () => {
    await device?.stop();
    service?.stop();
    home.remove();
  });

  test('typed words are saved on this device, then on their way, then on the service', async () => {
    const localId = await newPoem(device);
    await showing(device, lineIs({ chip: 'synced', sync: sentences.onService }), 60000);
    const from = await seenCount(device);

    // The service is paused, so the words' request stays on its way until it answers.
    service.hold();
    try {
      await typeAtEnd(device, 'the kettle sings');
      await showing(
        device,
        `window.statusLineSeen.slice(${from}).some((state) => state.chip === "pending" && state.sync === ${JSON.stringify(sentences.sending)})`,
      );
      await showing(device, lineIs({ chip: 'syncing', sync: sentences.onItsWay }));
    } finally {
      service.resume();
    }
    await showing(device, lineIs({ chip: 'synced', sync: sentences.onService }), 60000);

    const order = [];
    for (const sync of [sentences.saving, sentences.sending, sentences.onItsWay, sentences.onService]) {
      order.push(await seenAt(device, from, sync));
    }
    assert.ok(
      order.every((at, index) => at >= 0 && (index === 0 || at > order[index - 1])),
      `states in the record: ${order}`,
    );
    const { id } = storedPiece(home, localId);
    assert.equal((await serviceBodies(token)).get(id), 'the kettle sings');
  });

  test('offline the line says the words wait and counts the pieces waiting; online they are sent', async () => {
    const firstId = await device.evaluate('document.querySelector("[data-route=desk]").dataset.localId');
    await setOnline(device, false);
    await typeAtEnd(device, ' at dawn');
    await showing(device, lineIs({ chip: 'pending', sync: sentences.waitingOffline, waiting: '1 waiting to send' }));

    const secondId = await newPoem(device);
    await typeAtEnd(device, 'a second page');
    await showing(device, lineIs({ chip: 'pending', sync: sentences.waitingOffline, waiting: '2 waiting to send' }));

    await setOnline(device, true);
    await showing(device, lineIs({ chip: 'synced', sync: sentences.onService, waiting: null }), 60000);
    await eventually(
      () => [firstId, secondId].every((localId) => storedPiece(home, localId)?.syncState === 'synced'),
      'both pieces are sent',
    );
    const bodies = await serviceBodies(token);
    assert.equal(bodies.get(storedPiece(home, firstId).id), 'the kettle sings at dawn');
    assert.equal(bodies.get(storedPiece(home, secondId).id), 'a second page');
  });

  test('a version saved elsewhere while words wait puts the piece in conflict', async () => {
    const localId = await device.evaluate('document.querySelector("[data-route=desk]").dataset.localId');
    const { id } = storedPiece(home, localId);
    await setOnline(device, false);
    await typeAtEnd(device, ', folded');

    // Another device saves first.
    const { json: current } = await serviceCall(token, 'GET', `/api/v1/desk/drafts/${id}/`);
    const elsewhere = {
      type: 'doc',
      content: [{ type: 'paragraph', content: [{ type: 'text', text: 'a page from elsewhere' }] }],
    };
    const saved = await serviceCall(token, 'PUT', `/api/v1/desk/drafts/${id}/`, {
      opId: 'e2e-status-elsewhere-1',
      baseRev: current.document.rev,
      contentJson: elsewhere,
    });
    assert.equal(saved.json.outcome, 'saved');

    await setOnline(device, true);
    await showing(device, lineIs({ chip: 'conflict', sync: sentences.conflict }), 60000);
    assert.equal(await device.evaluate('document.querySelector(".status-line .chip").textContent'), 'Two versions');

    // Settled, so the next case starts from a quiet desk.
    await device.evaluate(
      '[...document.querySelectorAll("[data-panel=conflict] button")].find((b) => b.textContent.includes("Keep this version")).click()',
    );
    await showing(device, lineIs({ chip: 'synced', sync: sentences.onService }), 60000);
  });

  test("a new piece the service refuses past the plan's loose pieces is said to be kept here only", async (t) => {
    const { json: account } = await serviceCall(token, 'GET', '/api/v1/desk/account/');
    const cap = account.caps.looseDrafts;
    assert.equal(cap, 100);
    const { json: list } = await serviceCall(token, 'GET', '/api/v1/desk/drafts/');
    const loose = list.documents.filter((doc) => doc.projectId === null && doc.archivedAt === null && doc.deletedAt === null);
    for (let made = loose.length; made < cap; made++) {
      const created = await serviceCall(token, 'POST', '/api/v1/desk/drafts/', {
        clientId: `e2e-loose-${String(made).padStart(4, '0')}`,
        kind: 'poem',
        title: `Loose ${made}`,
      });
      assert.equal(created.status, 201);
    }

    const localId = await newPoem(device);
    const capped =
      /^Saved on this device\. (Kovani keeps at most 100 loose drafts at a time|Your loose-draft limit on Kovani is full), so it couldn't take this new piece yet/;
    // The refusal's sentence is long: where the line has no room for it, the chip alone says it.
    await showing(device, `${lineIs({ chip: 'error' })} && ${saysOrSqueezed(capped)}`, 60000);
    assert.equal(await device.evaluate('document.querySelector(".status-line .chip").textContent'), 'Not sent');
    t.diagnostic(`the line said: ${await lineSentence(device)}`);
    // Kept on this device only, with the service's refusal.
    const stored = await eventually(() => {
      const piece = storedPiece(home, localId);
      return piece?.lastError?.code === 'capped' && piece;
    }, 'the desk store records the refusal');
    assert.equal(stored.id, null);
    assert.equal((await serviceBodies(token)).size, cap);
  });
});

/**
 * A clock for the page's timers that runs with real time until the test freezes it, and then
 * moves only when the test advances it. Installed before the interface loads; it leaves Date and
 * performance.now alone.
 */
function installClock() {
  const real = {
    setTimeout: window.setTimeout.bind(window),
    clearTimeout: window.clearTimeout.bind(window),
    now: () => performance.now(),
  };
  const timers = new Map();
  let nextId = 1;
  let frozenAt = null;
  let offset = 0;
  const now = () => frozenAt ?? real.now() + offset;

  const fire = (id) => {
    const timer = timers.get(id);
    if (!timer) return;
    if (timer.every === null) timers.delete(id);
    else {
      timer.due += timer.every;
      arm(id);
    }
    try {
      timer.callback(...timer.args);
    } catch (error) {
      real.setTimeout(() => {
        throw error;
      });
    }
  };
  // A running clock hands each timer to the page's own; a frozen one holds them all.
  const arm = (id) => {
    const timer = timers.get(id);
    if (timer.handle !== null) real.clearTimeout(timer.handle);
    timer.handle = frozenAt === null ? real.setTimeout(() => fire(id), Math.max(0, timer.due - now())) : null;
  };
  const add = (callback, delay, args, repeats) => {
    if (typeof callback !== 'function') return 0;
    const wait = Math.max(repeats ? 1 : 0, Number(delay) || 0);
    const id = nextId++;
    timers.set(id, { callback, args, due: now() + wait, every: repeats ? wait : null, handle: null });
    arm(id);
    return id;
  };
  const remove = (id) => {
    const timer = timers.get(id);
    if (!timer) return;
    if (timer.handle !== null) real.clearTimeout(timer.handle);
    timers.delete(id);
  };
  window.setTimeout = (callback, delay, ...args) => add(callback, delay, args, false);
  window.setInterval = (callback, delay, ...args) => add(callback, delay, args, true);
  window.clearTimeout = remove;
  window.clearInterval = remove;

  window.testClock = {
    now,
    freeze() {
      if (frozenAt === null) {
        frozenAt = now();
        for (const id of timers.keys()) arm(id);
      }
      return frozenAt;
    },
    /** Moves a frozen clock by `ms`, running the timers that fall due on the way, in order. */
    advance(ms) {
      const target = frozenAt + ms;
      for (;;) {
        let next = null;
        for (const [id, timer] of timers) {
          if (timer.due <= target && (next === null || timer.due < timers.get(next).due)) next = id;
        }
        if (next === null) break;
        frozenAt = Math.max(frozenAt, timers.get(next).due);
        fire(next);
      }
      frozenAt = target;
      return frozenAt;
    },
    resume() {
      offset = frozenAt - real.now();
      frozenAt = null;
      for (const id of timers.keys()) arm(id);
    },
  };
}

/** Resolves in the page once two frames have been drawn, so that what a timer changed is on screen. */
const drawn = 'new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true))))';

describe("the screen's polite sentence", () => {
  let service;
  let token;
  let device;
  const home = makeHome();

  before(async () => {
    service = await startService();
    ({ token } = await serviceSignIn());
    device = await signedInDevice(home);
    await device.client.Page.addScriptToEvaluateOnNewDocument({ source: `(${installClock})();` });
    await device.client.Page.reload();
    await showing(
      device,
      'window.testClock && location.pathname === "/" && document.querySelector("[data-new-piece=poem]:not(:disabled)")',
      60000,
    );
  });
  after(async () => {
    await device?.stop();
    service?.stop();
    home.remove();
  });

  test('is on the line until 12 seconds after it was said, and gone at 12 seconds', async () => {
    // A piece deleted forever on the service while it holds unsent words offers to keep them.
    const localId = await newPoem(device);
    await typeAtEnd(device, 'a grey heron');
    const id = await eventually(() => {
      const piece = storedPiece(home, localId);
      return piece?.syncState === 'synced' && piece.id;
    }, 'the piece is on the service');
    const trashed = await serviceCall(token, 'DELETE', `/api/v1/desk/drafts/${id}/`);
    await serviceCall(token, 'DELETE', `/api/v1/desk/drafts/${id}/purge/?expectedRev=${trashed.json.rev}`);
    await typeAtEnd(device, ' waits');
    await showing(device, 'document.querySelector("[data-gone-banner]")', 60000);

    // From here the page's time moves only when the test moves it.
    await device.evaluate('window.testClock.freeze()');
    const said = await device.evaluate('window.testClock.now()');
    await device.evaluate('document.querySelector("[data-gone-banner] button[aria-label^=\'Keep as a new piece\']").click()');
    await showing(device, 'document.querySelector(".status-line__sentence")?.textContent === "Kept as a new piece."');
    assert.equal(await device.evaluate('window.testClock.now()'), said, 'the sentence came without the clock moving');

    // Everything the desk had to do before 12 seconds has run, the new piece reached the service,
    // and the sentence is still there.
    await device.evaluate('window.testClock.advance(11999)');
    await showing(device, 'document.querySelector(".status-line .chip--synced")');
    await device.evaluate(drawn);
    assert.equal(await device.evaluate('document.querySelector(".status-line__sentence").textContent'), 'Kept as a new piece.');

    await device.evaluate('window.testClock.advance(1)');
    await showing(device, 'document.querySelector(".status-line__sentence")?.textContent === ""', 5000);
    await device.evaluate('window.testClock.resume()');
  });
});
