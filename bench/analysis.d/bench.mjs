// The `analyze` tool on a 200-line poem, end to end over HTTP, beside a save of the same piece
// that changes nothing ("noop": the same round trip, the same account and draft lookups, no
// work), on one service, one request at a time.
//
// A run on text the service has already read answers its stored result, so before each timed
// run the poem is saved with one word changed (not timed): every run reads the poem afresh.
// The ratio is the median analyze round trip over the median noop save. The analysis alone is
// the median analyze round trip less the median noop save, given as lines per second.
//
// Settings (environment): KOVANI_BENCH_RUNS (default 40), KOVANI_SERVER_BINARY (default
// build/bin/kovani-server).
import { randomUUID } from 'node:crypto';
import { performance } from 'node:perf_hooks';
import { documentOf, newOpId, startService } from '../../tests/service/service-harness.mjs';

const runs = Number(process.env.KOVANI_BENCH_RUNS ?? 40);
const warmUp = 5;
const poemLines = 200;

// Lines in the meters a poet writes in, so the scansion does its usual work.
const lineShapes = [
  'The {a} that {b} across the {c} of {d}',
  'And all the {a} of {b} are {c} and {d}',
  'Upon the {a} where {b} and {c} remain',
  'I {b} the {a}, I {c} the {d} again',
  'Beneath a {a} of {b}, the {c} is still',
  'Where {a} and {b} go {c} along the hill',
];
const words = {
  a: ['river', 'lantern', 'harbour', 'orchard', 'sparrow', 'window', 'meadow', 'ember'],
  b: ['silver', 'quiet', 'wander', 'gather', 'linger', 'hollow', 'follow', 'borrow'],
  c: ['evening', 'winter', 'morning', 'shadow', 'thunder', 'water', 'garden', 'timber'],
  d: ['stone', 'rain', 'light', 'dusk', 'bells', 'glass', 'fields', 'thread'],
};

/** The poem, with line `changed` carrying the word `stamp` so each version is new text. */
function poem(stamp, changed) {
  const lines = [];
  for (let line = 0; line < poemLines; line++) {
    const shape = lineShapes[line % lineShapes.length];
    let text = shape.replace(/\{([abcd])\}/g, (_, slot) => words[slot][(line * 3 + slot.charCodeAt(0)) % words[slot].length]);
    if (line === changed) text = `${text.slice(0, -1)}${stamp}`;
    lines.push(text);
  }
  return lines.join('\n');
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const stamps = 'abcdefghijklmnopqrstuvwxyz';

async function main() {
  const service = await startService({ users: { writer: { email: 'bench@example.test', plan: 'pro' } } });
  try {
    const { token } = await service.signIn(service.users.writer.email, service.users.writer.password);
    const created = await service.call('POST', '/api/v1/desk/drafts/', {
      token,
      json: { clientId: newOpId('benchpoem'), kind: 'poem', title: 'Bench', contentJson: documentOf(poem('s', 0)) },
    });
    if (created.status !== 201) throw new Error(`create answered ${created.status} ${created.text.slice(0, 300)}`);
    const id = created.json.document.id;
    let rev = created.json.document.rev;
    let text = poem('s', 0);

    const save = async (body) => {
      const response = await service.call('PUT', `/api/v1/desk/drafts/${id}/`, {
        token,
        json: { opId: newOpId('benchsave'), baseRev: rev, contentJson: documentOf(body) },
      });
      if (response.status !== 200) throw new Error(`save answered ${response.status} ${response.text.slice(0, 300)}`);
      rev = response.json.rev;
      return response.json.outcome;
    };
    const timed = async (work) => {
      const started = performance.now();
      const result = await work();
      return { ms: performance.now() - started, result };
    };

    const analyzeTimes = [];
    const noopTimes = [];
    let linesRead = 0;
    for (let run = 0; run < warmUp + runs; run++) {
      text = poem(stamps[run % stamps.length] + String(run), run % poemLines);
      await save(text);
      const analysis = await timed(() =>
        service.call('POST', `/api/v1/desk/drafts/${id}/tools/analyze/`, {
          token,
          json: { runId: randomUUID(), baseRev: rev, input: {} },
        }),
      );
      const answer = analysis.result;
      if (answer.status !== 200) throw new Error(`analyze answered ${answer.status} ${answer.text.slice(0, 300)}`);
      if (answer.json.cached) throw new Error('analyze answered a stored result for new text');
      linesRead = answer.json.result.analysis.lines.length;
      const noop = await timed(() => save(text));
      if (noop.result !== 'noop') throw new Error(`the unchanged save answered ${noop.result}`);
      if (run >= warmUp) {
        analyzeTimes.push(analysis.ms);
        noopTimes.push(noop.ms);
      }
    }

    const analyze = median(analyzeTimes);
    const noop = median(noopTimes);
    const alone = Math.max(analyze - noop, 1e-3);
    console.log(
      `analysis: ${runs} runs of a ${poemLines}-line poem (${text.length} characters, ` +
        `${linesRead} lines read); one request at a time`,
    );
    console.log(`  analyze round trip: median ${analyze.toFixed(2)} ms, slowest ${Math.max(...analyzeTimes).toFixed(2)} ms`);
    console.log(`  noop save round trip: median ${noop.toFixed(2)} ms, slowest ${Math.max(...noopTimes).toFixed(2)} ms`);
    console.log(`  the analysis alone: ${alone.toFixed(2)} ms`);
    console.log(`figure analyze_200_ratio ${(analyze / noop).toFixed(2)}`);
    console.log(`figure analyze_lines_per_second ${Math.round((poemLines / alone) * 1000)}`);
  } finally {
    await service.stop();
  }
}

main().catch((error) => {
  console.error(`analysis: ${error.message}`);
  process.exit(1);
});
