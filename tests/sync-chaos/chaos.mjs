// Fault injection against the real service: two devices of one account, each
// with its own desk store and sync engine, talk to kovani-server through a
// loopback proxy that drops connections, answers 500/503, and answers after
// the client gave up. A seeded schedule of edits, new pieces, archives,
// deletes forever, offline spells and crash restarts runs; then the network
// heals, both devices flush and pull until quiet, and the outcome is checked.
// Woven into every schedule are races, on both devices: one device holds words
// the service has not seen while the other saves the same piece, then it pulls
// and sends. A random schedule reaches that case only by luck, and taking the
// service's text over unsent words is the worst thing a sync engine can do.
import { createServer, request as httpRequest } from 'node:http';
import { parseArgs } from 'node:util';
import { startService } from '../service/service-harness.mjs';

const engineBundle = process.env.KOVANI_CHAOS_ENGINE;
if (!engineBundle) throw new Error('KOVANI_CHAOS_ENGINE is not set; run tests/sync-chaos/run');
const {
  createSyncEngine,
  openDeskStore,
  createMemoryDeskStoreHost,
  createHttpTransport,
  documentOfText,
  textOfDocument,
  seededRandom: random,
} = await import(engineBundle);

const { values: args } = parseArgs({
  options: {
    seed: { type: 'string', default: String(Date.now() % 1000000) },
    ops: { type: 'string', default: '120' },
    'no-shrink': { type: 'boolean', default: false },
  },
});
const seed = Number(args.seed);
const opCount = Number(args.ops);
if (!Number.isInteger(seed) || !Number.isInteger(opCount) || opCount < 1) throw new Error('--seed and --ops take integers');

const REQUEST_TIMEOUT_MS = 600;
const LATE_ANSWER_MS = 900;
const SLOW_SEND_MS = 250;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// ---- the schedule ----

function makeSchedule(seedValue, count) {
  const rand = random(seedValue);
  const pickOf = (weights) => {
    const total = weights.reduce((sum, [, w]) => sum + w, 0);
    let roll = rand() * total;
    for (const [name, w] of weights) if ((roll -= w) < 0) return name;
    return weights[0][0];
  };
  const schedule = [];
  for (let i = 0; i < count; i++) {
    const type = pickOf([
      ['create', 10], ['edit', 40], ['archive', 5], ['purge', 4], ['offline', 4], ['online', 6],
      ['restart', 4], ['pull', 8], ['resolve', 5], ['wait', 8], ['keep', 4], ['forget', 1],
    ]);
    schedule.push({
      type,
      device: rand() < 0.5 ? 0 : 1,
      pick: rand(),
      kind: rand() < 0.7 ? 'poem' : 'story',
      choice: rand() < 0.7 ? 'keep_mine' : 'keep_server',
      ms: Math.floor(rand() * 200),
      word: `w${i}x${Math.floor(rand() * 1000)}`,
    });
  }
  return weaveRaces(schedule, seedValue, count);
}

/**
 * Inserts the races at seeded places, from a generator of their own so that
 * the random steps of a seed stay what they were. They come in pairs, one per
 * device; the pairs take turns at holding the words behind refused sends (the
 * device still pulls) and behind an offline spell (it pulls as it comes back).
 */
function weaveRaces(schedule, seedValue, count) {
  const rand = random(seedValue * 31 + 5);
  const races = [];
  for (let pair = 0; pair < Math.max(1, Math.round(count / 125)); pair++) {
    const first = rand() < 0.5 ? 0 : 1;
    for (const device of [first, 1 - first]) {
      const n = races.length;
      races.push({
        type: 'race',
        device,
        held: pair % 2 === 0 ? 'sends' : 'offline',
        pick: rand(),
        kind: rand() < 0.7 ? 'poem' : 'story',
        ms: 0,
        word: `r${n}h${Math.floor(rand() * 1000)}`,
        marker: `held${n}x${Math.floor(rand() * 1000)}`,
        theirs: `r${n}o${Math.floor(rand() * 1000)}`,
      });
    }
  }
  const places = races.map(() => Math.floor(rand() * (count + 1))).sort((a, b) => a - b);
  const woven = [...schedule];
  for (let i = races.length - 1; i >= 0; i--) woven.splice(places[i], 0, races[i]);
  return woven;
}

// ---- the faulty network ----

// Answers pass through the proxy uncompressed, so that it can read what the service accepted.
function plainHeaders(headers, upstreamPort) {
  const plain = { ...headers, host: `127.0.0.1:${upstreamPort}` };
  delete plain['accept-encoding'];
  return plain;
}

function createProxy(upstreamPort, rand, stats, accepted) {
  // holdSends refuses every request but a read, as a connection that loads but cannot upload;
  // slowSendsMs answers those requests only after a while, so that the writer types meanwhile.
  const proxy = { online: true, faulty: true, holdSends: false, slowSendsMs: 0, port: 0, server: null };
  const forward = (req, body) =>
    new Promise((resolve, reject) => {
      const upstream = httpRequest(
        { host: '127.0.0.1', port: upstreamPort, method: req.method, path: req.url, headers: plainHeaders(req.headers, upstreamPort) },
        (res) => {
          const chunks = [];
          res.on('data', (chunk) => chunks.push(chunk));
          res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
          res.on('error', reject);
        },
      );
      upstream.on('error', reject);
      upstream.end(body);
    });

  // What the service accepted, seen from the wire, whether or not the client heard it.
  const noteAccepted = (req, body, answer) => {
    let sent;
    let got;
    try {
      sent = JSON.parse(body.toString('utf8') || 'null');
      got = JSON.parse(answer.body.toString('utf8') || 'null');
    } catch {
      return;
    }
    if (!sent || typeof sent !== 'object' || !('contentJson' in sent)) return;
    const text = textOfDocument(sent.contentJson);
    if (answer.status === 200 || answer.status === 201) accepted.add(text);
    if (answer.status === 409 && got?.preserved === true) accepted.add(text);
  };

  const answer = (res, { status, headers, body }) => {
    const sent = { ...headers };
    delete sent['transfer-encoding'];
    delete sent.connection;
    sent['content-length'] = String(body.length);
    res.writeHead(status, sent);
    res.end(body);
  };
  const injected = (res, status) => {
    const body = Buffer.from(JSON.stringify({ error: { code: status === 503 ? 'retry_later' : 'server_error', message: 'injected' } }));
    res.writeHead(status, { 'content-type': 'application/json', 'content-length': String(body.length) });
    res.end(body);
  };

  proxy.server = createServer((req, res) => {
    const chunks = [];
    req.on('data', (chunk) => chunks.push(chunk));
    req.on('end', async () => {
      const body = Buffer.concat(chunks);
      if (!proxy.online) {
        stats.offlineRefusals++;
        req.socket.destroy();
        return;
      }
      if (proxy.holdSends && req.method !== 'GET') {
        stats.heldSends++;
        req.socket.destroy();
        return;
      }
      const roll = proxy.faulty ? rand() : 1;
      try {
        if (roll < 0.05) {
          stats.faults.dropBefore++;
          req.socket.destroy();
          return;
        }
        if (roll < 0.09) {
          stats.faults.error5xx++;
          injected(res, roll < 0.07 ? 500 : 503);
          return;
        }
        const result = await forward(req, body);
        noteAccepted(req, body, result);
        if (proxy.slowSendsMs > 0 && req.method !== 'GET') await sleep(proxy.slowSendsMs);
        if (roll < 0.13) {
          stats.faults.dropAfter++;
          req.socket.destroy();
          return;
        }
        if (roll < 0.16) {
          stats.faults.error5xxAfter++;
          injected(res, 503);
          return;
        }
        if (roll < 0.19) {
          stats.faults.lateAnswer++;
          await sleep(LATE_ANSWER_MS);
        }
        stats.requests++;
        answer(res, result);
      } catch {
        req.socket.destroy();
      }
    });
  });
  return new Promise((resolve) =>
    proxy.server.listen(0, '127.0.0.1', () => {
      proxy.port = proxy.server.address().port;
      resolve(proxy);
    }),
  );
}

/** The interface's request function over Node's fetch. */
const nodeRequest = async (url, init) => {
  const response = await fetch(url, {
    method: init.method,
    headers: init.headers,
    body: init.body ?? undefined,
    signal: init.signal,
  });
  return { status: response.status, statusText: response.statusText, url, headers: [...response.headers], body: response.body };
};

// ---- devices ----

/** A device over its stored file; onKept hears every finished keep, recovery's included. */
async function startDevice(index, proxy, token, userId, onKept, files = {}) {
  const host = createMemoryDeskStoreHost(files);
  const store = await openDeskStore({ origin: `http://127.0.0.1:${proxy.port}`, userId }, host);
  const transport = createHttpTransport({
    baseUrl: `http://127.0.0.1:${proxy.port}`,
    getToken: () => token,
    fetchImpl: nodeRequest,
    timeoutMs: REQUEST_TIMEOUT_MS,
  });
  const engine = createSyncEngine({
    storage: store,
    transport,
    autosaveDebounceMs: 30,
    retryDelaysMs: [40, 80, 160],
  });
  engine.subscribe((event) => event.type === 'kept' && onKept(index, event.from, event.to));
  await engine.recover();
  return { index, host, store, engine };
}

// ---- races ----

const wordsOf = (text) => text.split(/\s+/);

/** Whether a stored piece holds the word, in its text or in its side of a conflict. */
function holdsWord(doc, word) {
  if (doc == null) return false;
  if (wordsOf(textOfDocument(doc.contentJson)).includes(word)) return true;
  return doc.conflict !== null && wordsOf(textOfDocument(doc.conflict.mine.contentJson)).includes(word);
}

/** Tries until the attempt answers true, a bounded number of times; answers whether it did. */
async function until(attempt, tries, pauseMs) {
  for (let i = 0; i < tries; i++) {
    if (await attempt()) return true;
    await sleep(pauseMs);
  }
  return false;
}

/**
 * The race step: the holding device types words the service cannot have yet,
 * the other device saves its own words on the same piece, the holder pulls
 * while still holding its words, and at last its words go out and meet the
 * other save. The faulty network stays on throughout; every wait is bounded.
 * The step answers null when the race came about, or why it did not.
 */
function createRace({ service, token, devices, proxies, typed, markers, accepted, stats, check, choose }) {
  const type = async (device, localId, word) => {
    const doc = device.store.getDocument(localId);
    const text = `${textOfDocument(doc.contentJson)} ${word}`.trim();
    await device.engine.edit(localId, { contentJson: documentOfText(text) }, { typedOnRev: doc.serverRev });
    typed[device.index].set(localId, text);
  };
  const pulled = (device) => until(() => device.engine.pullAll().then(() => true, () => false), 20, 50);
  const serviceRecord = async (id) => (await service.call('GET', `/api/v1/desk/drafts/${id}/`, { token })).json?.document ?? null;
  const usable = (doc) => doc.id !== null && doc.conflict === null && doc.serverGoneAt == null && doc.keptAs == null;

  /** A live piece both devices hold; when there is none, the holder writes one and both get it. */
  async function sharedPiece(step, holder, other) {
    const live = new Set(((await service.call('GET', '/api/v1/desk/drafts/', { token })).json?.documents ?? []).map((d) => d.id));
    const theirs = new Set(other.store.listDocuments().filter(usable).map((doc) => doc.id));
    const found = choose(
      holder.store.listDocuments().filter((doc) => usable(doc) && theirs.has(doc.id) && live.has(doc.id)),
      step.pick,
    );
    if (found !== null) return found;
    const text = `first ${step.word}c`;
    const created = await holder.engine.createDocument(step.kind, `Piece ${step.word}`, documentOfText(text));
    typed[holder.index].set(created.localId, text);
    const sent = await until(async () => {
      await holder.engine.flush();
      return holder.store.getDocument(created.localId)?.id != null;
    }, 40, 50);
    if (!sent) return null;
    const { id } = holder.store.getDocument(created.localId);
    const arrived = await until(async () => {
      await other.engine.pullAll().catch(() => undefined);
      return other.store.findByServerId(id) !== null;
    }, 40, 50);
    return arrived ? holder.store.getDocument(created.localId) : null;
  }

  return async function race(step) {
    const holder = devices[step.device];
    const other = devices[1 - step.device];
    const proxy = proxies[holder.index];
    // Both devices reach the service for the race; what they had queued goes out first.
    for (const device of [holder, other]) {
      proxies[device.index].online = true;
      await device.engine.setOnline(true);
    }
    const piece = await sharedPiece(step, holder, other);
    if (piece === null) return 'no piece reached both devices';
    const { localId, id } = piece;
    try {
      if (step.held === 'sends') {
        proxy.holdSends = true;
        await type(holder, localId, step.word);
        // Once a send of the piece has been tried, what is typed next lives in the piece alone, not in a queued operation.
        await until(() => holder.store.listPendingOps().some((op) => op.localId === localId && op.attempts > 0), 150, 20);
      } else {
        proxy.online = false;
        await holder.engine.setOnline(false);
        await type(holder, localId, step.word);
      }
      await type(holder, localId, step.marker);
      markers.set(step.marker, holder.index);
      const base = holder.store.getDocument(localId).serverRev;

      if (!(await pulled(other))) return 'the other device could not pull';
      const theirs = other.store.findByServerId(id);
      if (theirs === null) return 'the other device no longer holds the piece';
      // The other device's last words are typed while its save of the first is on the way.
      proxies[other.index].slowSendsMs = SLOW_SEND_MS;
      await type(other, theirs.localId, `${step.theirs}f`);
      await until(() => other.store.getDocument(theirs.localId)?.syncState === 'syncing', 100, 10);
      await type(other, theirs.localId, step.theirs);
      const saved = await until(async () => {
        await other.engine.flush();
        if (other.store.getDocument(theirs.localId)?.conflict != null) await other.engine.resolveConflict(theirs.localId, 'keep_mine');
        const record = await serviceRecord(id);
        return record !== null && record.rev > base && wordsOf(record.body).includes(step.theirs);
      }, 60, 50);
      proxies[other.index].slowSendsMs = 0;
      if (!saved) return `${step.theirs}, typed on device ${other.index} while its save was on the way, never reached the service`;

      let came;
      if (step.held === 'sends') came = await pulled(holder);
      else {
        // Coming back online sends and pulls at once; which goes first is the network's choice.
        proxy.online = true;
        const back = holder.engine.setOnline(true);
        came = await pulled(holder);
        await back;
      }
      if (!came) return 'the holder could not pull';
      stats.races[holder.index]++;
      check(
        holdsWord(holder.store.getDocument(localId), step.marker),
        `device ${holder.index}: ${step.marker}, typed but not yet sent, was no longer on the device once it pulled the other save`,
      );

      proxy.holdSends = false;
      const met = await until(async () => {
        await holder.engine.flush();
        const doc = holder.store.getDocument(localId);
        return doc === null || doc.conflict !== null || !holder.store.listPendingOps().some((op) => op.localId === localId);
      }, 60, 50);
      if (!met) return "the held words never met the other device's save";
      check(
        holdsWord(holder.store.getDocument(localId), step.marker) || [...accepted].some((text) => wordsOf(text).includes(step.marker)),
        `device ${holder.index}: ${step.marker} was lost when the held words met the other device's save`,
      );
      const record = await serviceRecord(id);
      check(
        record !== null && wordsOf(record.body).includes(step.theirs),
        `device ${other.index}: ${step.theirs} was overwritten by words device ${holder.index} typed on an older revision`,
      );
      return null;
    } finally {
      proxies[other.index].slowSendsMs = 0;
      proxy.holdSends = false;
      proxy.online = true;
      if (!holder.engine.isOnline()) void holder.engine.setOnline(true);
    }
  };
}

async function runOnce(schedule, { quiet = false } = {}) {
  const log = (...line) => quiet || console.log(...line);
  const service = await startService({ users: { writer: { email: 'chaos@example.test', plan: 'pro' } } });
  const stats = {
    operations: 0,
    requests: 0,
    offlineRefusals: 0,
    heldSends: 0,
    races: [0, 0],
    restarts: 0,
    keeps: 0,
    faults: { dropBefore: 0, dropAfter: 0, error5xx: 0, error5xxAfter: 0, lateAnswer: 0 },
    checks: 0,
  };
  const accepted = new Set();
  const proxies = [];
  const devices = [];
  const problems = [];
  const check = (ok, message) => {
    stats.checks++;
    if (!ok) problems.push(message);
  };
  try {
    const { token, userId } = await service.signIn(service.users.writer.email, service.users.writer.password);
    const owner = String(userId ?? service.users.writer.id);
    const faultRand = random(seed * 7919 + 17);
    for (let i = 0; i < 2; i++) proxies.push(await createProxy(service.port, faultRand, stats, accepted));
    // What the writer last typed, per device and piece; a piece kept as new takes its words along.
    const typed = [new Map(), new Map()];
    const onKept = (index, from, to) => {
      stats.keeps++;
      if (!typed[index].has(from)) return;
      typed[index].set(to, typed[index].get(from));
      typed[index].delete(from);
    };
    for (let i = 0; i < 2; i++) devices.push(await startDevice(i, proxies[i], token, owner, onKept));
    const listed = (device) => device.engine.listDocuments({ includeDeleted: true });
    const choose = (list, pick) => (list.length === 0 ? null : list[Math.floor(pick * list.length)]);
    // Words typed in a race while the device held them unsent: word -> device.
    const markers = new Map();
    const race = createRace({ service, token, devices, proxies, typed, markers, accepted, stats, check, choose });

    for (const step of schedule) {
      stats.operations++;
      const device = devices[step.device];
      const { engine } = device;
      try {
        switch (step.type) {
          case 'create': {
            const text = `first ${step.word}`;
            const doc = await engine.createDocument(step.kind, `Piece ${step.word}`, documentOfText(text));
            typed[step.device].set(doc.localId, text);
            break;
          }
          case 'edit': {
            const doc = choose(listed(device), step.pick);
            if (doc === null) break;
            const text = `${textOfDocument(doc.contentJson)} ${step.word}`.trim();
            await engine.edit(doc.localId, { contentJson: documentOfText(text) }, { typedOnRev: doc.serverRev });
            typed[step.device].set(doc.localId, text);
            break;
          }
          case 'archive': {
            const doc = choose(listed(device), step.pick);
            if (doc !== null) await engine.archive(doc.localId, doc.archivedAt === null);
            break;
          }
          case 'purge': {
            const list = await service.call('GET', '/api/v1/desk/drafts/?include=trashed', { token });
            const target = choose(list.json?.documents ?? [], step.pick);
            if (target === null) break;
            const trashed = await service.call('DELETE', `/api/v1/desk/drafts/${target.id}/`, { token });
            const rev = trashed.json?.rev ?? target.rev;
            await service.call('DELETE', `/api/v1/desk/drafts/${target.id}/purge/?expectedRev=${rev}`, { token });
            break;
          }
          case 'offline':
            proxies[step.device].online = false;
            void engine.setOnline(false);
            break;
          case 'online':
            proxies[step.device].online = true;
            void engine.setOnline(true);
            break;
          case 'restart': {
            // A crash: only what reached the "disk" survives, whatever was in flight.
            stats.restarts++;
            engine.dispose();
            const files = Object.fromEntries(device.host.files);
            const next = await startDevice(step.device, proxies[step.device], token, owner, onKept, files);
            if (proxies[step.device].online) void next.engine.flush();
            else await next.engine.setOnline(false);
            devices[step.device] = next;
            break;
          }
          case 'pull':
            await engine.pullAll().catch(() => undefined);
            break;
          case 'resolve': {
            const doc = choose(listed(device).filter((d) => d.conflict !== null), step.pick);
            if (doc !== null) await engine.resolveConflict(doc.localId, step.choice);
            break;
          }
          case 'wait':
            await sleep(step.ms);
            break;
          case 'keep': {
            const doc = choose(listed(device).filter((d) => d.serverGoneAt != null), step.pick);
            if (doc === null) break;
            const keeping = engine.keepAsNew(doc.localId);
            // Now and then the next step (perhaps a crash) comes before the keep has finished.
            if (step.ms < 60) void keeping.catch(() => undefined);
            else await keeping;
            break;
          }
          case 'forget': {
            // The writer deletes a gone piece from this desk: its words go on purpose.
            const doc = choose(listed(device).filter((d) => d.serverGoneAt != null), step.pick);
            if (doc !== null && (await engine.forgetDocument(doc.localId, { onlyIfGone: true }))) {
              typed[step.device].delete(doc.localId);
              for (const [marker, holder] of markers) if (holder === step.device && holdsWord(doc, marker)) markers.delete(marker);
            }
            break;
          }
          case 'race': {
            const missed = await race(step);
            check(missed === null, `race ${step.marker} held on device ${step.device} (${step.held}) did not come about: ${missed}`);
            break;
          }
        }
      } catch (error) {
        if (!/^writing-core: unknown document/.test(String(error?.message))) throw error;
      }
      await sleep(step.ms % 25);
    }

    // ---- heal, then flush and pull until quiet ----
    for (const proxy of proxies) {
      proxy.faulty = false;
      proxy.online = true;
    }
    for (const device of devices) await device.engine.setOnline(true);
    await sleep(LATE_ANSWER_MS + 100);
    const snapshot = () => devices.map((d) => JSON.stringify([d.store.listDocuments(), d.store.listPendingOps()])).join('|');
    let previous = '';
    for (let round = 0; round < 30; round++) {
      for (const device of devices) {
        await device.engine.flush();
        await device.engine.pullAll().catch(() => undefined);
      }
      const now = snapshot();
      if (now === previous) break;
      previous = now;
    }

    // ---- checks ----
    const serviceList = await service.call('GET', '/api/v1/desk/drafts/?include=trashed', { token });
    const servicePieces = new Map();
    for (const summary of serviceList.json.documents) {
      const loaded = await service.call('GET', `/api/v1/desk/drafts/${summary.id}/`, { token });
      servicePieces.set(summary.id, loaded.json.document);
    }
    const serviceTexts = new Set([...servicePieces.values()].map((record) => record.body));

    for (const device of devices) {
      const docs = device.store.listDocuments();
      const ops = device.store.listPendingOps();
      const name = `device ${device.index}`;
      // No words lost.
      for (const [localId, text] of typed[device.index]) {
        const doc = docs.find((d) => d.localId === localId) ?? null;
        const onDevice =
          doc !== null &&
          (textOfDocument(doc.contentJson) === text || (doc.conflict !== null && textOfDocument(doc.conflict.mine.contentJson) === text)) &&
          (doc.dirty || doc.conflict !== null || doc.serverGoneAt != null || doc.syncState !== 'synced');
        const onService = serviceTexts.has(text) || accepted.has(text);
        const state =
          doc === null
            ? 'no longer on the device'
            : `${doc.syncState}${doc.dirty ? ' dirty' : ''}${doc.conflict ? ' conflict' : ''}${doc.serverGoneAt ? ' gone' : ''} id ${doc.id} rev ${doc.serverRev}, holding ${JSON.stringify(textOfDocument(doc.contentJson))}`;
        check(
          onDevice || onService,
          `${name}: the last text typed in ${localId} (${JSON.stringify(text)}) is neither on the service nor kept on the device (${state})`,
        );
      }
      // Agreement with the service.
      const seen = new Map();
      for (const doc of docs) {
        check(doc.syncState !== 'syncing', `${name}: ${doc.localId} is stuck syncing`);
        if (doc.id !== null) {
          check(!seen.has(doc.id), `${name}: two pieces hold service id ${doc.id}`);
          seen.set(doc.id, doc);
        }
        if (doc.conflict !== null || doc.serverGoneAt != null) continue;
        check(doc.id !== null || doc.lastError?.code === 'capped', `${name}: ${doc.localId} never reached the service`);
        if (doc.id === null) continue;
        const record = servicePieces.get(doc.id);
        check(record !== undefined, `${name}: ${doc.localId} (id ${doc.id}) is not on the service and not marked gone`);
        if (record === undefined) continue;
        check(textOfDocument(doc.contentJson) === record.body, `${name}: text of id ${doc.id} differs from the service`);
        check(doc.title === record.title, `${name}: title of id ${doc.id} differs from the service`);
        check(doc.serverRev === record.rev, `${name}: id ${doc.id} is at rev ${doc.serverRev}, the service at ${record.rev}`);
        check((doc.archivedAt === null) === (record.archivedAt === null), `${name}: archive state of id ${doc.id} differs`);
        check(!doc.dirty && doc.syncState === 'synced', `${name}: id ${doc.id} is ${doc.syncState}${doc.dirty ? ', dirty' : ''} after quiet`);
      }
      for (const id of servicePieces.keys()) check(seen.has(id), `${name}: service piece ${id} never arrived`);
      // Words held unsent through a race reached the service, or are still on the device (perhaps as its side of a conflict).
      for (const [marker, holder] of markers) {
        if (holder !== device.index) continue;
        const kept =
          [...accepted, ...serviceTexts].some((text) => wordsOf(text).includes(marker)) || docs.some((doc) => holdsWord(doc, marker));
        check(kept, `${name}: ${marker}, typed while the device held its words unsent, is neither on the service nor on the device`);
      }
      // The queue holds only what is explained.
      for (const op of ops) {
        const doc = docs.find((d) => d.localId === op.localId);
        const explained =
          doc !== undefined && (doc.conflict !== null || doc.serverGoneAt != null || doc.lastError?.code === 'capped');
        check(explained, `${name}: a ${op.type} of ${op.localId} is still queued without reason`);
      }
    }
    log(
      `sync-chaos seed ${seed}: ${stats.operations} operations, ${stats.requests} answered requests, ` +
        `faults ${JSON.stringify(stats.faults)}, ${stats.offlineRefusals} offline refusals, ${stats.heldSends} held sends, ` +
        `races held on device 0/1 ${stats.races.join('/')}, ${stats.restarts} restarts, ${stats.keeps} keeps, ` +
        `${stats.checks} checks, ${problems.length} failed`,
    );
    return { problems, stats };
  } finally {
    for (const device of devices) device.engine.dispose();
    for (const proxy of proxies) proxy.server.close();
    await service.stop();
  }
}

const schedule = makeSchedule(seed, opCount);
const { problems } = await runOnce(schedule);
if (problems.length === 0) {
  console.log('sync-chaos: ok');
  process.exit(0);
}
for (const problem of problems.slice(0, 20)) console.log(`  FAIL ${problem}`);
console.log(`sync-chaos: FAILED with seed ${seed} (--seed ${seed} --ops ${opCount})`);
if (!args['no-shrink']) {
  // The shortest failing prefix of the random steps, found by halving; each try is the schedule
  // `--ops middle` gives, races included. The network makes runs only nearly repeatable.
  let low = 1;
  let high = opCount;
  while (low < high) {
    const middle = Math.floor((low + high) / 2);
    const attempt = await runOnce(makeSchedule(seed, middle), { quiet: true });
    if (attempt.problems.length > 0) high = middle;
    else low = middle + 1;
  }
  console.log(`sync-chaos: shortest failing prefix: --seed ${seed} --ops ${high}`);
  for (const [index, step] of makeSchedule(seed, high).entries()) console.log(`  ${index + 1}. ${JSON.stringify(step)}`);
}
process.exit(1);
