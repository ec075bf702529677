// A first full pull of a 1,000-piece account: the sync engine over an
// in-memory desk store against plain HTTP requests for the same records (the
// list, then each piece, one at a time, as the engine fetches them).
import { startService } from '../../tests/service/service-harness.mjs';

const PIECES = Number(process.env.KOVANI_BENCH_PIECES ?? 1000);
const ROUNDS = Number(process.env.KOVANI_BENCH_ROUNDS ?? 5);
const { createSyncEngine, openDeskStore, createMemoryDeskStoreHost, createHttpTransport, documentOfText } = await import(
  process.env.KOVANI_BENCH_ENGINE
);

const nodeRequest = async (url, init) => {
  const response = await fetch(url, { method: init.method, headers: init.headers, body: init.body ?? undefined, signal: init.signal });
  return { status: response.status, statusText: response.statusText, url, headers: [...response.headers], body: response.body };
};

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const service = await startService({ users: { writer: { email: 'bench@example.test', plan: 'pro' } } });
try {
  const { token, userId } = await service.signIn(service.users.writer.email, service.users.writer.password);
  const origin = service.origin;
  for (let i = 0; i < PIECES; i++) {
    const text = `line one of piece ${i}\nline two, a little longer, of piece ${i}`;
    const made = await service.call('POST', '/api/v1/desk/drafts/', {
      token,
      json: { clientId: `bench-piece-${String(i).padStart(6, '0')}`, kind: 'poem', title: `Piece ${i}`, contentJson: documentOfText(text) },
    });
    if (made.status !== 201 && made.status !== 200) throw new Error(`seeding answered ${made.status}`);
  }

  const headers = { accept: 'application/json', 'x-kovani-client': 'native', authorization: `Bearer ${token}` };
  async function plainPull() {
    const list = await (await fetch(`${origin}/api/v1/desk/drafts/?include=trashed`, { headers })).json();
    for (const summary of list.documents) await (await fetch(`${origin}/api/v1/desk/drafts/${summary.id}/`, { headers })).json();
    return list.documents.length;
  }
  async function enginePull() {
    const store = await openDeskStore({ origin, userId: String(userId ?? service.users.writer.id) }, createMemoryDeskStoreHost());
    const transport = createHttpTransport({ baseUrl: origin, getToken: () => token, fetchImpl: nodeRequest });
    const engine = createSyncEngine({ storage: store, transport });
    await engine.pullAll();
    const count = store.listDocuments().length;
    engine.dispose();
    return count;
  }

  const engineTimes = [];
  const plainTimes = [];
  for (let round = 0; round < ROUNDS; round++) {
    let started = performance.now();
    const fetched = await plainPull();
    plainTimes.push(performance.now() - started);
    started = performance.now();
    const pulled = await enginePull();
    engineTimes.push(performance.now() - started);
    if (fetched !== PIECES || pulled !== PIECES) throw new Error(`expected ${PIECES} pieces, got ${fetched} and ${pulled}`);
    console.log(`round ${round + 1}: engine ${engineTimes[round].toFixed(0)} ms, plain HTTP ${plainTimes[round].toFixed(0)} ms`);
  }
  const engineMs = median(engineTimes);
  const plainMs = median(plainTimes);
  console.log(`first full pull of ${PIECES} pieces (median of ${ROUNDS}): engine ${engineMs.toFixed(0)} ms, plain HTTP ${plainMs.toFixed(0)} ms`);
  console.log(`figure sync_pull_ratio_1000 ${(engineMs / plainMs).toFixed(2)}`);
} finally {
  await service.stop();
}
