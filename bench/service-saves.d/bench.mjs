// Saves per second and latency of the Kovani service at 1, 8 and 32 concurrent desks, each
// saving its own poem on its current revision, beside the rate of the same number of bare
// SQLite transactions of the same size and durability on this machine (the limit).
// Settings (environment): KOVANI_BENCH_SECONDS per level (default 4), KOVANI_BENCH_ROUNDS
// (default 3), KOVANI_SERVER_BINARY (default build/bin/kovani-server).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';
import { documentOf, newOpId, startService } from '../../tests/service/service-harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const levels = [1, 8, 32];
const secondsPerLevel = Number(process.env.KOVANI_BENCH_SECONDS ?? 4);
const rounds = Number(process.env.KOVANI_BENCH_ROUNDS ?? 3);
const warmUpSeconds = 1;
const poemLines = 40;

const words = ['salt', 'river', 'lantern', 'quiet', 'harbour', 'ash', 'morning', 'thread', 'winter', 'glass',
  'orchard', 'slow', 'bell', 'window', 'rain', 'stone', 'sparrow', 'dusk', 'linen', 'field'];

/** A poem of about 2 KB whose line `changed` carries `stamp`, so every save is new text. */
function poem(stamp, changed) {
  const lines = [];
  for (let line = 0; line < poemLines; line++) {
    const picked = [];
    for (let w = 0; picked.join(' ').length < 46; w++) picked.push(words[(line * 7 + w * 3) % words.length]);
    lines.push(line === changed ? `${stamp} ${picked.join(' ')}` : picked.join(' '));
  }
  return lines.join('\n');
}

function percentile(sorted, fraction) {
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.ceil(fraction * sorted.length) - 1)];
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

/** Runs `clients` desks for `seconds`; each saves its own draft on its current revision. */
async function measure(service, token, drafts, clients, seconds) {
  const latencies = [];
  let refused = 0;
  let firstRefusal = null;
  const started = performance.now();
  const deadline = started + seconds * 1000;
  await Promise.all(
    drafts.slice(0, clients).map(async (draft, client) => {
      let counter = 0;
      while (performance.now() < deadline) {
        counter += 1;
        const json = {
          opId: newOpId(`bench${client}`),
          baseRev: draft.rev,
          contentJson: documentOf(poem(`${client}.${counter}`, counter % poemLines)),
        };
        const sent = performance.now();
        const response = await service.call('PUT', `/api/v1/desk/drafts/${draft.id}/`, { token, json });
        const took = performance.now() - sent;
        if (response.status === 200 && response.json?.outcome === 'saved') {
          latencies.push(took);
          draft.rev = response.json.rev;
        } else {
          refused += 1;
          firstRefusal ??= `${response.status} ${response.text.slice(0, 200)}`;
          const loaded = await service.call('GET', `/api/v1/desk/drafts/${draft.id}/`, { token });
          if (loaded.status === 200) draft.rev = loaded.json.document.rev;
        }
      }
    }),
  );
  const elapsed = (performance.now() - started) / 1000;
  latencies.sort((a, b) => a - b);
  return {
    saves: latencies.length,
    rate: latencies.length / elapsed,
    p50: percentile(latencies, 0.5),
    p99: percentile(latencies, 0.99),
    refused,
    firstRefusal,
  };
}

/** Builds the bare SQLite reference once; answers the path of its program. */
function buildReference(workDir) {
  const program = join(workDir, 'sqlite-reference');
  execFileSync('cc', ['-O2', '-o', program, join(here, 'sqlite-reference.c'), '-lsqlite3'], { stdio: 'inherit' });
  return program;
}

/** Transactions per second of `count` bare transactions updating rows of `bytes` bytes. */
function referenceRate(program, count, bytes, rows) {
  const dir = mkdtempSync(join(tmpdir(), 'kovani-bench-sqlite-'));
  try {
    const out = execFileSync(program, [join(dir, 'reference.sqlite3'), String(count), String(bytes), String(rows)], {
      encoding: 'utf8',
    });
    const [done, seconds] = out.trim().split(' ').map(Number);
    return done / seconds;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const fixed = (value, digits) => (Number.isFinite(value) ? value.toFixed(digits) : 'n/a');

async function main() {
  const workDir = mkdtempSync(join(tmpdir(), 'kovani-bench-'));
  const program = buildReference(workDir);
  const service = await startService({ users: { writer: { email: 'bench@example.test', plan: 'pro' } } });
  try {
    const { token } = await service.signIn(service.users.writer.email, service.users.writer.password);
    const clientsMost = Math.max(...levels);
    const drafts = [];
    for (let client = 0; client < clientsMost; client++) {
      const response = await service.call('POST', '/api/v1/desk/drafts/', {
        token,
        json: {
          clientId: newOpId('benchdraft'),
          kind: 'poem',
          title: `Bench ${client}`,
          contentJson: documentOf(poem('0', 0)),
        },
      });
      if (response.status !== 201) throw new Error(`create answered ${response.status} ${response.text.slice(0, 300)}`);
      drafts.push({ id: response.json.document.id, rev: response.json.document.rev });
    }
    const textBytes = Buffer.byteLength(poem('0.0', 0));
    const rowBytes = Buffer.byteLength(JSON.stringify(documentOf(poem('0.0', 0))));
    console.log(
      `service-saves: ${rounds} rounds of ${secondsPerLevel} s per level; poem text ${textBytes} bytes, ` +
        `document ${rowBytes} bytes; reference: bare SQLite, WAL, synchronous=FULL, ` +
        `one ${rowBytes}-byte row update per transaction`,
    );

    await measure(service, token, drafts, 8, warmUpSeconds);

    const results = Object.fromEntries(levels.map((clients) => [clients, []]));
    for (let round = 1; round <= rounds; round++) {
      for (const clients of levels) {
        const run = await measure(service, token, drafts, clients, secondsPerLevel);
        if (run.saves === 0) throw new Error(`no save succeeded at ${clients} clients: ${run.firstRefusal}`);
        const reference = referenceRate(program, run.saves, rowBytes, clients);
        results[clients].push({ ...run, reference, ratio: run.rate / reference });
        console.log(
          `round ${round} clients ${String(clients).padStart(2)}: ${fixed(run.rate, 1)} saves/s, ` +
            `p99 ${fixed(run.p99, 2)} ms, reference ${fixed(reference, 1)} tx/s` +
            (run.refused ? `, ${run.refused} not saved (first: ${run.firstRefusal})` : ''),
        );
      }
    }

    console.log('');
    console.log('clients  saves/s  p50 ms  p99 ms  sqlite tx/s  ratio  not saved');
    for (const clients of levels) {
      const runs = results[clients];
      console.log(
        [
          String(clients).padStart(7),
          fixed(median(runs.map((r) => r.rate)), 1).padStart(8),
          fixed(median(runs.map((r) => r.p50)), 2).padStart(7),
          fixed(median(runs.map((r) => r.p99)), 2).padStart(7),
          fixed(median(runs.map((r) => r.reference)), 1).padStart(12),
          fixed(median(runs.map((r) => r.ratio)), 3).padStart(6),
          String(runs.reduce((sum, r) => sum + r.refused, 0)).padStart(10),
        ].join(' '),
      );
    }
    console.log(`figure service_saves_ratio_8 ${fixed(median(results[8].map((r) => r.ratio)), 3)}`);
    console.log(`figure service_save_p99_ms_8 ${fixed(median(results[8].map((r) => r.p99)), 2)}`);
  } finally {
    await service.stop();
    rmSync(workDir, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(`service-saves: ${error.message}`);
  process.exit(1);
});
